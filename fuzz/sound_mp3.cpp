// fuzz-libs: qv_directx qv_base qv_platform
// MP3 sound effects of arbitrary bytes, raw or inside a WAVE file (an input whose first bytes
// would make it another kind gets a frame sync in its first byte): the frame headers walked,
// the whole file decoded at load when it is short, else streamed chunk by chunk into the sound
// buffer with loops measured by the decoded time: never crash, hang or read outside the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "directx/sound_files.h"
#include "fuzz/sound_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzSoundLayer& layer = *new FuzzSoundLayer("sound_mp3");
  if (size == 0) return 0;
  std::vector<uint8_t> file(data, data + size);
  const SoundFileKind kind = SoundKindOfHead(file.data(), std::min<size_t>(file.size(), kSoundProbeBytes));
  if (kind != kSoundKindMp3 && kind != kSoundKindMp3Wave) file[0] = 0xFF;
  const size_t knobs = size >= 8 ? size - 4 : 0;
  layer.Run(file, ".mp3", data + knobs, size - knobs);
  return 0;
}
