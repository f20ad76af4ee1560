// A joypad device: three axes scaled to a chosen range with a dead zone, and 32 buttons.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace inp {

enum class PadAxis { kX = 0, kY = 1, kZ = 2 };
constexpr int kPadAxisCount = 3;
constexpr int kPadButtonCount = 32;
// Dead zones are given in ten-thousandths of the axis' travel from its centre.
constexpr int32_t kDeadZoneUnits = 10000;

struct PadState {
  int32_t x = 0;  // left negative, right positive
  int32_t y = 0;  // up negative, down positive
  int32_t z = 0;
  uint8_t buttons[kPadButtonCount] = {};  // bit 7 set while down
};

// A raw SDL axis value (-32768 to 32767) in the range [min, max]: inside the dead zone it is the
// centre of the range; outside, the rest of the travel is stretched over the whole half range,
// so that a threshold means the same share of travel on every pad.
int32_t ScaleAxis(int raw, int32_t min, int32_t max, int32_t dead_zone);

class Pad {
 public:
  virtual ~Pad() = default;
  // UTF-8 names for the log.
  virtual std::string InstanceName() const = 0;
  virtual std::string ProductName() const = 0;
  // False when the pad has no such axis.
  virtual bool SetRange(PadAxis axis, int32_t min, int32_t max) = 0;
  virtual bool SetDeadZone(PadAxis axis, int32_t dead_zone) = 0;
  // The state as of the input system's last UpdatePads. A missing axis reads the centre of its
  // range.
  virtual void GetState(PadState& state) = 0;
};

// Opens the SDL joystick with that device index (SDL's joystick subsystem must be running);
// null when it cannot be opened. The pad closes it.
std::unique_ptr<Pad> OpenSdlPad(int device_index);

}  // namespace inp
