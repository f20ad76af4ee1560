// The records of scheduled shots: the changes each scheduled bullet or laser applies when its
// own frame counter reaches their frame, and the child shots it releases then. A speed, angle
// or distance of kShotKeepValue and a graphic of kShotKeepGraphic keep the current value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CSTGShotBase;

// CSTGShot401 (SetShotDataA, and SetShotDataA_XY with the velocity-form flag). What the
// bullet's every frame reads of its current record comes first.
struct Shot401Change {
  uint8_t velocityForm = 0;
  float speed = 0, angle = 0, angularVelocity = 0, acceleration = 0, limitSpeed = 0;
  float limitX = 0, limitY = 0, accelerationX = 0, accelerationY = 0;
  int32_t frame = 0;
  int32_t graphic = 0;
  int32_t directionType = 0;
  float colorR = 0, colorG = 0, colorB = 0;
};

// CSTGShot402 (SetShotDataB).
struct Shot402Change {
  int32_t frame = 0;
  float speed = 0, angle = 0, targetAngle = 0, turnRate = 0, acceleration = 0, limitSpeed = 0;
  int32_t graphic = 0;
  int32_t directionType = 0;
  float colorR = 0, colorG = 0, colorB = 0;
};

// CSTGLaser201 (SetLaserDataA).
struct Laser201Change {
  int32_t frame = 0;
  float angle = 0, angularVelocity = 0, lengthSpeed = 0, speed = 0, moveAngle = 0;
  int32_t directionType = 0;
};

// CSTGLaser202 (SetLaserDataB); its direction type is kept but applies only in frame 0.
struct Laser202Change {
  int32_t frame = 0;
  float lengthSpeed = 0, laserAngle = 0, laserAngularVelocity = 0, distance = 0;
  float distanceSpeed = 0, orbitAngle = 0, orbitAngularVelocity = 0;
  int32_t directionType = 0;
};

// CSTGLaser203 (SetLaserDataC).
struct Laser203Change {
  int32_t frame = 0;
  float speed = 0, angle = 0, angularVelocity = 0, acceleration = 0, limitSpeed = 0;
  int32_t directionType = 0;
};

// A child released at a frame of its parent; the parent owns it until then.
struct ShotChild {
  int32_t frame = 0;
  std::unique_ptr<CSTGShotBase> shot;
};
// A child of a straight laser, released at a distance along it.
struct LaserChild {
  int32_t frame = 0;
  float distance = 0;
  std::unique_ptr<CSTGShotBase> shot;
};

inline bool IsKeepValue(float v) { return v == 2147483648.0f; }

// Takes the changes due at `frame` in list order: take(c) gets a copy of each, which the list
// drops afterwards. Those of other frames stay, in their order.
template <typename Change, typename Take>
void TakeDueChanges(std::vector<Change>& changes, int32_t frame, Take&& take) {
  for (size_t i = 0; i < changes.size();) {
    if (changes[i].frame != frame) {
      ++i;
      continue;
    }
    Change c = changes[i];
    take(c);
    changes.erase(changes.begin() + static_cast<std::ptrdiff_t>(i));
  }
}
