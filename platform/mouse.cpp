/*
 * Gathers SDL mouse events into one pending state through an event watch, and hands that state out
 * when GetState is called. The watch can run on whichever thread adds an event, so the mutex
 * guards the state between Take and GetState.
 */
#include "platform/mouse.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <mutex>

namespace inp {
namespace {

// SDL button numbers (1 left, 2 middle, 3 right, 4 first extra) to the device's button slots.
int SlotOfButton(uint8_t sdl_button) {
  // SDL numbers the middle button before the right one, the slots the other way round; -1 makes
  // Take ignore a button.
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
  }
}

class SdlMouse final : public Mouse {
 public:
  SdlMouse() { SDL_AddEventWatch(&SdlMouse::Watch, this); }
  ~SdlMouse() override { SDL_DelEventWatch(&SdlMouse::Watch, this); }
  SdlMouse(const SdlMouse&) = delete;
  SdlMouse& operator=(const SdlMouse&) = delete;

  void GetState(MouseState& state) override {
    std::lock_guard<std::mutex> lock(mutex_);
    state = pending_;
    // Only movement starts again from zero; a held button must show in each read until its release
    // event.
    pending_.x = pending_.y = pending_.z = 0;
  }

 private:
  static int SDLCALL Watch(void* self, SDL_Event* event) {
    static_cast<SdlMouse*>(self)->Take(*event);
    return 1;
  }

  void Take(const SDL_Event& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (event.type) {
      case SDL_MOUSEMOTION:
        pending_.x += event.motion.xrel;
        pending_.y += event.motion.yrel;
        break;
      case SDL_MOUSEWHEEL:
        // A flipped wheel reports the opposite sign: y = -1 counts as +1 here.
        pending_.z += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y
                                                                       : event.wheel.y;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int slot = SlotOfButton(event.button.button);
        if (slot >= 0) pending_.buttons[slot] = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
        break;
      }
      case SDL_WINDOWEVENT:
        // A release made while another window has the focus may not arrive, which would leave the
        // button stuck down.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
          std::memset(pending_.buttons, 0, sizeof pending_.buttons);
        break;
      default:
        break;
    }
  }

  std::mutex mutex_;
  MouseState pending_;
};

}  // namespace

std::unique_ptr<Mouse> OpenSdlMouse() { return std::make_unique<SdlMouse>(); }

}  // namespace inp
