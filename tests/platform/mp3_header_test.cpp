// MP3 header reading: ID3 tags, MPEG-1 frame headers, refusals and the decoded-size estimate.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mp3_header.h"

namespace {

using Bytes = std::vector<uint8_t>;
using mp3::HeaderResult;

// An MPEG-1 Layer III frame header: 128 kbit/s (index 9), 44100 Hz (index 0), stereo.
Bytes Frame(int bitrate_index = 9, int rate_index = 0, bool mono = false, int layer_bits = 1,
            int bytes = 417) {
  // The default 417 is 144 * 128000 / 44100 rounded down, the length of an unpadded frame. The
  // other arguments change the header but not this size, and `bytes` must be at least 4 for the
  // writes below.
  Bytes f(bytes, 0);
  f[0] = 0xFF;
  f[1] = static_cast<uint8_t>(0xF8 | (layer_bits << 1) | 1);
  f[2] = static_cast<uint8_t>(bitrate_index << 4 | rate_index << 2);
  // The top two bits are the channel mode: 3 is mono, 0 is stereo.
  f[3] = mono ? 0xC0 : 0x00;
  return f;
}

Bytes Frames(int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) {
    Bytes f = Frame();
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

TEST(Mp3Header, ReadsTheFirstFrameOfAnMpeg1File) {
  Bytes file = Frames(3);
  auto info = mp3::ReadStreamInfo(file);
  ASSERT_EQ(info.result, HeaderResult::kOk);
  EXPECT_EQ(info.first_frame, 0u);
  EXPECT_EQ(info.header.layer, 3);
  EXPECT_EQ(info.header.bitrate_kbps, 128);
  EXPECT_EQ(info.header.sample_rate, 44100);
  EXPECT_EQ(info.header.channels, 2);
  EXPECT_EQ(info.header.frame_bytes, 417);
  // With no tag at the end, the audio runs to the last byte.
  EXPECT_EQ(info.audio_end, file.size());
}

TEST(Mp3Header, SizeLimitsAndTheHeaderRules) {
  struct Case { const char* what; Bytes file; HeaderResult want; };
  // The same valid header on both sides of the size limit, so only the length can decide the
  // result.
  Bytes f129 = Frame(9, 0, false, 1, 129);
  Bytes f128 = Frame(9, 0, false, 1, 128);
  // Each case spoils one thing, so the result shows which check refused it. The MPEG-2 header has
  // a valid sync pattern but still counts as no sync.
  std::vector<Case> cases = {
      {"128 bytes", f128, HeaderResult::kTooShort},
      {"129 bytes", f129, HeaderResult::kOk},
      {"MPEG-2 22050 Hz", [] { Bytes f = Frame(); f[1] = 0xF3; return f; }(), HeaderResult::kNoSync},
      {"no sync", [] { Bytes f = Frame(); f[0] = 0xFE; return f; }(), HeaderResult::kNoSync},
      {"layer bits 0", Frame(9, 0, false, 0), HeaderResult::kInvalidLayer},
      {"rate index 3", Frame(9, 3), HeaderResult::kInvalidRate},
      {"free format", Frame(0), HeaderResult::kInvalidBitRate},
      {"bit-rate index 15", Frame(15), HeaderResult::kInvalidBitRate},
      {"layer I", Frame(9, 0, false, 3), HeaderResult::kOk},
  };
  for (const Case& c : cases) EXPECT_EQ(mp3::ReadStreamInfo(c.file).result, c.want) << c.what;
  // Index 1 in both tables: 32 kbit/s and 48000 Hz.
  auto mono48 = mp3::ReadStreamInfo(Frame(1, 1, true));
  EXPECT_EQ(mono48.header.channels, 1);
  EXPECT_EQ(mono48.header.sample_rate, 48000);
  EXPECT_EQ(mono48.header.bitrate_kbps, 32);
}

// Builds only the ten-byte tag header. The length leaves those ten bytes out and is stored seven
// bits to a byte: 300 is 2 * 128 + 44, so its bytes are 0, 0, 2, 44.
Bytes Id3v2(int major, uint8_t flags, uint32_t length) {
  return {'I', 'D', '3', static_cast<uint8_t>(major), 0, flags,
          static_cast<uint8_t>((length >> 21) & 0x7F), static_cast<uint8_t>((length >> 14) & 0x7F),
          static_cast<uint8_t>((length >> 7) & 0x7F), static_cast<uint8_t>(length & 0x7F)};
}

TEST(Mp3Header, Id3v2TagsAreSkippedByTheirSynchsafeLength) {
  struct Case { int major; uint8_t flags; size_t skipped; };
  // Flag 0x10 announces a ten-byte footer in version 4 only, so the same flag in version 3 must
  // not lengthen the skip.
  for (Case c : {Case{3, 0x10, 300 + 10}, Case{4, 0x00, 300 + 10}, Case{4, 0x10, 300 + 20}}) {
    Bytes file = Id3v2(c.major, c.flags, 300);
    file.resize(c.skipped, 0);
    Bytes fr = Frames(2);
    file.insert(file.end(), fr.begin(), fr.end());
    auto info = mp3::ReadStreamInfo(file);
    EXPECT_EQ(info.result, HeaderResult::kOk) << c.major << " " << int(c.flags);
    EXPECT_EQ(info.first_frame, c.skipped);
  }
  // The file must hold more than the tag and 128 bytes.
  Bytes tight = Id3v2(3, 0, 300);
  // Exactly 128 bytes follow the 310 of the tag, one too few.
  tight.resize(310 + 128, 0xFF);
  EXPECT_EQ(mp3::ReadStreamInfo(tight).result, HeaderResult::kTooShort);
  // The largest length the four bytes can hold, far past the 2000 bytes present; it must be
  // refused before anything is read at that offset.
  Bytes huge = Id3v2(4, 0x10, 0x0FFFFFFF);
  huge.resize(2000, 0);
  EXPECT_EQ(mp3::ReadStreamInfo(huge).result, HeaderResult::kTooShort);
}

TEST(Mp3Header, TrailingId3v1TagIsNotAudioAndTheEstimateCountsWholeFrames) {
  Bytes file = Frames(4);
  Bytes tag(128, 0);
  tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
  file.insert(file.end(), tag.begin(), tag.end());
  auto info = mp3::ReadStreamInfo(file);
  // The 128-byte tag is cut off, which leaves the four frames.
  EXPECT_EQ(info.audio_end, 4u * 417);
  EXPECT_EQ(mp3::EstimateDecodedBytes(0, 417, 2), 0u);
  // One frame decodes to 1152 samples * 2 channels * 2 bytes = 4608.
  EXPECT_EQ(mp3::EstimateDecodedBytes(417, 417, 2), 4608u);
  // One byte past a frame counts as a second whole frame, so the estimate rounds up.
  EXPECT_EQ(mp3::EstimateDecodedBytes(418, 417, 2), 2u * 4608);
  EXPECT_EQ(mp3::EstimateDecodedBytes(418, 417, 1), 2u * 2304);
  // A frame size of zero gives an estimate of zero instead of a division by it.
  EXPECT_EQ(mp3::EstimateDecodedBytes(418, 0, 1), 0u);
}

}  // namespace
