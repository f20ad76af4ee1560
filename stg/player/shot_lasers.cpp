/*
 * Moves straight lasers, registers their hits and draws them, with a laser held as a base point,
 * an angle and a length. The timed lasers 201 and 202 share one frame pattern: BeginTimedWork
 * checks, widens and fades, the laser then applies its due changes and moves, and EndTimedWork
 * hits, releases children and counts the frame on. Their queued changes are resolved against
 * m_current, which holds the working values between frames. 211 uses neither helper: it stretches
 * between a tail and a head and hits along the line between them. Drawing goes through DrawStrip,
 * which needs the shot manager to exist, so the callers test for it first.
 */
#include "stg/player/shot_lasers.h"

#include <cmath>

#include "directx/sprite_list.h"
#include "stg/player/shot_world.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"

namespace {

// The row of items along a laser stops this far from its base: farther items would lie far
// off the play field, and a script-set length of millions would otherwise make millions.
constexpr double kMaxItemRowLength = 4096.0;
// With the 4096 limit above, a row holds at most 256 items.
constexpr double kItemSpacing = 16.0;
constexpr uint32_t kGlowColor = 0xFFC0C0C0;

// The setting is read when a change is queued or a laser is created, so switching it later does
// not alter changes already stored. Without a shot manager, angles count as absolute.
int32_t CurrentDirectionType() {
  return g_pSTGTaskShot != nullptr ? g_pSTGTaskShot->m_directionType : SHOT_DIRECTION_ABSOLUTE;
}

// Adds in double and rounds to float once, at the end.
float PlusDouble(float a, double b) { return static_cast<float>(static_cast<double>(a) + b); }

}  // namespace

// A child's own position and angle act as offsets: its position is added to the point on the
// laser, its angle to the laser's. A child at (0, 0) with angle 90 on a laser of angle 30 starts
// exactly on the line and flies at 120.
void ReleaseLaserChildren(std::vector<LaserChild>* children, int32_t frame, float x, float y,
                          float angle, int32_t owner_id, bool set_frame_one) {
  ShotDirection d = ShotDirectionOf(angle);
  for (size_t i = 0; i < children->size();) {
    LaserChild& c = (*children)[i];
    // Tested for equality, so a child must be added before its frame is processed; one whose frame
    // has passed stays in the list and is destroyed with it.
    if (c.frame != frame) {
      ++i;
      continue;
    }
    float distance = c.distance;
    // Ownership leaves the unique_ptr before the erase, which would otherwise destroy the child.
    // The index then stays put, because the next entry has moved into this place.
    CSTGShotBase* child = c.shot.release();
    children->erase(children->begin() + static_cast<std::ptrdiff_t>(i));
    child->m_x += ShotStep(x, d.c, distance);
    child->m_y += ShotStep(y, d.s, distance);
    child->m_angle += angle;
    child->m_frameCounter = set_frame_one ? 1 : ShotWrapAdd(child->m_frameCounter, 1);
    if (g_pSTGTaskShot != nullptr) {
      // The raw pointer is handed to the manager here; with no manager nothing would own the
      // child, so it is deleted.
      g_pSTGTaskShot->RegisterShot(child, kOwnerEnemy, owner_id);
    } else {
      delete child;
    }
  }
}

// ---- the laser object ----

CSTGObjLaser::CSTGObjLaser() {
  m_life = kShotLifeResistant;
  m_toItem = 1;
  SetGraphicFromType(kShotBuiltInFirst);
  m_objectKind = OBJ_LASER;
}

void CSTGObjLaser::EndPoint(float* x, float* y) const {
  ShotDirection d = ShotDirectionOf(m_angle);
  *x = ShotStep(m_x, d.c, m_length);
  *y = ShotStep(m_y, d.s, m_length);
}

// Stands still while the delay runs. The clamp matters beyond the look: the sum of 0.1f steps ends
// slightly above 1, and the hit tests compare m_widening with exactly 1.0f.
void CSTGObjLaser::Widen() {
  if (m_delay > 0) return;
  m_widening += 0.1f;
  if (m_widening > 1.0f) m_widening = 1.0f;
}

