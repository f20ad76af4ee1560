// MPEG audio headers of a raw MP3 file, read by our own bounds-checked code: the ID3v2 tag at
// the start, the first frame header (MPEG-1 only), the ID3v1 tag at the end, and the size of
// the PCM the frames decode to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mp3 {

// Files of this size or less hold no usable MPEG audio (an ID3v1 tag alone is 128 bytes).
constexpr size_t kMinFileBytes = 128;
// Bytes of an ID3v1 tag at the end of a file ("TAG" and 125 bytes of fields).
constexpr size_t kId3v1Bytes = 128;

struct FrameHeader {
  int layer = 0;          // 1, 2 or 3
  int bitrate_kbps = 0;   // from the MPEG-1 table of the layer
  int sample_rate = 0;    // 44100, 48000 or 32000
  int channels = 0;       // 1 for the single-channel mode, else 2
  bool padding = false;
  int frame_bytes = 0;    // the whole frame, header included
  int samples_per_frame = 0;
};

enum class HeaderResult {
  kOk,
  kTooShort,      // the file, or what follows its ID3v2 tag, is too short
  kNoSync,        // no MPEG-1 frame sync where a frame must start
  kInvalidLayer,  // the layer bits are 0
  kInvalidRate,   // the reserved sample-rate index
  kInvalidBitRate,  // free format or the forbidden index
};

// Reads the 4-byte header at p (MPEG-1 frame sync required).
HeaderResult ParseFrameHeader(const uint8_t* p, FrameHeader* out);

// What the start and end of a raw MP3 file say.
struct StreamInfo {
  HeaderResult result = HeaderResult::kTooShort;
  size_t id3v2_bytes = 0;   // length of the ID3v2 tag skipped at the start (0 without one)
  size_t first_frame = 0;   // offset of the first frame header
  size_t audio_end = 0;     // end of the audio: the file size less a trailing ID3v1 tag
  FrameHeader header;       // the first frame's header
};

StreamInfo ReadStreamInfo(std::span<const uint8_t> file);

// Samples per channel in one MPEG-1 Layer III frame, which conversion streams assume.
constexpr int kSamplesPerFrame = 1152;

// PCM bytes (16-bit) that `source_bytes` of frames of `block_size` bytes decode to, with the
// last partial frame counted whole; 0 for a block size of 0.
uint64_t EstimateDecodedBytes(uint64_t source_bytes, uint32_t block_size, int channels);

}  // namespace mp3
