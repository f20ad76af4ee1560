// The input system: opens the keyboard, the mouse and the joypads, and refreshes the pads.
#pragma once

#include <memory>

#include "platform/joypad.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace inp {

// Devices made by a system must be destroyed before it.
class InputSystem {
 public:
  virtual ~InputSystem() = default;
  // Null when the device cannot be opened.
  virtual std::unique_ptr<Keyboard> CreateKeyboard() = 0;
  virtual std::unique_ptr<Mouse> CreateMouse() = 0;
  // The joypads attached now, counted from 0.
  virtual int PadDeviceCount() = 0;
  virtual std::unique_ptr<Pad> CreatePad(int device_index) = 0;
  // Takes in the pads' newest axes and buttons (read once per frame, before their states).
  virtual void UpdatePads() = 0;
};

// The system's devices through SDL. Starts SDL's joystick (and with it the events) subsystem
// and stops it again when destroyed; null when it cannot start. Pads are read also while the
// game window has no focus.
std::unique_ptr<InputSystem> CreateSdlInputSystem();

}  // namespace inp
