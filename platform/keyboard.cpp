#include "platform/keyboard.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstring>
#include <mutex>

namespace inp {
namespace {

class SdlKeyboard final : public Keyboard {
 public:
  SdlKeyboard() { SDL_AddEventWatch(&SdlKeyboard::Watch, this); }
  ~SdlKeyboard() override { SDL_DelEventWatch(&SdlKeyboard::Watch, this); }
  SdlKeyboard(const SdlKeyboard&) = delete;
  SdlKeyboard& operator=(const SdlKeyboard&) = delete;

  void GetState(uint8_t state[kKeyCodeCount]) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::memcpy(state, down_.data(), kKeyCodeCount);
  }

 private:
  // Runs on whichever thread adds the event to SDL's queue; the state is guarded for that.
  static int SDLCALL Watch(void* self, SDL_Event* event) {
    static_cast<SdlKeyboard*>(self)->Take(*event);
    return 1;
  }

  void Take(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
      uint8_t code = KeyCodeFromScancode(event.key.keysym.scancode);
      if (code == 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      down_[code] = event.type == SDL_KEYDOWN ? kKeyDownBit : 0;
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
      // Keys released while another window has the focus never reach us.
      std::lock_guard<std::mutex> lock(mutex_);
      down_.fill(0);
    }
  }

  std::mutex mutex_;
  std::array<uint8_t, kKeyCodeCount> down_{};
};

}  // namespace

std::unique_ptr<Keyboard> OpenSdlKeyboard() { return std::make_unique<SdlKeyboard>(); }

}  // namespace inp
