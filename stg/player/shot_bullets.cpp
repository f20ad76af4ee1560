#include "stg/player/shot_bullets.h"

#include <cmath>

#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"

namespace {

int32_t CurrentDirectionType() {
  return g_pSTGTaskShot != nullptr ? g_pSTGTaskShot->m_directionType : SHOT_DIRECTION_ABSOLUTE;
}

void CurrentColorFactors(float* r, float* g, float* b) {
  *r = *g = *b = 1.0f;
  if (g_pSTGTaskShot == nullptr) return;
  *r = g_pSTGTaskShot->m_colorR;
  *g = g_pSTGTaskShot->m_colorG;
  *b = g_pSTGTaskShot->m_colorB;
}

float PlusDouble(float a, double b) { return static_cast<float>(static_cast<double>(a) + b); }

// atan2 in degrees by the velocity forms' factor.
float VelocityAngle(double vy, double vx) {
  return static_cast<float>(std::atan2(vy, vx) * static_cast<double>(kShotRadToDeg));
}

// The angle of a change as its direction type reads it. `current` is the bullet's own angle:
// a child released from a parent turns relative to the angle it was given.
float DirectedAngle(const CSTGObjectBase& shot, float angle, int32_t direction_type,
                    float current) {
  if (direction_type == SHOT_DIRECTION_PLAYER) return PlusDouble(angle, shot.ComputeAngleToPlayer());
  if (direction_type == SHOT_DIRECTION_SEQUENCE) return angle + current;
  return angle;
}

// Both scheduled bullets take their changes alike (their records differ beyond these fields).
// A frame-0 change shows at once, before the bullet is fired; its first Work applies it again
// by the general rule. A keep marker keeps here too (a fresh bullet keeps 0).
template <typename Change>
void ShowAtOnce(CSTGObjShot& shot, const Change& change, Change* current) {
  *current = change;
  if (IsKeepValue(change.speed)) {
    current->speed = shot.m_speed;
  } else {
    shot.m_speed = change.speed;
  }
  if (IsKeepValue(change.angle)) {
    current->angle = shot.m_angle;
  } else {
    shot.m_angle = change.directionType == SHOT_DIRECTION_PLAYER
                       ? PlusDouble(change.angle, shot.ComputeAngleToPlayer())
                       : change.angle;
  }
  shot.m_factorR = change.colorR;
  shot.m_factorG = change.colorG;
  shot.m_factorB = change.colorB;
  shot.SetGraphicFromType(change.graphic == kShotKeepGraphic ? shot.m_graphicId : change.graphic);
}

// Every change of this frame, in schedule order, leaves the list and becomes the current
// record, its kept values filled in and its angle read by its direction type; `taken` runs
// after each.
template <typename Change, typename Taken>
void TakeChangesOfFrame(CSTGObjShot& shot, std::vector<Change>* changes, Change* current,
                        Taken taken) {
  TakeDueChanges(*changes, shot.m_frameCounter, [&](Change& c) {
    // Kept: a kept speed is the stored one, which acceleration may have moved past the limit.
    if (IsKeepValue(c.speed)) c.speed = current->speed;
    c.angle = IsKeepValue(c.angle) ? shot.m_angle
                                   : DirectedAngle(shot, c.angle, c.directionType, shot.m_angle);
    if (c.graphic == kShotKeepGraphic) c.graphic = shot.m_graphicId;
    shot.m_factorR = c.colorR;
    shot.m_factorG = c.colorG;
    shot.m_factorB = c.colorB;
    shot.SetGraphicFromType(c.graphic);
    *current = c;
    shot.m_angle = current->angle;
    taken();
  });
}

}  // namespace

