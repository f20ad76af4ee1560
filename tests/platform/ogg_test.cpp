// Ogg Vorbis reading: a file of more than two channels comes out mixed down to stereo.
#include "platform/ogg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vorbis_writer.h"

namespace {

struct Source {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  static size_t Read(void* dst, size_t size, size_t count, void* self) {
    auto* s = static_cast<Source*>(self);
    return ogg::MemoryRead(s->bytes, s->pos, dst, size, count);
  }
  static int Seek(void* self, int64_t offset, int origin) {
    auto* s = static_cast<Source*>(self);
    return ogg::MemorySeek(s->bytes, s->pos, offset, origin);
  }
  static long Tell(void* self) { return static_cast<long>(static_cast<Source*>(self)->pos); }
};

struct Decoded {
  int channels = 0, output_channels = 0;
  std::vector<int16_t> pcm;  // interleaved as Read gives it
};

Decoded DecodeWhole(const std::string& file) {
  Source src{std::vector<uint8_t>(file.begin(), file.end())};
  ogg::Callbacks cb;
  cb.read = &Source::Read;
  cb.seek = &Source::Seek;
  cb.tell = &Source::Tell;
  ogg::VorbisFile vf;
  Decoded d;
  if (!vf.Open(&src, cb)) return d;
  d.channels = vf.GetInfo()->channels;
  d.output_channels = vf.GetInfo()->output_channels;
  char buffer[4096];
  for (long r; (r = vf.Read(buffer, sizeof buffer)) > 0;) {
    EXPECT_EQ(r % (2 * d.output_channels), 0);  // whole frames
    const size_t at = d.pcm.size();
    d.pcm.resize(at + static_cast<size_t>(r) / 2);
    std::memcpy(d.pcm.data() + at, buffer, static_cast<size_t>(r));
  }
  return d;
}

double Rms(const Decoded& d, int channel) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = static_cast<size_t>(channel); i < d.pcm.size(); i += d.output_channels, ++n) {
    const double v = d.pcm[i] / 32768.0;
    sum += v * v;
  }
  return n > 0 ? std::sqrt(sum / n) : 0.0;
}

// A tone in some channels of a file (Vorbis channel order) and the level it reaches on each
// output side: a front channel goes to its side, the centre and the surrounds to theirs at
// -3 dB, the low-frequency channel nowhere; each side is scaled by its total weight.
TEST(Ogg, FilesOfMoreThanTwoChannelsAreMixedDownToStereo) {
  constexpr double kTone = 0.5 / M_SQRT2;  // the RMS of a sine of amplitude 0.5
  constexpr double kHalf = M_SQRT1_2;
  const double six = 1 + 2 * kHalf;  // the weights of one side of 5.1: front, centre, surround
  struct Row {
    const char* what;
    int channels;
    unsigned mask;
    int output;
    double left, right;
  } rows[] = {
      {"mono", 1, 0x1, 1, kTone, 0},
      {"stereo left", 2, 0x1, 2, kTone, 0},
      {"3: right", 3, 0x4, 2, 0, kTone / (1 + kHalf)},
      {"4: rear left", 4, 0x4, 2, kTone * kHalf / (1 + kHalf), 0},
      {"5.1: front left", 6, 0x01, 2, kTone / six, 0},
      {"5.1: centre", 6, 0x02, 2, kTone * kHalf / six, kTone * kHalf / six},
      {"5.1: surround right", 6, 0x10, 2, 0, kTone * kHalf / six},
      {"5.1: low frequencies", 6, 0x20, 2, 0, 0},
      {"7.1: every channel", 8, 0xFF, 2, kTone, kTone},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Decoded d = DecodeWhole(vorbistest::Tones(r.channels, r.mask, 22050, 22050));
    ASSERT_EQ(d.channels, r.channels);
    ASSERT_EQ(d.output_channels, r.output);
    ASSERT_GE(d.pcm.size(), 22050u * r.output);
    // The codec is lossy: levels within 10 %, silence below -40 dB.
    for (int side = 0; side < r.output; ++side) {
      const double want = side == 0 ? r.left : r.right;
      if (want == 0) {
        EXPECT_LT(Rms(d, side), 0.01) << side;
      } else {
        EXPECT_NEAR(Rms(d, side), want, want * 0.1) << side;
      }
    }
  }
}

}  // namespace
