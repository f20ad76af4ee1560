// The audio output behind the device: SDL audio, or silence where no output exists.
#include <SDL.h>

#include "platform/snd_device.h"

namespace snd {

namespace {

// Frames per output block: about 23 ms at 44100 Hz, short enough for sound effects to start
// on time and long enough that a busy machine does not drop blocks.
constexpr int kOutputBlockFrames = 1024;

void OutputCallback(void* user, Uint8* stream, int len) {
  static_cast<Device*>(user)->Render(reinterpret_cast<int16_t*>(stream),
                                     len / (kOutputChannels * 2));
}

}  // namespace

std::unique_ptr<Device> Device::OpenManual() { return std::unique_ptr<Device>(new Device()); }

std::unique_ptr<Device> Device::Open() {
  std::unique_ptr<Device> device(new Device());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return device;
  SDL_AudioSpec want{};
  want.freq = kOutputRate;
  want.format = AUDIO_S16SYS;
  want.channels = kOutputChannels;
  want.samples = kOutputBlockFrames;
  want.callback = OutputCallback;
  want.userdata = device.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants, the mixer always sees
  // its own format.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return device;
  }
  device->output_ = id;
  SDL_PauseAudioDevice(id, 0);
  return device;
}

Device::~Device() {
  if (output_ != 0) {
    // Returns after the last callback, so no Render runs on a device being destroyed.
    SDL_CloseAudioDevice(output_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output_ = 0;
  }
}

}  // namespace snd
