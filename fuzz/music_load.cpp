// fuzz-libs: qv_directx qv_base qv_platform
// Music files of arbitrary bytes through the music layer: the kind told by the file's first
// bytes, then the WAVE reader, or the Ogg Vorbis and MP3 pieces that decode the file with the
// sound layer's decoders (Ogg through the engine's own read, seek and tell callbacks) and hand
// the wave performance a stream that presents the sound as a WAVE file; played with repeats
// and loop points from the input for a moment, stopped, played again and deleted: never crash,
// hang or read outside the file. MIDI files have a target of their own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "directx/direct_audio.h"
#include "fuzz/fuzz_folder.h"
#include "platform/snd_device.h"

namespace {

// Frames rendered per play: several blocks of the wave performance's reads.
constexpr int kRenderFrames = 16384;

struct Layer {
  std::string folder = FuzzAppFolder("music");
  std::unique_ptr<snd::Device> device = snd::Device::OpenManual();
  std::unique_ptr<CDirectAudio> audio = std::make_unique<CDirectAudio>(*device);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Never destroyed: the text converters it logs through are gone by the time of exit.
  static Layer& layer = *new Layer;
  if (size >= 4 && std::memcmp(data, "MThd", 4) == 0) return 0;
  std::ofstream(layer.folder + "/f.wav", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (layer.audio->LoadAudio("f.wav") != 1) return 0;
  // The loop settings come from the input's last bytes.
  uint8_t knobs[4] = {};
  if (size >= 8) std::memcpy(knobs, data + size - 4, 4);
  std::vector<int16_t> out(kRenderFrames * 2);
  for (int round = 0; round < 2; ++round) {
    layer.audio->PlayAudio("f", knobs[0] & 1, knobs[0] >> 1, knobs[1] / 32.0 + knobs[2] * 8.0,
                           knobs[3] / 16.0 + knobs[2] * 8.0);
    layer.device->Render(out.data(), kRenderFrames);
    layer.audio->StopAudio("f");
    layer.device->Render(out.data(), 64);
  }
  layer.audio->DeleteAudio("f");
  return 0;
}
