// fuzz-libs: qv_platform
// The MP3 header reading of arbitrary bytes (ID3 tags, frame headers, the frame walk): never
// crash, never read past the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mp3_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so any read past it is caught.
  std::vector<uint8_t> copy(data, data + size);
  mp3::StreamInfo info = mp3::ReadStreamInfo(copy);
  if (info.result == mp3::HeaderResult::kOk) {
    mp3::EstimateDecodedBytes(info.audio_end - info.first_frame,
                              static_cast<uint32_t>(info.header.frame_bytes), info.header.channels);
  }
  return 0;
}
