/*
 * Moves the head of a curving laser and uses its past positions as the laser's body. Work asks
 * CheckDelete first, waits out the delay, moves the head, appends it to the trail and then
 * registers the hit segments, so the trail they use includes this frame's position. Rendering
 * reads the same trail, newest point first. The 203 laser also applies scheduled changes before
 * the move and releases children after it.
 */
#include "stg/player/shot_sinuate.h"

#include <algorithm>

#include "directx/sprite_list.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"

// ---- the trail ----

void ShotTrail::PushBack(const ShotTrailPoint& p) {
  if (m_count == m_ring.size()) {
    // Grows to the next power of two, oldest point first; a trail of constant length stops
    // growing after its first frames.
    std::vector<ShotTrailPoint> grown(m_ring.empty() ? 16 : m_ring.size() * 2);
    for (size_t i = 0; i < m_count; ++i) grown[i] = (*this)[i];
    m_ring.swap(grown);
    m_first = 0;
  }
  // The mask stands in for a modulo and needs a power-of-two size: with 16 slots, first 14 and
  // count 5, the point lands in slot 19 & 15 = 3.
  m_ring[(m_first + m_count) & (m_ring.size() - 1)] = p;
  ++m_count;
}

void ShotTrail::PopFront() {
  if (m_count == 0) return;
  m_first = (m_first + 1) & (m_ring.size() - 1);
  --m_count;
}

// ---- the laser object ----

CSTGObjSinuatableLaser::CSTGObjSinuatableLaser() {
  m_life = kShotLifeSinuate;
  m_frameCounter = 0;
  m_objectKind = OBJ_SINUATE_LASER;
}

void CSTGObjSinuatableLaser::StepTrail() {
  m_trail.PushBack({m_x, m_y, m_angle});
  // One point at a time: a trail made shorter shrinks by a point a frame.
  if (static_cast<int64_t>(m_trail.size()) > m_trailLength) m_trail.PopFront();
}

// Segment k joins the points k and k + 1 steps back from the newest. With 40 points k runs from 5
// to min(36, 38) = 36. One point or none gives a last index below zero and so no segment, which is
// why the arithmetic is signed.
void CSTGObjSinuatableLaser::RegisterTrailSegments(int32_t side, double damage, int32_t flag,
                                                   bool bomb) {
  int64_t n = static_cast<int64_t>(m_trail.size());
  // Counted from the newest point: the newest eighth never hurts.
  int64_t last = std::min(7 * n / 8 + 1, n - 2);
  float half = m_width * 0.5f;
  for (int64_t k = n / 8; k <= last; ++k) {
    const ShotTrailPoint& a = m_trail[static_cast<size_t>(n - 1 - k)];
    const ShotTrailPoint& b = m_trail[static_cast<size_t>(n - 2 - k)];
    if (bomb) {
      if (g_pSTGTaskHit != nullptr) {
        g_pSTGTaskHit->AddBombSegment(a.x, a.y, b.x, b.y, half, side, damage, 1, GetObjectId());
      }
    } else {
      AddAttackSegment(a.x, a.y, b.x, b.y, half, side, damage, flag);
    }
  }
}

int32_t CSTGObjSinuatableLaser::CheckDelete() {
  if (const int32_t faded = CheckSpentFade(0); faded >= 0) return faded;
  if (!m_trail.empty() && m_autoDelete == 1) {
    // Tested before the countdown below, so with no delay a kill time of 3 lets three calls pass
    // and deletes at the fourth.
    if (m_killTime == 0 && m_delay <= 1) {
      DeleteSelf();
      return 1;
    }
    if (g_pSTGTaskShot != nullptr) {
      const ShotClipRect& r = g_pSTGTaskShot->GetAutoDeleteClip();
      const ShotTrailPoint& o = m_trail.Oldest();
      // Kept: the oldest point decides on the right, the top and the bottom; the head matters
      // only on the left. Written so that a non-finite point counts as outside.
      bool outside = (!(o.x >= r.left) && !(m_x >= r.left)) || !(o.x <= r.right) ||
                     !(o.y >= r.top) || !(o.y <= r.bottom);
      if (outside) {
        DeleteSelf();
        return 1;
      }
    }
  }
  // Runs with auto delete off too, so a count that passes 0 in that time no longer matches the
  // test above.
  if (m_delay <= 0) m_killTime = ShotWrapAdd(m_killTime, -1);
  return 0;
}

