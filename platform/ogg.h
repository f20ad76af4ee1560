// Ogg Vorbis decoding (libvorbisfile) read through the caller's own callbacks, so the caller
// decides where the file's bytes come from (the engine reads from its in-memory copy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ogg {

// Origins of the seek callback: the values of SEEK_SET, SEEK_CUR and SEEK_END.
constexpr int kSeekSet = 0;
constexpr int kSeekCur = 1;
constexpr int kSeekEnd = 2;

struct Callbacks {
  size_t (*read)(void* dst, size_t size, size_t count, void* source) = nullptr;
  int (*seek)(void* source, int64_t offset, int origin) = nullptr;  // 0, or -1 when refused
  int (*close)(void* source) = nullptr;
  long (*tell)(void* source) = nullptr;
};

struct Info {
  int channels = 0;         // in the file
  int output_channels = 0;  // what Read gives: 1 or 2
  long rate = 0;
};

// The most channels Read gives; a file with more is mixed down to stereo as it is read (the
// sound buffers take one or two).
constexpr int kMaxOutputChannels = 2;

class VorbisFile {
 public:
  VorbisFile();
  ~VorbisFile();
  VorbisFile(const VorbisFile&) = delete;
  VorbisFile& operator=(const VorbisFile&) = delete;

  // Opens the stream with no initial bytes; false (and nothing open) when it is no Vorbis.
  bool Open(void* source, const Callbacks& callbacks);
  bool IsOpen() const;
  void Clear();

  // The stream's channels and rate (of the whole file), or nothing.
  std::optional<Info> GetInfo() const;
  double TimeTotal() const;
  double TimeTell() const;
  bool TimeSeek(double seconds);
  bool PcmSeek(int64_t sample);
  // Decodes up to `bytes` bytes of signed 16-bit little-endian PCM with the info's output
  // channels: the bytes written (whole frames), 0 at the end of the stream, negative on a
  // decoding error.
  long Read(char* dst, int bytes);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The engine's read and seek rules for an Ogg file held in memory, shared by every callback set
// that reads such a copy: reads stop at the end of the copy and deliver whole elements only;
// seeks outside the copy are refused (-1), so no later read starts outside it.
size_t MemoryRead(const std::vector<uint8_t>& data, size_t& pos, void* dst, size_t size,
                  size_t count);
int MemorySeek(const std::vector<uint8_t>& data, size_t& pos, int64_t offset, int origin);

}  // namespace ogg
