// Sinuate lasers: a head that moves like a bullet and leaves a trail of fixed length, drawn as
// one ribbon of texture slices along the trail and hitting with the middle of the trail as a
// chain of segments. The script-controlled object, and 203, the laser of the scheduled
// creator, which moves by its changes and releases children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stg/player/shot_graphics.h"
#include "stg/player/shot_schedule.h"

struct ShotTrailPoint {
  float x = 0, y = 0, angle = 0;
};

// The trail, oldest first, kept in a ring so that a frame's step moves no memory.
class ShotTrail {
 public:
  size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  // Point i from the oldest (0) to the newest (size() - 1).
  const ShotTrailPoint& operator[](size_t i) const {
    return m_ring[(m_first + i) & (m_ring.size() - 1)];
  }
  const ShotTrailPoint& Oldest() const { return (*this)[0]; }
  void PushBack(const ShotTrailPoint& p);
  void PopFront();

 private:
  std::vector<ShotTrailPoint> m_ring;  // a power of two long, or empty
  size_t m_first = 0;
  size_t m_count = 0;
};

class CSTGObjSinuatableLaser : public CSTGShotType01 {
 public:
  // Fewer trail points than this and a laser object is inert.
  static constexpr int32_t kMinTrailLength = 8;

  CSTGObjSinuatableLaser();
  void Work() override;
  void Render() override;
  int32_t CheckDelete() override;

  ShotTrail m_trail;
  int32_t m_trailLength = 0;
  // Before a script sets it: 0, an invisible ribbon whose segments still touch within a body's
  // radius.
  float m_width = 0;

 protected:
  // Appends the head after its move; one point more than the length drops the oldest.
  void StepTrail();
  // The chain of segments over the middle of the trail.
  void RegisterTrailSegments(int32_t side, double damage, int32_t flag, bool bomb);
  // The ribbon: an anchor piece at the head, then one joined piece per trail point. `scaled`
  // colours the pieces by brightness x factor alone (203).
  void DrawRibbon(ShotBatch batch, bool scaled);
};

class CSTGLaser203 : public CSTGObjSinuatableLaser {
 public:
  CSTGLaser203(float x, float y, float width, int32_t trail_length, int32_t graphic,
               int32_t delay);
  void Work() override;
  void Render() override;

  void SetLaserDataC(int32_t frame, float speed, float angle, float angular_velocity,
                     float acceleration, float limit_speed);
  void AddShot(int32_t frame, CSTGShotBase* child);

  std::vector<Laser203Change> m_changes;
  Laser203Change m_current;
  std::vector<ShotChild> m_children;
};