void CSTGObjSinuatableLaser::Work() {
  if (CheckDelete() != 0) return;
  if (m_delay > 0) {
    m_delay -= 1;
    return;
  }
  if (m_trailLength < kMinTrailLength) return;
  Move();
  StepTrail();
  StepAnimation();
  if (m_frameCounter % 20 == 0) m_grazeFlag = 1;
  if (m_fading == 0 && m_collisionToPlayer == 1) {
    switch (m_ownerKind) {
      case kOwnerEnemy:
        RegisterTrailSegments(CSTGTaskHit::kSideEnemy, 1.0, 0, false);
        break;
      case kOwnerPlayer:
        RegisterTrailSegments(CSTGTaskHit::kSidePlayer, m_damage, 1, false);
        break;
      case kOwnerSpell:
        RegisterTrailSegments(CSTGTaskHit::kSideSpell, m_damage, 1, true);
        break;
      default:
        break;
    }
  }
  m_frameCounter = ShotWrapAdd(m_frameCounter, 1);
}

// Callers must have tested g_pSTGTaskShot and kept m_trailLength at 2 or more, because the length
// and its half are both divisors here.
void CSTGObjSinuatableLaser::DrawRibbon(ShotBatch batch, bool scaled) {
  CSpriteList& list = g_pSTGTaskShot->Batch(batch);
  const SourceRect& r = m_graphicRect;
  int32_t length = m_trailLength;
  double s = static_cast<double>(r.bottom - r.top) / length;
  int32_t half_left = RealToInt(-m_width / 2.0f);
  int32_t half_right = RealToInt(m_width / 2.0f);
  int32_t quad_top = RealToInt(s);
  auto colour = [&](int32_t f) { return scaled ? ScaledColor(f) : AdditiveColor(f); };
  list.AddSpriteRect(0, 0, 0, 0, half_left, quad_top, half_right, 0, m_x, m_y, 0.5f, 1.0f, 1.0f,
                     0.0f, 0.0f, m_angle + 270.0f, colour(m_drawAlpha), 0xFFFFFF);
  // Kept: one brightness carried from point to point; the newer half ramps up from 0 at the
  // head, the older half then falls from where the ramp ended.
  int32_t b = m_drawAlpha;
  int32_t fall = 255 / length;
  int32_t half_length = length / 2;
  size_t n = m_trail.size();
  for (size_t i = 0; i < n; ++i) {
    const ShotTrailPoint& p = m_trail[n - 1 - i];
    b -= fall;
    if (static_cast<int64_t>(i) < half_length) {
      // With length 32 and m_drawAlpha 255, piece 8 gets 128 and piece 15 gets 240; piece 16 then
      // starts the fall at 240 - 7 = 233.
      b = static_cast<int32_t>(static_cast<int64_t>(i) * 256 / half_length);
    }
    // The clamped value is the one carried on, so the fall starts no higher than m_drawAlpha. The
    // inner max keeps the upper bound from dropping below 0, as std::clamp requires.
    b = std::clamp(b, 0, std::max(m_drawAlpha, 0));
    int32_t top = RealToInt(r.top + static_cast<double>(i + 1) * s);
    int32_t bottom = RealToInt(top + s);
    list.AddSpriteRectAt(r.left, top, r.right, bottom, half_left, quad_top, half_right, 0, 0, 1,
                         2, 3, p.x, p.y, 0.0f, 0.0f, p.angle + 270.0f, colour(b), 0xFFFFFF);
  }
}

void CSTGObjSinuatableLaser::Render() {
  if (g_pSTGTaskShot == nullptr || m_trailLength < kMinTrailLength) return;
  ShotBatch batch = kBatchPlayerAdd;
  if (m_ownerKind == kOwnerEnemy) batch = HasUserGraphic() ? kBatchUserAdd : kBatchBuiltInAdd;
  DrawRibbon(batch, false);
}

// ---- 203 ----

