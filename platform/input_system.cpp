#include "platform/input_system.h"

#include <SDL2/SDL.h>

namespace inp {
namespace {

class SdlInputSystem final : public InputSystem {
 public:
  SdlInputSystem() = default;
  ~SdlInputSystem() override { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }
  SdlInputSystem(const SdlInputSystem&) = delete;
  SdlInputSystem& operator=(const SdlInputSystem&) = delete;

  std::unique_ptr<Keyboard> CreateKeyboard() override { return OpenSdlKeyboard(); }
  std::unique_ptr<Mouse> CreateMouse() override { return OpenSdlMouse(); }
  int PadDeviceCount() override { return SDL_NumJoysticks() > 0 ? SDL_NumJoysticks() : 0; }
  std::unique_ptr<Pad> CreatePad(int device_index) override { return OpenSdlPad(device_index); }
  // Does not touch the event queue: joystick events SDL adds on the way are the loop's to take.
  void UpdatePads() override { SDL_JoystickUpdate(); }
};

}  // namespace

std::unique_ptr<InputSystem> CreateSdlInputSystem() {
  // Pads were always read while the game window is in the background.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return nullptr;
  return std::make_unique<SdlInputSystem>();
}

}  // namespace inp
