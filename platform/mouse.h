// The mouse device: movement since the last read and the buttons held.
#pragma once

#include <cstdint>
#include <memory>

namespace inp {

constexpr int kMouseButtonCount = 4;

struct MouseState {
  int32_t x = 0;  // movement right since the last read, in pixels
  int32_t y = 0;  // movement down
  int32_t z = 0;  // wheel steps away from the user
  uint8_t buttons[kMouseButtonCount] = {};  // bit 7 set while down: left, right, middle, fourth
};

class Mouse {
 public:
  virtual ~Mouse() = default;
  // The movement since the previous call and the buttons now.
  virtual void GetState(MouseState& state) = 0;
};

// The system mouse, kept from SDL's mouse events as they enter SDL's queue (an event watch:
// the application's loop still receives every event).
std::unique_ptr<Mouse> OpenSdlMouse();

}  // namespace inp