int32_t CSTGObjLaser::CheckDelete() {
  StartFadeIfSpent(0);
  if (m_fading != 0) {
    // Faster than a bullet: ten more frames, gone when the alpha turns negative.
    if (StepFade(25) || m_drawAlpha < 0) {
      DeleteSelf();
      return 1;
    }
    return 0;
  }
  return CheckKillTimeAndClip();
}

// Runs after the laser has moved, so the segment and the children use this frame's base point and
// angle. The counters come last, which lets a child scheduled for frame 0 leave on the first Work.
void CSTGObjLaser::EndTimedWork(std::vector<LaserChild>* children, bool set_frame_one) {
  StepAnimation();
  if (m_frameCounter % 20 == 0) m_grazeFlag = 1;
  // The end fade of BeginTimedWork lowers the alpha below 255, so a timed laser stops hurting on
  // the first frame of that fade.
  if (m_widening == 1.0f && m_drawAlpha == 255 && m_fading == 0) RegisterEnemySegment();
  if (m_fading == 0) {
    ReleaseLaserChildren(children, m_frameCounter, m_x, m_y, m_angle, m_ownerId, set_frame_one);
  }
  m_frameCounter = ShotWrapAdd(m_frameCounter, 1);
  m_delay = ShotWrapAdd(m_delay, -1);
}

void CSTGObjLaser::DrawTimed() {
  if (g_pSTGTaskShot == nullptr) return;
  DrawStrip(EnemyBatch(), m_x, m_y, m_length, m_widening, ScaledColor(m_drawAlpha));
  if (m_fading == 0) DrawSourceGlow();
}

// Unlike the base check, this does not test the play area, so a timed laser may reach outside the
// field and still live until its laser kill time.
int32_t CSTGObjLaser::CheckDeleteTimed() {
  if (m_fading == 0) return 0;
  if (StepFade(kShotFadeStep)) {
    DeleteSelf();
    return 1;
  }
  return 0;
}

// Passes half of m_width, the same half DrawStrip uses at full widening: a width of 16 gives 8 to
// each side.
void CSTGObjLaser::RegisterEnemySegment() {
  float ex, ey;
  EndPoint(&ex, &ey);
  AddAttackSegment(m_x, m_y, ex, ey, m_width * 0.5f, CSTGTaskHit::kSideEnemy, 1.0, 0);
}

void CSTGObjLaser::Work() {
  if (CheckDelete() != 0) return;
  Widen();
  if (m_drawAlpha < 0) m_drawAlpha = 0;
  StepAnimation();
  if (m_frameCounter % 20 == 0) m_grazeFlag = 1;
  // A half-transparent or fading laser does not hit, whoever owns it.
  if (m_drawAlpha == 255 && m_fading == 0 && m_collisionToPlayer == 1) {
    float ex, ey;
    EndPoint(&ex, &ey);
    // The enemy case alone waits for full widening. Player and spell lasers hit from their first
    // frame, with the full width even while the strip is still drawn narrow.
    switch (m_ownerKind) {
      case kOwnerEnemy:
        if (m_widening == 1.0f) RegisterEnemySegment();
        break;
      case kOwnerPlayer:
        AddAttackSegment(m_x, m_y, ex, ey, m_width * 0.5f, CSTGTaskHit::kSidePlayer, m_damage, 1);
        break;
      case kOwnerSpell:
        // The hit task is used directly here, hence the null test.
        if (g_pSTGTaskHit != nullptr) {
          g_pSTGTaskHit->AddBombSegment(m_x, m_y, ex, ey, m_width * 0.5f, CSTGTaskHit::kSideSpell,
                                        m_damage, 1, GetObjectId());
        }
        break;
      default:
        break;
    }
  }
  m_frameCounter = ShotWrapAdd(m_frameCounter, 1);
  m_delay = ShotWrapAdd(m_delay, -1);
}

