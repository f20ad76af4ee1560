// fuzz-libs: qv_directx qv_base qv_platform
// Ogg Vorbis sound effects of arbitrary bytes (always "OggS" first, so every input reaches the
// Ogg reader): the whole file read into memory, opened and decoded through the engine's own
// read, seek and tell callbacks over that copy, streamed into the sound buffer with loops and
// rewinds: never crash, hang or read outside the copy.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/sound_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Never destroyed: the text converters it logs through are gone by the time of exit.
  static FuzzSoundLayer& layer = *new FuzzSoundLayer("sound_ogg");
  std::vector<uint8_t> file = {'O', 'g', 'g', 'S'};
  if (size > 4) file.insert(file.end(), data + 4, data + size);
  // The loop settings come from the input's last bytes, which the pages' checksums leave free.
  const size_t knobs = size >= 8 ? size - 4 : 0;
  layer.Run(file, ".ogg", data + knobs, size - knobs);
  return 0;
}
