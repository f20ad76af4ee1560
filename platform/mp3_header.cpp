/*
 * Locates the audio in an MP3 file and decodes its first frame header. ReadStreamInfo steps over a
 * leading ID3v2 tag, has ParseFrameHeader check the frame found there, then leaves a trailing
 * ID3v1 tag out of the audio range.
 */
#include "platform/mp3_header.h"

#include <cstring>

namespace mp3 {

namespace {

// MPEG-1 bit rates in kbit/s by layer (rows: layer 1, 2, 3) and index; index 0 is the free
// format and 15 is forbidden, both refused.
constexpr int kBitRates[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
};
constexpr int kSampleRates[4] = {44100, 48000, 32000, 0};

constexpr size_t kId3v2HeaderBytes = 10;
constexpr size_t kId3v2FooterBytes = 10;

}  // namespace

HeaderResult ParseFrameHeader(const uint8_t* p, FrameHeader* out) {
  // Needs four readable bytes at `p`; `out` is written only on kOk. The mask covers the version
  // bits as well as the sync, so frames other than MPEG-1 give kNoSync.
  if (p[0] != 0xFF || (p[1] & 0xF8) != 0xF8) return HeaderResult::kNoSync;
  // The layer code runs backwards: 3 is layer 1, 1 is layer 3, and 0 is reserved.
  int layer = 4 - ((p[1] >> 1) & 3);
  if (layer == 4) return HeaderResult::kInvalidLayer;
  int rate = kSampleRates[(p[2] >> 2) & 3];
  if (rate == 0) return HeaderResult::kInvalidRate;
  int kbps = kBitRates[layer - 1][p[2] >> 4];
  if (kbps == 0) return HeaderResult::kInvalidBitRate;
  FrameHeader h;
  h.layer = layer;
  h.bitrate_kbps = kbps;
  h.sample_rate = rate;
  h.channels = p[3] >= 192 ? 1 : 2;
  h.padding = (p[2] & 2) != 0;
  if (layer == 1) {
    h.samples_per_frame = 384;
    // Layer 1 counts in 4-byte slots, so rounding comes before the multiplication: 384 kbit/s at
    // 44100 Hz gives 104 slots, 416 bytes, or 420 with padding.
    h.frame_bytes = (12000 * kbps / rate + (h.padding ? 1 : 0)) * 4;
  } else {
    h.samples_per_frame = 1152;
    h.frame_bytes = 144000 * kbps / rate + (h.padding ? 1 : 0);
  }
  *out = h;
  return HeaderResult::kOk;
}

uint64_t EstimateDecodedBytes(uint64_t source_bytes, uint32_t block_size, int channels) {
  if (block_size == 0 || channels <= 0) return 0;
  // A partial block counts as a whole frame: 1000 bytes in blocks of 417 make 3.
  uint64_t frames = (source_bytes + block_size - 1) / block_size;
  return frames * kSamplesPerFrame * static_cast<uint64_t>(channels) * 2;
}

StreamInfo ReadStreamInfo(std::span<const uint8_t> file) {
  StreamInfo info;
  size_t size = file.size();
  if (size <= kMinFileBytes) return info;
  const uint8_t* d = file.data();
  size_t at = 0;
  if (std::memcmp(d, "ID3", 3) == 0) {
    // Each size byte carries 7 bits, and the tag header is not counted: 0, 0, 2, 1 means 257, so
    // the audio starts at 267 without a footer.
    uint64_t len = ((static_cast<uint64_t>(d[6]) * 128 + d[7]) * 128 + d[8]) * 128 + d[9];
    bool footer = d[3] >= 4 && (d[5] & 0x10) != 0;
    len += footer ? kId3v2HeaderBytes + kId3v2FooterBytes : kId3v2HeaderBytes;
    if (size <= len + kMinFileBytes) return info;
    at = static_cast<size_t>(len);
    info.id3v2_bytes = at;
  }
  info.first_frame = at;
  info.result = ParseFrameHeader(d + at, &info.header);
  if (info.result != HeaderResult::kOk) return info;
  info.audio_end = size;
  if (std::memcmp(d + size - kId3v1Bytes, "TAG", 3) == 0) info.audio_end -= kId3v1Bytes;
  // In a short file the ID3v1 position can fall before the first frame; the range is then empty,
  // not negative.
  if (info.audio_end < at) info.audio_end = at;

  return info;
}

}  // namespace mp3