void ReleaseShotChildren(std::vector<ShotChild>* children, int32_t frame, float x, float y,
                         float angle, int32_t owner_id) {
  for (size_t i = 0; i < children->size();) {
    ShotChild& c = (*children)[i];
    if (c.frame != frame) {
      ++i;
      continue;
    }
    CSTGShotBase* child = c.shot.release();
    children->erase(children->begin() + static_cast<std::ptrdiff_t>(i));
    child->m_x += x;
    child->m_y += y;
    child->m_angle = angle;
    if (g_pSTGTaskShot != nullptr) {
      g_pSTGTaskShot->RegisterShot(child, kOwnerEnemy, owner_id);
    } else {
      delete child;
    }
  }
}

// ---- the bullet object ----

CSTGObjShot::CSTGObjShot() {
  m_life = kShotLifeBullet;
  m_objectKind = OBJ_SHOT;
  SetGraphicFromType(kShotNoGraphic);
}

int32_t CSTGObjShot::CheckDelete() {
  // A player or spell bullet whose life is gone vanishes in this same check.
  if (const int32_t faded = CheckSpentFade(m_ownerKind == kOwnerEnemy ? 0 : kShotFadeFrames); faded >= 0) return faded;
  return CheckKillTimeAndClip();
}

bool CSTGObjShot::BeginWork() {
  if (CheckDelete() != 0) return false;
  if (m_delay > 0) {
    m_delay -= 1;
    return false;
  }
  return true;
}

void CSTGObjShot::RegisterByOwner() {
  if (m_collisionToPlayer != 1) return;
  switch (m_ownerKind) {
    case kOwnerEnemy:
      RegisterHitCircles(m_x, m_y, m_graphicRect, m_angle, kOwnerEnemy, GetObjectId());
      break;
    case kOwnerPlayer:
      RegisterDamageCircles(m_x, m_y, m_graphicRect, m_angle, m_damage, GetObjectId());
      break;
    case kOwnerSpell:
      // A spell's bullet erases enemy bullets and hurts enemies like a bomb.
      if (g_pSTGTaskHit != nullptr && m_fading == 0) {
        float r = static_cast<float>(m_graphicRect.right - m_graphicRect.left) * 0.5f + 10.0f;
        g_pSTGTaskHit->AddBombCircle(m_x, m_y, r, CSTGTaskHit::kSideSpell, m_damage, 1,
                                     GetObjectId());
      }
      break;
    default:
      break;
  }
}

void CSTGObjShot::Work() {
  if (!BeginWork()) return;
  StepAnimation();
  Move();
  RegisterByOwner();
  // Kept: the bullet object never advances its frame counter.
}

// ---- 301, 311, 321 ----

void CSTGObjShot::Launch(float x, float y, float angle, int32_t graphic, int32_t delay,
                         int32_t life) {
  m_x = x;
  m_y = y;
  m_angle = angle;
  m_delay = delay;
  m_life = life;
  SetGraphicFromType(graphic);
  m_ownerKind = kOwnerEnemy;
  if (CurrentDirectionType() == SHOT_DIRECTION_PLAYER) {
    m_angle = PlusDouble(m_angle, ComputeAngleToPlayer());
  }
}

CSTGShot301::CSTGShot301(float x, float y, float speed, float angle, int32_t graphic,
                         int32_t delay, int32_t life) {
  m_speed = speed;
  Launch(x, y, angle, graphic, delay, life);
}

CSTGShot311::CSTGShot311(float x, float y, float speed, float angle, float acceleration,
                         float limit_speed, int32_t graphic, int32_t delay, int32_t life)
    : m_acceleration(acceleration), m_limitSpeed(limit_speed) {
  m_speed = speed;
  Launch(x, y, angle, graphic, delay, life);
}

void CSTGShot311::Work() {
  if (!BeginWork()) return;
  StepAnimation();
  m_speed = ShotClampToLimit(m_speed + m_acceleration, m_acceleration, m_limitSpeed);
  Move();
  RegisterHitCircles(m_x, m_y, m_graphicRect, m_angle, m_ownerKind, GetObjectId());
  m_frameCounter = ShotWrapAdd(m_frameCounter, 1);
}