// The strip is laid out upright, from 0 to `length` on the local y axis and half the width to each
// side, then turned. That axis already points at 90 degrees, so 270 more brings it onto the
// laser's angle: angle 90 gives 360, no turn at all.
void CSTGObjLaser::DrawStrip(ShotBatch batch, float x, float y, float length, float scale_x,
                             uint32_t colour) {
  const SourceRect& r = m_graphicRect;
  float half = m_width / 2.0f;
  g_pSTGTaskShot->Batch(batch).AddSpriteRect(
      r.left, r.top, r.right, r.bottom, RealToInt(-half), RealToInt(length), RealToInt(half), 0,
      x, y, 0.5f, scale_x, 1.0f, 0.0f, 0.0f, m_angle + 270.0f, colour, 0xFFFFFF);
}

// Draws the same cloud twice on one spot, first in the graphic's delay colour, then in light grey,
// which brightens the centre. The 29 by 29 rectangle is doubled to 58 by 58. The batch is the
// built-in one even for a laser with a user graphic, because the cloud's rectangle lies in the
// built-in image.
void CSTGObjLaser::DrawSourceGlow() {
  const SourceRect& c = kShotDelayCloudRect;
  CSpriteList& list = g_pSTGTaskShot->Batch(kBatchBuiltInAdd);
  list.AddSprite(c.left, c.top, c.right, c.bottom, m_x, m_y, 0.5f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f,
                 m_delayColor, 0xFFFFFF);
  list.AddSprite(c.left, c.top, c.right, c.bottom, m_x, m_y, 0.5f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f,
                 kGlowColor, 0xFFFFFF);
}

void CSTGObjLaser::Render() {
  if (g_pSTGTaskShot == nullptr) return;
  // Player and spell lasers share the player batch.
  ShotBatch batch = m_ownerKind == kOwnerEnemy ? EnemyBatch() : kBatchPlayerAdd;
  DrawStrip(batch, m_x, m_y, m_length, m_widening, AdditiveColor(m_drawAlpha));
  if (m_fading == 0 && m_source == 1) DrawSourceGlow();
}

// The row starts at the base itself, and the last call adds one more there. A length of 40 gives
// items at 0, 16 and 32 plus the extra one, four in total; a length of 0 or less leaves just the
// extra one.
void CSTGObjLaser::LeaveItemRow(bool with_row, int32_t value) {
  if (m_toItem != 1) return;
  if (with_row) {
    ShotDirection d = ShotDirectionOf(m_angle);
    double length = static_cast<double>(m_length);
    if (length > kMaxItemRowLength) length = kMaxItemRowLength;
    for (double at = 0.0; at < length; at += kItemSpacing) {
      AddShotBonusItem(RealToInt(m_x + at * d.c), RealToInt(m_y + at * d.s), value);
    }
  }
  AddShotBonusItem(RealToInt(m_x), RealToInt(m_y), value);
}

void CSTGObjLaser::Damage(int32_t n, bool fixed_bonus) {
  // A laser already at 0 ignores further hits, so several hits in one frame cannot leave several
  // rows.
  if (m_life <= 0) return;
  m_life = ShotWrapAdd(m_life, -n);
  if (m_life > 0) return;
  m_life = 0;
  LeaveItemRow(true, fixed_bonus ? 100 : GrazeBonus());
  VanishAtNextCheck();
}

// Setting the life to 0 makes a later Damage return at once, so it adds no second row.
void CSTGObjLaser::ToItem() {
  m_life = 0;
  // A laser still widening leaves only the item at its base.
  LeaveItemRow(m_widening == 1.0f, GrazeBonus());
  VanishAtNextCheck();
}

bool CSTGObjLaser::BeginTimedWork() {
  if (CheckDelete() != 0) return false;
  // Compared for equality, so a kill time has to be set while it still lies ahead of the frame
  // counter.
  if (m_frameCounter == m_laserKillTime) {
    DeleteSelf();
    return false;
  }
  Widen();
  // The last ten frames fade the laser out.
  if (m_frameCounter > ShotWrapAdd(m_laserKillTime, -10)) {
    m_drawAlpha -= 25;
    if (m_drawAlpha < 0) m_drawAlpha = 0;
  }
  return true;
}

// ---- 201 ----

