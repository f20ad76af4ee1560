// zlib streams for the layers above (this is the only code that includes zlib): inflating under
// a limit on what comes out, and deflating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// Inflates the zlib stream (header and checksum included) at `data` into `out`, taking its
// input and giving its output in pieces of `chunk` bytes. False, with `out` emptied, when the
// stream is damaged, ends before its end mark, or would yield more than `limit` bytes: each
// piece is checked before it is kept, so a hostile stream costs at most `limit` + `chunk`
// bytes of work. `out` keeps the capacity the caller reserved.
bool InflateZlib(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>* out,
                 size_t chunk = 65536);

// Deflates into a zlib stream at `level` (0 to 9). False when zlib refuses.
bool DeflateZlib(const uint8_t* data, size_t size, int level, std::string* out);

// zlib's own choice of level.
constexpr int kDefaultCompression = -1;

// One zlib stream deflated piece by piece: what comes out goes to the sink as it is made.
class ZlibDeflater {
 public:
  using Sink = std::function<void(const uint8_t* data, size_t size)>;
  explicit ZlibDeflater(int level = kDefaultCompression);
  ~ZlibDeflater();
  ZlibDeflater(const ZlibDeflater&) = delete;
  ZlibDeflater& operator=(const ZlibDeflater&) = delete;

  // False when zlib could not start the stream; every call then fails.
  bool Ready() const { return state_ != nullptr; }
  // False, with zlib's reason, when zlib refuses.
  bool Feed(const uint8_t* data, size_t size, const Sink& sink, std::string* error);
  // Ends the stream (its checksum included).
  bool Finish(const Sink& sink, std::string* error);

 private:
  bool Run(bool finish, const Sink& sink, std::string* error);
  void* state_ = nullptr;  // z_stream
};

}  // namespace plat
