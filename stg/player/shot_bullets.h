// Bullets: the script-controlled bullet object and the bullets of the built-in creators, which
// all derive from it: straight (301), accelerating (311), velocity form (321), scheduled with
// children (401) and scheduled with turning (402).
#pragma once

#include <cstdint>
#include <vector>

#include "stg/player/shot_graphics.h"
#include "stg/player/shot_schedule.h"

class CSTGObjShot : public CSTGShotType01 {
 public:
  // At (0, 0), life 5, no graphic.
  CSTGObjShot();
  void Work() override;
  void Render() override { DrawBullet(); }
  // No bullet kind checks otherwise, so its Work calls this one directly.
  int32_t CheckDelete() final;

 protected:
  // Work's common start: the delete check, then the delay. False when nothing more happens
  // this frame (the shot is gone or still waiting).
  bool BeginWork();
  // The hit shapes of the bullet object by owner kind.
  void RegisterByOwner();
  // What the creators' bullets share at their start: an enemy bullet at (x, y) with its angle,
  // graphic, delay and life. Only PLAYER turns a creator's angle (by the angle to the player);
  // SEQUENCE means nothing to a new bullet.
  void Launch(float x, float y, float angle, int32_t graphic, int32_t delay, int32_t life);
};

class CSTGShot301 : public CSTGObjShot {
 public:
  CSTGShot301(float x, float y, float speed, float angle, int32_t graphic, int32_t delay,
              int32_t life);
};

class CSTGShot311 : public CSTGObjShot {
 public:
  CSTGShot311(float x, float y, float speed, float angle, float acceleration, float limit_speed,
              int32_t graphic, int32_t delay, int32_t life);
  void Work() override;

  float m_acceleration = 0;
  float m_limitSpeed = 0;
};

class CSTGShot321 : public CSTGObjShot {
 public:
  CSTGShot321(float x, float y, float vx, float vy, float ax, float ay, float limit_x,
              float limit_y, int32_t graphic, int32_t delay, int32_t life);
  void Work() override;

  float m_vx = 0, m_vy = 0, m_ax = 0, m_ay = 0, m_limitX = 0, m_limitY = 0;
};

class CSTGShot401 : public CSTGObjShot {
 public:
  CSTGShot401(float x, float y, int32_t delay, int32_t life);
  void Work() override;

  void SetShotDataA(int32_t frame, float speed, float angle, float angular_velocity,
                    float acceleration, float limit_speed, int32_t graphic);
  void SetShotDataA_XY(int32_t frame, float vx, float vy, float ax, float ay, float limit_x,
                       float limit_y, int32_t graphic);
  void AddShot(int32_t frame, CSTGShotBase* child);

  // The schedule and the children first, then the current record: a frame reads the first
  // words of each, side by side.
  std::vector<Shot401Change> m_changes;
  std::vector<ShotChild> m_children;
  Shot401Change m_current;

 private:
  void Append(const Shot401Change& change);
};

class CSTGShot402 : public CSTGObjShot {
 public:
  CSTGShot402(float x, float y, int32_t delay, int32_t life);
  void Work() override;

  void SetShotDataB(int32_t frame, float speed, float angle, float target_angle,
                    float turn_rate, float acceleration, float limit_speed, int32_t graphic);
  void AddShot(int32_t frame, CSTGShotBase* child);

  std::vector<Shot402Change> m_changes;
  std::vector<ShotChild> m_children;
  Shot402Change m_current;
};

// Releases the children of this frame: each at its offset from (x, y), at the given angle,
// registered as an enemy shot of the owner. A child's first Work runs later in the same walk.
void ReleaseShotChildren(std::vector<ShotChild>* children, int32_t frame, float x, float y,
                         float angle, int32_t owner_id);