CSTGLaser201::CSTGLaser201(float x, float y, float length, float width,
                           int32_t laser_kill_time, int32_t graphic, int32_t delay) {
  m_x = x;
  m_y = y;
  m_length = length;
  m_width = width;
  m_laserKillTime = laser_kill_time;
  m_delay = delay;
  m_life = kShotLifeResistant;
  m_widening = 0.1f;
  m_drawAlpha = 255;
  m_moveAngle = 90.0f;
  SetGraphicFromType(graphic);
}

// Queues the change, and for frame 0 also applies it at once, so the laser has its angle and
// speeds before its first Work. The length speed and speed are taken as given; just the two angles
// can carry the keep value.
void CSTGLaser201::SetLaserDataA(int32_t frame, float angle, float angular_velocity,
                                 float length_speed, float speed, float move_angle) {
  Laser201Change c;
  c.frame = frame;
  c.angle = angle;
  c.angularVelocity = angular_velocity;
  c.lengthSpeed = length_speed;
  c.speed = speed;
  c.moveAngle = move_angle;
  c.directionType = CurrentDirectionType();
  m_changes.push_back(c);
  if (frame != 0) return;
  m_current = c;
  if (IsKeepValue(c.angle)) {
    m_current.angle = m_angle;
  } else {
    // The given angle is an offset from the direction to the player: 10 with the player at 90
    // gives 100.
    if (c.directionType == SHOT_DIRECTION_PLAYER) {
      m_current.angle = PlusDouble(c.angle, ComputeAngleToPlayer());
    }
    m_angle = m_current.angle;
  }
  m_lengthSpeed = c.lengthSpeed;
  m_moveSpeed = c.speed;
  if (IsKeepValue(c.moveAngle)) {
    m_current.moveAngle = m_moveAngle;
  } else {
    m_moveAngle = c.moveAngle;
  }
}

// Takes ownership of the child.
void CSTGLaser201::AddShot(int32_t frame, float distance, CSTGShotBase* child) {
  m_children.push_back({frame, distance, std::unique_ptr<CSTGShotBase>(child)});
}

void CSTGLaser201::Work() {
  if (!BeginTimedWork()) return;
  // Keep values are filled in when the change comes due, not when it is queued, so they pick up
  // the angle the laser has turned to by then. The player's direction is likewise taken on that
  // frame. In sequence mode the move angle adds up: 30 on a present 90 gives 120.
  TakeDueChanges(m_changes, m_frameCounter, [this](Laser201Change& c) {
    if (IsKeepValue(c.angle)) c.angle = m_current.angle;
    // Kept: the direction type turns the base point's path, not the laser.
    if (IsKeepValue(c.moveAngle)) {
      c.moveAngle = m_moveAngle;
    } else if (c.directionType == SHOT_DIRECTION_PLAYER) {
      c.moveAngle = PlusDouble(c.moveAngle, ComputeAngleToPlayer());
    } else if (c.directionType == SHOT_DIRECTION_SEQUENCE) {
      c.moveAngle += m_moveAngle;
    }
    m_current = c;
    m_lengthSpeed = c.lengthSpeed;
    m_moveSpeed = c.speed;
    m_moveAngle = c.moveAngle;
  });
  m_length += m_lengthSpeed;
  ShotDirection move = ShotDirectionOf(m_moveAngle);
  m_x = ShotStep(m_x, move.c, m_moveSpeed);
  m_y = ShotStep(m_y, move.s, m_moveSpeed);
  // m_current.angle is the master copy: a value written straight into m_angle is overwritten here.
  m_current.angle = ShotWrapAngleOnce(m_current.angle + m_current.angularVelocity);
  m_angle = m_current.angle;
  EndTimedWork(&m_children, false);
}

void CSTGLaser201::Render() { DrawTimed(); }

// ---- 202 ----