CSTGShot321::CSTGShot321(float x, float y, float vx, float vy, float ax, float ay,
                         float limit_x, float limit_y, int32_t graphic, int32_t delay,
                         int32_t life)
    : m_vx(vx), m_vy(vy), m_ax(ax), m_ay(ay), m_limitX(limit_x), m_limitY(limit_y) {
  // The angle only turns the delay cloud: Work sets it from the velocity.
  Launch(x, y, 0.0f, graphic, delay, life);
}

void CSTGShot321::Work() {
  if (!BeginWork()) return;
  m_vx = ShotClampToLimit(m_vx + m_ax, m_ax, m_limitX);
  m_vy = ShotClampToLimit(m_vy + m_ay, m_ay, m_limitY);
  m_x += m_vx;
  m_y += m_vy;
  m_angle = VelocityAngle(m_vy, m_vx);
  StepAnimation();
  RegisterHitCircles(m_x, m_y, m_graphicRect, m_angle, m_ownerKind, GetObjectId());
  m_frameCounter = ShotWrapAdd(m_frameCounter, 1);
}

// ---- 401 ----

CSTGShot401::CSTGShot401(float x, float y, int32_t delay, int32_t life) {
  m_x = x;
  m_y = y;
  m_delay = delay;
  m_life = life;
  SetGraphicFromType(kShotBuiltInFirst);
}

void CSTGShot401::Append(const Shot401Change& change) {
  m_changes.push_back(change);
  if (change.frame == 0) ShowAtOnce(*this, change, &m_current);
}

void CSTGShot401::SetShotDataA(int32_t frame, float speed, float angle, float angular_velocity,
                               float acceleration, float limit_speed, int32_t graphic) {
  Shot401Change c;
  c.frame = frame;
  c.speed = speed;
  c.angle = angle;
  c.angularVelocity = angular_velocity;
  c.acceleration = acceleration;
  c.limitSpeed = limit_speed;
  c.graphic = graphic;
  c.directionType = CurrentDirectionType();
  CurrentColorFactors(&c.colorR, &c.colorG, &c.colorB);
  c.velocityForm = 0;
  Append(c);
}

void CSTGShot401::SetShotDataA_XY(int32_t frame, float vx, float vy, float ax, float ay,
                                  float limit_x, float limit_y, int32_t graphic) {
  Shot401Change c;
  c.frame = frame;
  c.speed = static_cast<float>(std::sqrt(static_cast<double>(vx) * vx + static_cast<double>(vy) * vy));
  c.angle = VelocityAngle(vy, vx);
  c.accelerationX = ax;
  c.accelerationY = ay;
  c.limitX = limit_x;
  c.limitY = limit_y;
  c.graphic = graphic;
  c.directionType = CurrentDirectionType();
  CurrentColorFactors(&c.colorR, &c.colorG, &c.colorB);
  c.velocityForm = 1;
  Append(c);
}

void CSTGShot401::AddShot(int32_t frame, CSTGShotBase* child) {
  m_children.push_back({frame, std::unique_ptr<CSTGShotBase>(child)});
}

void CSTGShot401::Work() {
  if (!BeginWork()) return;
  TakeChangesOfFrame(*this, &m_changes, &m_current, [] {});
  m_current.angle = m_angle;
  if (m_current.velocityForm == 0) {
    m_current.speed += m_current.acceleration;
    m_current.angle = ShotWrapAngleOnce(m_current.angle + m_current.angularVelocity);
    m_current.speed =
        ShotClampToLimit(m_current.speed, m_current.acceleration, m_current.limitSpeed);
  } else {
    ShotDirection d = ShotDirectionOf(m_current.angle);
    float vx = ShotStep(m_current.accelerationX, d.c, m_current.speed);
    float vy = ShotStep(m_current.accelerationY, d.s, m_current.speed);
    vx = ShotClampToLimit(vx, m_current.accelerationX, m_current.limitX);
    vy = ShotClampToLimit(vy, m_current.accelerationY, m_current.limitY);
    m_current.speed = static_cast<float>(
        std::sqrt(static_cast<double>(vx) * vx + static_cast<double>(vy) * vy));
    // Kept: the velocity form's angle is not brought into a range.
    m_current.angle = VelocityAngle(vy, vx);
  }
  m_speed = m_current.speed;
  m_angle = m_current.angle;
  Move();
  StepAnimation();
  RegisterHitCircles(m_x, m_y, m_graphicRect, m_angle, m_ownerKind, GetObjectId());
  // A fading bullet keeps its children and deletes them with itself.
  if (m_fading == 0 && !m_children.empty()) {
    ReleaseShotChildren(&m_children, m_frameCounter, m_x, m_y, m_angle, m_ownerId);
  }
  m_frameCounter = ShotWrapAdd(m_frameCounter, 1);
}

