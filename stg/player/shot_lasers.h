// Straight lasers: the script-controlled laser object and the lasers of the built-in creators:
// timed and scheduled with a moving base (201), timed and placed around its owner enemy (202),
// and a flying head that drags its tail (211). A laser is drawn as a strip from its base point
// along its angle and hits as a segment; it widens before it hurts the player, re-arms its
// graze every 20 frames and leaves a row of items when it turns into items.
#pragma once

#include <cstdint>
#include <vector>

#include "stg/player/shot_graphics.h"
#include "stg/player/shot_schedule.h"

class CSTGObjLaser : public CSTGShotType01 {
 public:
  // The laser kill time the creators give their timed lasers.
  static constexpr int32_t kDefaultLaserKillTime = 0x10000;

  CSTGObjLaser();
  void Work() override;
  void Render() override;
  int32_t CheckDelete() override;
  // Sets the laser kill time, which only the timed lasers read (not the base's kill time).
  void SetKillTime(int32_t frames) override { m_laserKillTime = frames; }
  void Damage(int32_t n, bool fixed_bonus) override;
  void ToItem() override;

  // The far end: base + length along the angle.
  void EndPoint(float* x, float* y) const;

  int32_t m_laserKillTime = kDefaultLaserKillTime;
  float m_length = 0;
  float m_width = 16;
  // 0.1 .. 1.0 of the width; an enemy laser hurts only at 1.0.
  float m_widening = 0.1f;
  uint8_t m_source = 1;

 protected:
  // Widening by 0.1 a frame, in single precision: 1.0 after nine steps.
  void Widen();
  // The timed lasers' check: only the fade.
  int32_t CheckDeleteTimed();
  // The timed lasers' start of Work (steps 1 to 4): false when the laser is gone.
  bool BeginTimedWork();
  // Their end of Work: the animation, the graze renewed every 20 frames, the segment once the
  // laser is wide and opaque (neither the owner nor the collision flag is read), the children
  // of this frame (see ReleaseLaserChildren), then the frame and delay counters.
  void EndTimedWork(std::vector<LaserChild>* children, bool set_frame_one);
  // Their draw: the strip from the base point, and the glow while not fading.
  void DrawTimed();
  // The strip from (x, y) along the angle, `length` long, `scale_x` of the width.
  void DrawStrip(ShotBatch batch, float x, float y, float length, float scale_x,
                 uint32_t colour);
  // The two glow sprites at the base point.
  void DrawSourceGlow();
  // The segment from the base point to the far end as an enemy attack.
  void RegisterEnemySegment();
  // The bonus items along the laser, then one at its base point.
  void LeaveItemRow(bool with_row, int32_t value);
  ShotBatch EnemyBatch() const { return HasUserGraphic() ? kBatchUserAdd : kBatchBuiltInAdd; }
};

class CSTGLaser201 : public CSTGObjLaser {
 public:
  CSTGLaser201(float x, float y, float length, float width, int32_t laser_kill_time,
               int32_t graphic, int32_t delay);
  void Work() override;
  void Render() override;
  int32_t CheckDelete() override { return CheckDeleteTimed(); }

  void SetLaserDataA(int32_t frame, float angle, float angular_velocity, float length_speed,
                     float speed, float move_angle);
  void AddShot(int32_t frame, float distance, CSTGShotBase* child);

  std::vector<Laser201Change> m_changes;
  Laser201Change m_current;
  float m_lengthSpeed = 0, m_moveSpeed = 0, m_moveAngle = 90;
  std::vector<LaserChild> m_children;
};

class CSTGLaser202 : public CSTGObjLaser {
 public:
  CSTGLaser202(int32_t owner_enemy_id, float x, float y, float length, float width,
               int32_t laser_kill_time, int32_t graphic, int32_t delay);
  void Work() override;
  void Render() override;
  int32_t CheckDelete() override { return CheckDeleteTimed(); }

  void SetLaserDataB(int32_t frame, float length_speed, float distance, float distance_speed,
                     float orbit_angle, float orbit_angular_velocity, float laser_angle,
                     float laser_angular_velocity);
  void AddShot(int32_t frame, float distance, CSTGShotBase* child);

  // The owner enemy's position when the base point was last placed.
  float m_anchorX = 0, m_anchorY = 0;
  std::vector<Laser202Change> m_changes;
  // Also the working distance, orbit angle and their speeds.
  Laser202Change m_current;
  std::vector<LaserChild> m_children;
};

class CSTGLaser211 : public CSTGObjLaser {
 public:
  CSTGLaser211(float x, float y, float speed, float angle, float length, int32_t width,
               int32_t graphic, int32_t delay);
  void Work() override;
  void Render() override;
  // The tail against the play area itself; the auto-delete flag is not read.
  int32_t CheckDelete() override;

  float m_tailX = 0, m_tailY = 0;
};

// Releases the laser children of this frame at their distance along the laser from its base,
// turned by the laser's angle. 201 counts the child's frame on by one; 202 sets the child's
// frame counter to 1.
void ReleaseLaserChildren(std::vector<LaserChild>* children, int32_t frame, float x, float y,
                          float angle, int32_t owner_id, bool set_frame_one);
