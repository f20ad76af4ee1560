#include "platform/zlib_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Deflated(const std::string& plain) {
  std::string z;
  EXPECT_TRUE(plat::DeflateZlib(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), 9, &z));
  return z;
}

// What comes out is the input again, or nothing: a stream that is damaged, cut short or
// larger than the limit gives false and an empty result, never a part.
TEST(ZlibStream, InflatesWholeStreamsWithinTheLimitAndRefusesTheRest) {
  const std::string text(200000, 'q');
  const std::string z = Deflated(text);
  std::string bad_header = z, bad_checksum = z;
  bad_header[0] ^= 0x55;
  bad_checksum.back() ^= 0x55;
  struct Row {
    const char* what;
    std::string stream;
    size_t limit;
    bool ok;
  } rows[] = {
      {"whole", z, text.size(), true},
      {"one byte over the limit", z, text.size() - 1, false},
      {"cut short", z.substr(0, z.size() - 5), text.size(), false},
      {"damaged header", bad_header, text.size(), false},
      {"damaged checksum", bad_checksum, text.size(), false},
      {"empty", "", 10, false},
      {"empty stream", Deflated(""), 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> out{1, 2, 3};
    // Small pieces: the limit is checked on every piece, not only at the end.
    EXPECT_EQ(plat::InflateZlib(reinterpret_cast<const uint8_t*>(r.stream.data()), r.stream.size(),
                                r.limit, &out, 4096),
              r.ok);
    if (r.ok) {
      EXPECT_EQ(std::string(out.begin(), out.end()), r.what == std::string("whole") ? text : "");
    } else {
      EXPECT_TRUE(out.empty());
    }
  }
}

}  // namespace