CSTGLaser203::CSTGLaser203(float x, float y, float width, int32_t trail_length,
                           int32_t graphic, int32_t delay) {
  m_x = x;
  m_y = y;
  m_width = width;
  // Raised here because this class's Work and Render do not test the minimum again.
  m_trailLength = trail_length < kMinTrailLength ? kMinTrailLength : trail_length;
  m_delay = delay;
  m_life = kShotLifeSinuate;
  m_frameCounter = 0;
  SetGraphicFromType(graphic);
}

void CSTGLaser203::SetLaserDataC(int32_t frame, float speed, float angle, float angular_velocity,
                                 float acceleration, float limit_speed) {
  Laser203Change c;
  c.frame = frame;
  c.speed = speed;
  c.angle = angle;
  c.angularVelocity = angular_velocity;
  c.acceleration = acceleration;
  c.limitSpeed = limit_speed;
  // Taken at the call, so a later switch of the direction type leaves this change as it was
  // queued.
  c.directionType =
      g_pSTGTaskShot != nullptr ? g_pSTGTaskShot->m_directionType : SHOT_DIRECTION_ABSOLUTE;
  m_changes.push_back(c);
  if (frame != 0) return;
  m_current = c;
  if (IsKeepValue(c.speed)) {
    m_current.speed = m_speed;
  } else {
    m_speed = c.speed;
  }
  if (IsKeepValue(c.angle)) {
    m_current.angle = m_angle;
  } else {
    m_angle = c.directionType == SHOT_DIRECTION_PLAYER
                  ? static_cast<float>(c.angle + ComputeAngleToPlayer())
                  : c.angle;
  }
  if (m_current.angle == kShotAimAtPlayer) {
    m_current.angle = static_cast<float>(ComputeAngleToPlayer());
  }
}

void CSTGLaser203::AddShot(int32_t frame, CSTGShotBase* child) {
  // The laser owns the child from here on; the caller must not delete it.
  m_children.push_back({frame, std::unique_ptr<CSTGShotBase>(child)});
}

void CSTGLaser203::Work() {
  if (CheckDelete() != 0) return;
  if (m_delay > 0) {
    m_delay -= 1;
    return;
  }
  // Keep markers and relative angles are resolved only when a change falls due, so aiming uses the
  // angle to the player at that frame. In sequence mode a change of 15 on a heading of 90 gives
  // 105.
  TakeDueChanges(m_changes, m_frameCounter, [this](Laser203Change& c) {
    if (IsKeepValue(c.speed)) c.speed = m_current.speed;
    if (IsKeepValue(c.angle)) {
      c.angle = m_angle;
    } else if (c.directionType == SHOT_DIRECTION_PLAYER) {
      c.angle = static_cast<float>(c.angle + ComputeAngleToPlayer());
    } else if (c.directionType == SHOT_DIRECTION_SEQUENCE) {
      c.angle += m_angle;
    }
    m_current = c;
    m_angle = m_current.angle;
  });
  // Speed builds on m_current.speed, so a value written to m_speed from outside is overwritten
  // below. The turn builds on m_angle, so a heading set from outside carries on.
  m_current.speed += m_current.acceleration;
  m_current.angle = ShotWrapAngleOnce(m_angle + m_current.angularVelocity);
  m_current.speed = ShotClampToLimit(m_current.speed, m_current.acceleration, m_current.limitSpeed);
  m_speed = m_current.speed;
  m_angle = m_current.angle;
  Move();
  // After the move, so children start from the head's new position and heading; a fading laser
  // releases none.
  if (m_fading == 0) ReleaseShotChildren(&m_children, m_frameCounter, m_x, m_y, m_angle, m_ownerId);
  StepTrail();
  StepAnimation();
  if (m_frameCounter % 20 == 0) m_grazeFlag = 1;
  // Neither the owner nor the collision flag is read.
  if (m_fading == 0) RegisterTrailSegments(CSTGTaskHit::kSideEnemy, 1.0, 0, false);
  // Advanced last, so changes, children and the graze test see one frame number. Delay frames are
  // not counted.
  m_frameCounter = ShotWrapAdd(m_frameCounter, 1);
}

void CSTGLaser203::Render() {
  if (g_pSTGTaskShot == nullptr) return;
  DrawRibbon(HasUserGraphic() ? kBatchUserAdd : kBatchBuiltInAdd, true);
}
