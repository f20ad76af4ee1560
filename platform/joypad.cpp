#include "platform/joypad.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

namespace inp {
namespace {

// SDL axes run from -32768 to 32767; the lowest value is folded onto -32767 so that both
// directions have the same travel.
constexpr int64_t kRawTravel = 32767;

struct AxisSetting {
  int32_t min = -32768;
  int32_t max = 32767;
  int32_t dead_zone = 0;
};

class SdlPad final : public Pad {
 public:
  explicit SdlPad(SDL_Joystick* joystick) : joystick_(joystick) {}
  ~SdlPad() override { SDL_JoystickClose(joystick_); }
  SdlPad(const SdlPad&) = delete;
  SdlPad& operator=(const SdlPad&) = delete;

  std::string InstanceName() const override {
    const char* name = SDL_JoystickName(joystick_);
    return name != nullptr ? name : "";
  }
  std::string ProductName() const override {
    // SDL keeps one name per device; it stands for both.
    return InstanceName();
  }

  bool SetRange(PadAxis axis, int32_t min, int32_t max) override {
    if (!HasAxis(axis) || min > max) return false;
    settings_[static_cast<int>(axis)].min = min;
    settings_[static_cast<int>(axis)].max = max;
    return true;
  }
  bool SetDeadZone(PadAxis axis, int32_t dead_zone) override {
    if (!HasAxis(axis) || dead_zone < 0 || dead_zone > kDeadZoneUnits) return false;
    settings_[static_cast<int>(axis)].dead_zone = dead_zone;
    return true;
  }

  void GetState(PadState& state) override {
    state = PadState{};
    int32_t* axes[kPadAxisCount] = {&state.x, &state.y, &state.z};
    for (int a = 0; a < kPadAxisCount; ++a) {
      const AxisSetting& s = settings_[a];
      int raw = HasAxis(static_cast<PadAxis>(a)) ? SDL_JoystickGetAxis(joystick_, a) : 0;
      *axes[a] = ScaleAxis(raw, s.min, s.max, s.dead_zone);
    }
    int buttons = std::min(SDL_JoystickNumButtons(joystick_), kPadButtonCount);
    for (int b = 0; b < buttons; ++b)
      state.buttons[b] = SDL_JoystickGetButton(joystick_, b) != 0 ? 0x80 : 0;
  }

 private:
  bool HasAxis(PadAxis axis) const {
    return static_cast<int>(axis) < SDL_JoystickNumAxes(joystick_);
  }

  SDL_Joystick* joystick_;
  AxisSetting settings_[kPadAxisCount];
};

}  // namespace

int32_t ScaleAxis(int raw, int32_t min, int32_t max, int32_t dead_zone) {
  dead_zone = std::clamp<int32_t>(dead_zone, 0, kDeadZoneUnits);
  if (min > max) std::swap(min, max);
  int64_t value = std::clamp<int64_t>(raw, -kRawTravel, kRawTravel);
  int64_t centre = (static_cast<int64_t>(min) + max) / 2;
  int64_t magnitude = std::llabs(value);
  // Shares of the travel are compared in units of raw travel x ten-thousandths, all integer, so
  // that a threshold is met on the same raw value on every machine.
  int64_t beyond = magnitude * kDeadZoneUnits - kRawTravel * dead_zone;
  if (beyond <= 0 || dead_zone == kDeadZoneUnits) return static_cast<int32_t>(centre);
  int64_t half = value < 0 ? centre - min : max - centre;
  int64_t span = kRawTravel * (kDeadZoneUnits - dead_zone);
  int64_t offset = (beyond * half + span / 2) / span;
  return static_cast<int32_t>(value < 0 ? centre - offset : centre + offset);
}

std::unique_ptr<Pad> OpenSdlPad(int device_index) {
  SDL_Joystick* joystick = SDL_JoystickOpen(device_index);
  if (joystick == nullptr) return nullptr;
  return std::make_unique<SdlPad>(joystick);
}

}  // namespace inp