CSTGLaser202::CSTGLaser202(int32_t owner_enemy_id, float x, float y, float length, float width,
                           int32_t laser_kill_time, int32_t graphic, int32_t delay) {
  // The owner id is used both to look up the enemy the laser hangs on and as the owner of the
  // released children. The given point serves as anchor until that enemy is found.
  m_ownerId = owner_enemy_id;
  m_x = x;
  m_y = y;
  m_anchorX = x;
  m_anchorY = y;
  m_length = length;
  m_width = width;
  m_laserKillTime = laser_kill_time;
  m_delay = delay;
  m_life = kShotLifeResistant;
  m_widening = 0.1f;
  m_drawAlpha = 255;
  SetGraphicFromType(graphic);
}

// Works like SetLaserDataA, but a frame 0 change also places the base point: an anchor at (200,
// 100), distance 50 and orbit angle 0 put it at (250, 100). The length speed is not applied here;
// Work copies it when the change comes due.
void CSTGLaser202::SetLaserDataB(int32_t frame, float length_speed, float distance,
                                 float distance_speed, float orbit_angle,
                                 float orbit_angular_velocity, float laser_angle,
                                 float laser_angular_velocity) {
  Laser202Change c;
  c.frame = frame;
  c.lengthSpeed = length_speed;
  c.laserAngle = laser_angle;
  c.laserAngularVelocity = laser_angular_velocity;
  c.distance = distance;
  c.distanceSpeed = distance_speed;
  c.orbitAngle = orbit_angle;
  c.orbitAngularVelocity = orbit_angular_velocity;
  c.directionType = CurrentDirectionType();
  m_changes.push_back(c);
  if (frame != 0) return;
  // Saved first, because the next line overwrites the values that the keep cases need.
  Laser202Change before = m_current;
  m_current = c;
  if (IsKeepValue(c.distance)) m_current.distance = before.distance;
  if (IsKeepValue(c.orbitAngle)) m_current.orbitAngle = before.orbitAngle;
  float ex, ey;
  if (FindShotOwnerEnemy(m_ownerId, &ex, &ey)) {
    m_anchorX = ex;
    m_anchorY = ey;
  }
  ShotDirection d = ShotDirectionOf(m_current.orbitAngle);
  m_x = ShotStep(m_anchorX, d.c, m_current.distance);
  m_y = ShotStep(m_anchorY, d.s, m_current.distance);
  if (IsKeepValue(c.laserAngle)) {
    m_current.laserAngle = m_angle;
  } else if (c.directionType == SHOT_DIRECTION_PLAYER) {
    m_current.laserAngle = PlusDouble(c.laserAngle, ComputeAngleToPlayer());
  }
  m_angle = m_current.laserAngle;
}

void CSTGLaser202::AddShot(int32_t frame, float distance, CSTGShotBase* child) {
  m_children.push_back({frame, distance, std::unique_ptr<CSTGShotBase>(child)});
}

void CSTGLaser202::Work() {
  if (!BeginTimedWork()) return;
  // Distance, orbit angle and laser angle can each be kept; the speeds are replaced by those of
  // the change.
  TakeDueChanges(m_changes, m_frameCounter, [this](Laser202Change& c) {
    if (IsKeepValue(c.laserAngle)) c.laserAngle = m_current.laserAngle;
    if (IsKeepValue(c.distance)) c.distance = m_current.distance;
    if (IsKeepValue(c.orbitAngle)) c.orbitAngle = m_current.orbitAngle;
    m_current = c;
    // The speed field carries the length speed.
    m_speed = c.lengthSpeed;
  });
  m_current.distance += m_current.distanceSpeed;
  // Stops the base at the anchor instead of letting it pass through to the other side: 2 with a
  // speed of -3 becomes 0, and a later outward speed starts from there.
  if (m_current.distance < 0.0f) m_current.distance = 0.0f;
  float placed_at = m_current.orbitAngle;
  m_current.orbitAngle = ShotWrapAngleOnce(m_current.orbitAngle + m_current.orbitAngularVelocity);
  // An owner that is gone leaves the laser turning around its last position.
  float ex, ey;
  if (FindShotOwnerEnemy(m_ownerId, &ex, &ey)) {
    m_anchorX = ex;
    m_anchorY = ey;
  }
  m_length += m_speed;
  // Kept: placed by the angle before this frame's turn, one step behind it.
  ShotDirection d = ShotDirectionOf(placed_at);
  m_x = ShotStep(m_anchorX, d.c, m_current.distance);
  m_y = ShotStep(m_anchorY, d.s, m_current.distance);
  m_current.laserAngle = ShotWrapAngleOnce(m_current.laserAngle + m_current.laserAngularVelocity);
  m_angle = m_current.laserAngle;
  EndTimedWork(&m_children, true);
}

