// fuzz-libs: qv_directx qv_base qv_platform
// MIDI files of arbitrary bytes through the music layer's loader (the file read from the
// application folder, checked and read whole), then played with the synthesizer for a moment
// with repeats and loop points from the input: never crash, hang or read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "directx/direct_audio.h"
#include "fuzz_folder.h"
#include "platform/snd_device.h"

namespace {

// Frames rendered per input: a few synthesizer blocks, enough to send the first events.
constexpr int kRenderFrames = 2048;

struct Layer {
  std::string folder = FuzzAppFolder("midi");
  std::unique_ptr<snd::Device> device = snd::Device::OpenManual();
  std::unique_ptr<CDirectAudio> audio = std::make_unique<CDirectAudio>(*device);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Never destroyed: the text converters it logs through are gone by the time of exit.
  static Layer& layer = *new Layer;
  // Always a MIDI file by its first bytes, so every input reaches the MIDI loader.
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
  if (size > 4) file.insert(file.end(), data + 4, data + size);
  std::ofstream(layer.folder + "/f.mid", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (layer.audio->LoadAudio("f.mid") == 1) {
    uint32_t knobs[3] = {};
    std::memcpy(knobs, data, std::min(size, sizeof knobs));
    layer.audio->PlayAudio("f", static_cast<int>(knobs[0] & 1), static_cast<int>(knobs[0] >> 1),
                           static_cast<double>(knobs[1] & 0xFFFF), static_cast<double>(knobs[2] & 0xFFFFF));
    std::vector<int16_t> out(kRenderFrames * 2);
    layer.device->Render(out.data(), kRenderFrames);
    layer.audio->StopAudio("f");
    layer.device->Render(out.data(), 64);
    layer.audio->DeleteAudio("f");
  }
  return 0;
}
