#include "platform/zlib_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Piece by piece gives one whole stream, whatever the pieces.
TEST(ZlibStream, TheDeflaterMakesOneStreamOfItsPieces) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += std::to_string(i * 7919 % 10007) + ",";
  plat::ZlibDeflater deflater;
  ASSERT_TRUE(deflater.Ready());
  std::string z, error;
  const auto sink = [&z](const uint8_t* d, size_t n) { z.append(reinterpret_cast<const char*>(d), n); };
  for (size_t at = 0; at < text.size(); at += 777) {
    const size_t n = std::min<size_t>(777, text.size() - at);
    ASSERT_TRUE(deflater.Feed(reinterpret_cast<const uint8_t*>(text.data() + at), n, sink, &error))
        << error;
  }
  ASSERT_TRUE(deflater.Finish(sink, &error)) << error;
  EXPECT_LT(z.size(), text.size() / 2);
  std::vector<uint8_t> out;
  ASSERT_TRUE(plat::InflateZlib(reinterpret_cast<const uint8_t*>(z.data()), z.size(), text.size(),
                                &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), text);
  EXPECT_FALSE(plat::ZlibDeflater(42).Ready());  // no such level
}

}  // namespace