// ---- 402 ----

CSTGShot402::CSTGShot402(float x, float y, int32_t delay, int32_t life) {
  m_x = x;
  m_y = y;
  m_delay = delay;
  m_life = life;
  SetGraphicFromType(kShotBuiltInFirst);
}

void CSTGShot402::SetShotDataB(int32_t frame, float speed, float angle, float target_angle,
                               float turn_rate, float acceleration, float limit_speed,
                               int32_t graphic) {
  Shot402Change c;
  c.frame = frame;
  c.speed = speed;
  c.angle = angle;
  c.targetAngle = target_angle;
  c.turnRate = turn_rate;
  c.acceleration = acceleration;
  c.limitSpeed = limit_speed;
  c.graphic = graphic;
  c.directionType = CurrentDirectionType();
  CurrentColorFactors(&c.colorR, &c.colorG, &c.colorB);
  m_changes.push_back(c);
  if (frame == 0) ShowAtOnce(*this, c, &m_current);
  // Whatever the frame: a current record aiming at the player gets the angle to the player.
  if (m_current.angle == kShotAimAtPlayer) {
    m_current.angle = static_cast<float>(ComputeAngleToPlayer());
  }
  if (m_current.targetAngle == kShotAimAtPlayer) {
    m_current.targetAngle = static_cast<float>(ComputeAngleToPlayer());
  }
}

void CSTGShot402::AddShot(int32_t frame, CSTGShotBase* child) {
  m_children.push_back({frame, std::unique_ptr<CSTGShotBase>(child)});
}

void CSTGShot402::Work() {
  if (!BeginWork()) return;
  TakeChangesOfFrame(*this, &m_changes, &m_current, [this] {
    if (m_current.targetAngle == kShotAimAtPlayer) {
      m_current.targetAngle = static_cast<float>(ComputeAngleToPlayer());
    }
  });
  // Kept: a fixed turn rate overshoots the target and swings around it.
  int32_t d = RealToInt(static_cast<double>(m_current.targetAngle) - m_current.angle);
  if ((d > 0 && d <= 180) || d <= -180) {
    m_current.angle += m_current.turnRate;
  } else if (d > 180 || (d > -180 && d < 0)) {
    m_current.angle -= m_current.turnRate;
  }
  m_current.angle = ShotWrapAngleOnce(m_current.angle);
  m_angle = m_current.angle;
  // The bullet moves at the speed from before this frame's acceleration; only the shown speed
  // is held at the limit.
  m_speed = m_current.speed;
  m_current.speed += m_current.acceleration;
  if ((m_current.acceleration < 0.0f && m_current.speed < m_current.limitSpeed) ||
      (m_current.acceleration > 0.0f && m_current.speed > m_current.limitSpeed)) {
    m_speed = m_current.limitSpeed;
  }
  Move();
  StepAnimation();
  RegisterHitCircles(m_x, m_y, m_graphicRect, m_angle, m_ownerKind, GetObjectId());
  if (m_fading == 0 && !m_children.empty()) {
    ReleaseShotChildren(&m_children, m_frameCounter, m_x, m_y, m_angle, m_ownerId);
  }
  m_frameCounter = ShotWrapAdd(m_frameCounter, 1);
}
