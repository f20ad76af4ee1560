// The test double of the input system: devices whose states a test sets directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/input_system.h"

namespace inp {

// What the fake devices report; shared by the system and every device it made, so a test keeps
// it and changes it between frames.
struct FakeInputState {
  struct PadSetup {
    std::string name = "fake pad";
    int axis_count = 3;     // SetRange and SetDeadZone fail for axes at or past this count
    bool openable = true;   // false: CreatePad gives null
    PadState state;         // reported as it stands (already in the range the caller set)
  };

  uint8_t keys[kKeyCodeCount] = {};
  MouseState mouse;
  std::vector<PadSetup> pads;
  bool keyboard_fails = false;
  bool mouse_fails = false;
  int pad_updates = 0;  // calls of UpdatePads

  void SetKey(uint8_t code, bool down) { keys[code] = down ? kKeyDownBit : 0; }
};

class FakeInputSystem final : public InputSystem {
 public:
  FakeInputSystem() : state_(std::make_shared<FakeInputState>()) {}
  const std::shared_ptr<FakeInputState>& state() const { return state_; }

  std::unique_ptr<Keyboard> CreateKeyboard() override;
  std::unique_ptr<Mouse> CreateMouse() override;
  int PadDeviceCount() override { return static_cast<int>(state_->pads.size()); }
  std::unique_ptr<Pad> CreatePad(int device_index) override;
  void UpdatePads() override { ++state_->pad_updates; }

 private:
  std::shared_ptr<FakeInputState> state_;
};

}  // namespace inp