void CSTGLaser202::Render() { DrawTimed(); }

// ---- 211 ----

CSTGLaser211::CSTGLaser211(float x, float y, float speed, float angle, float length,
                           int32_t width, int32_t graphic, int32_t delay) {
  m_x = x;
  m_y = y;
  // The tail starts on the head, so the laser begins with no length and grows out of its starting
  // point.
  m_tailX = x;
  m_tailY = y;
  m_speed = speed;
  m_angle = angle;
  m_length = length;
  m_width = static_cast<float>(width);
  m_delay = delay;
  m_life = kShotLifeBullet;
  m_ownerKind = kOwnerEnemy;
  m_source = 0;
  SetGraphicFromType(graphic);
  // Aims once, at creation; the given angle is then an offset from the direction to the player.
  if (CurrentDirectionType() == SHOT_DIRECTION_PLAYER) {
    m_angle = PlusDouble(m_angle, ComputeAngleToPlayer());
  }
}

int32_t CSTGLaser211::CheckDelete() {
  // A negative result means no fade is under way, and the check goes on to the play area.
  if (const int32_t faded = CheckSpentFade(0); faded >= 0) return faded;
  // Testing the tail keeps the laser alive while its head is already outside, until the whole of
  // it has left.
  if (g_pSTGTaskShot != nullptr && g_pSTGTaskShot->IsOutsidePlayArea(m_tailX, m_tailY)) {
    DeleteSelf();
    return 1;
  }
  return 0;
}

void CSTGLaser211::Work() {
  if (CheckDelete() != 0) return;
  // During the delay nothing moves or hits, and the frame counter stands still too, so animation
  // and graze timing start with the flight.
  if (m_delay > 0) {
    m_delay -= 1;
    return;
  }
  // The distance is measured before the move, so the final length can exceed m_length by up to one
  // step. With speed 4 and length 10 the laser reaches 4, 8 and 12; the fourth frame finds 12
  // above 10 and moves both ends, and it stays at 12.
  double dx = static_cast<double>(m_x) - m_tailX;
  double dy = static_cast<double>(m_y) - m_tailY;
  double d = std::sqrt(dx * dx + dy * dy);
  const ShotDirection& dir = Direction();
  float step_x = static_cast<float>(dir.c * static_cast<double>(m_speed));
  float step_y = static_cast<float>(dir.s * static_cast<double>(m_speed));
  m_x += step_x;
  m_y += step_y;
  // It grows at the head until it is longer than its length; then both ends move.
  if (d > static_cast<double>(m_length)) {
    m_tailX += step_x;
    m_tailY += step_y;
  }
  StepAnimation();
  if (m_frameCounter % 20 == 0) m_grazeFlag = 1;
  // There is no widening to wait for, so it hurts from its first moving frame until it fades.
  if (m_fading == 0) {
    AddAttackSegment(m_tailX, m_tailY, m_x, m_y, m_width * 0.5f, CSTGTaskHit::kSideEnemy, 1.0, 0);
  }
  m_frameCounter = ShotWrapAdd(m_frameCounter, 1);
}

void CSTGLaser211::Render() {
  if (g_pSTGTaskShot == nullptr) return;
  if (m_delay > 0) {
    DrawDelayCloud(m_x, m_y, m_delay);
    return;
  }
  // Draws the present distance from tail to head, not m_length, so the strip is seen growing and
  // matches the segment that hits.
  double dx = static_cast<double>(m_x) - m_tailX;
  double dy = static_cast<double>(m_y) - m_tailY;
  float length = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  DrawStrip(EnemyBatch(), m_tailX, m_tailY, length, 1.0f, ScaledColor(m_drawAlpha));
}
