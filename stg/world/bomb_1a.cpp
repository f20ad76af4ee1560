/*
 * Runs the two sphere bombs: a controller counts frames, creates spheres at set moments, collects
 * items once the cut-in frames are past and deletes itself at the end. Each sphere steers itself,
 * takes the shared Step, adds a damage circle for the frame and finally calls Explode, which puts
 * a burst in its place. The burst needs nothing more from its sphere or the bomb and runs for its
 * own 60 frames. The spheres draw with the texture the bomb loads, so a controller has to outlast
 * its spheres.
 */
#include "stg/world/bomb_1a.h"

#include <algorithm>
#include <cmath>

#include "base/real_to_int.h"
#include "directx/texture_data.h"
#include "stg/player/player_base.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/effect_draw.h"
#include "stg/world/stg_object_base.h"
#include "stg/world/stg_task_effect.h"

using namespace effect_draw;

namespace {

constexpr uint32_t kNoSpecular = 0xFFFFFFFFu;
// The sphere's sound and the burst's.
constexpr int kSphereSE = 3;
constexpr int kBurstSE = 9;
constexpr float kSphereRadius = 25.0f;
constexpr int32_t kCell[4] = {1, 1, 255, 255};
constexpr int32_t kFlashCell[4] = {1, 1, 63, 63};
// Radians to degrees towards the player when no enemy is there: the collision resolver's factor,
// the one the enemy angle beside it comes in.
constexpr double kRadiansToDegrees = 57.295776;

// Into [0, 360).
float Normalised(double a) {
  double r = std::fmod(a, 360.0);
  if (r < 0.0) r += 360.0;
  // A tiny negative remainder plus 360 rounds to 360 itself, which this turns into 0; -90 simply
  // becomes 270.
  if (r >= 360.0) r -= 360.0;
  return static_cast<float>(r);
}

}  // namespace

// --- the controllers ---

CSTGBomb1A1::CSTGBomb1A1(float x, float y) : CSTGBuiltInBomb(kTexture, 360) {
  m_x = x;
  m_y = y;
}

void CSTGBomb1A1::Work() {
  const int32_t c = m_frameCounter;
  if (c >= 60 && c < 200 && c % 20 == 0) {
    FollowPlayer();
    const float direction = static_cast<float>(bomb_part::Random(0.0, 360.0));
    // The fuse shrinks as the bomb goes on, from 299 frames for the sphere of frame 60 to 179 for
    // that of frame 180, so spheres that hit nothing burst together shortly before the bomb ends.
    bomb_part::Add(new CSTGBomb1A1_Sphere1(m_x, m_y, direction, 359 - c));
    bomb_part::PlaySE(kSphereSE);
  }
  if (c > 360) {
    DeleteSelf();
    return;
  }
  if (c > kCutInFrames) bomb_part::CollectItems();
  ++m_frameCounter;
}

CSTGBomb1A2::CSTGBomb1A2(float x, float y) : CSTGBuiltInBomb(CSTGBomb1A1::kTexture, 180) {
  m_x = x;
  m_y = y;
}

void CSTGBomb1A2::Work() {
  const int32_t c = m_frameCounter;
  if (c > 47 && c < 88 && c % 5 == 0) {
    FollowPlayer();
    // Integer division numbers the shots: frame 50 gives 0 and 270 degrees, 55 gives 1 and 225, 80
    // gives 6 and 0; frame 85 gives -45, which wraps to 315.
    int32_t direction = 270 - (c - 48) / 5 * 45;
    if (direction < 0) direction += 360;
    bomb_part::Add(new CSTGBomb1A2_Sphere1(m_x, m_y, static_cast<float>(direction)));
    bomb_part::PlaySE(kSphereSE);
  }
  if (c >= 181) {
    DeleteSelf();
    return;
  }
  if (c > kCutInFrames) bomb_part::CollectItems();
  ++m_frameCounter;
}

// --- the spheres ---

CSTGBomb1A_Sphere::CSTGBomb1A_Sphere(float x, float y, float direction, float speed) {
  m_x = x;
  m_y = y;
  m_angle = direction;
  m_speed = speed;
  m_size = 0.5f;
  m_red = bomb_part::RandomComponent();
  m_green = bomb_part::RandomComponent();
  m_blue = bomb_part::RandomComponent();
}

void CSTGBomb1A_Sphere::Step() {
  const double a = m_angle * kDegreesToRadians;
  m_x += static_cast<float>(std::cos(a) * m_speed);
  m_y += static_cast<float>(std::sin(a) * m_speed);
  m_pulse += m_pulseStep;
  // The pulse climbs from 0 in steps of 0.02 until it passes 0.75, then swings between roughly
  // 0.68 and 0.76. Render uses it as the sprite's scale, so a sphere swells up from nothing.
  if (m_pulse > 0.75f) m_pulseStep = -0.02f;
  if (m_pulse < 0.7f) m_pulseStep = 0.02f;
}

void CSTGBomb1A_Sphere::Explode() {
  bomb_part::Add(new CSTGBomb1A_Explosion(m_x, m_y));
  bomb_part::PlaySE(kBurstSE);
  bomb_part::DeleteSelf(*this);
}

void CSTGBomb1A_Sphere::Render() {
  CTextureData* t = Texture(CSTGBomb1A1::kTexture);
  if (t == nullptr) return;
  Blend(kAdd);
  Filter(kLinear);
  t->DrawSprite(kCell[0], kCell[1], kCell[2], kCell[3], m_x, m_y, 0.5f, m_pulse, m_pulse, 0.0f, 0.0f, 0.0f,
                Weighted(Argb(255, m_red, m_green, m_blue), m_brightness), kNoSpecular);
}

CSTGBomb1A1_Sphere1::CSTGBomb1A1_Sphere1(float x, float y, float direction, int32_t explosion_time)
    : CSTGBomb1A_Sphere(x, y, direction, 5.0f), m_target(direction), m_explosionTime(explosion_time) {}

void CSTGBomb1A1_Sphere1::Work() {
  const int32_t c = m_frameCounter;
  if (c > 0) {
    double target = g_pSTGTaskHit != nullptr ? g_pSTGTaskHit->GetAngleToEnemy(m_x, m_y)
                                             : CSTGTaskHit::kNoEnemyAngle;
    if (target >= 65536.0) {
      // No enemy: back towards the player; without one it keeps its course.
      const CSTGPlayerBase* p = FindPlayer();
      target = p != nullptr ? std::atan2(static_cast<double>(p->m_y - m_y), static_cast<double>(p->m_x - m_x)) *
                                  kRadiansToDegrees
                            : m_angle;
    }
    m_target = Normalised(target);
  } else {
    m_target = m_angle;
  }
  // Kept: the difference is truncated, so a target less than a degree off turns nothing.
  const int32_t d = RealToInt(m_target - m_angle);
  // Turns the short way round. From 350 to a target of 10 the difference is -340, so the angle
  // grows through 360; from 10 to 350 it is 340, so the angle shrinks through 0.
  if ((d > 0 && d <= 180) || d < -179) {
    m_angle += m_turnRate;
  } else if (d > 180 || (d >= -179 && d < 0)) {
    m_angle -= m_turnRate;
  }
  m_angle = Normalised(m_angle);
  m_speed = std::min(m_speed + 0.1f, kMaxSpeed);
  Step();
  // Set after this frame's turn, so the faster rate first acts in frame 61.
  if (c == 60) m_turnRate = kLateTurnRate;
  if (c != m_explosionTime) {
    bomb_part::AddCircle(*this, m_x, m_y, kSphereRadius, 1.0);
    ++m_frameCounter;
  } else {
    Explode();
  }
}

void CSTGBomb1A1_Sphere1::Hit() { Explode(); }

CSTGBomb1A2_Sphere1::CSTGBomb1A2_Sphere1(float x, float y, float direction)
    : CSTGBomb1A_Sphere(x, y, direction, 15.0f) {}

void CSTGBomb1A2_Sphere1::Work() {
  const int32_t c = m_frameCounter;
  // 45 frames to a stop, back the way it came, 45 frames to full speed again.
  if (c < kTurnFrame) m_speed -= 0.33333334f;
  if (c == kTurnFrame) m_angle += 180.0f;
  // The way back is shorter: the speed falls from 15 to 0 over about 330 pixels but climbs only to
  // 10 over about 230, so the sphere bursts about 100 pixels out from where it started.
  if (c > kTurnFrame) m_speed += 0.22222222f;
  Step();
  if (c != kBurstFrame) {
    bomb_part::AddCircle(*this, m_x, m_y, kSphereRadius, 3.0);
    ++m_frameCounter;
  } else {
    Explode();
  }
}

// --- the burst ---

CSTGBomb1A_Explosion::CSTGBomb1A_Explosion(float x, float y, float radius, double damage)
    : m_radius(radius), m_damage(damage) {
  m_x = x;
  m_y = y;
}

CSTGBomb1A_Explosion::CSTGBomb1A_Explosion(float x, float y) : CSTGBomb1A_Explosion(x, y, 128.0f, 4.0) {
  m_red = bomb_part::RandomComponent();
  m_green = bomb_part::RandomComponent();
  m_blue = bomb_part::RandomComponent();
  for (float& a : m_angles) a = static_cast<float>(bomb_part::Random(0.0, 360.0));
}

void CSTGBomb1A_Explosion::Work() {
  ++m_frameCounter;
  m_brightness = std::max(m_brightness - 0.016666668f, 0.0f);
  m_scale += 0.3f;
  // Sixty frames add a circle and the next one only deletes. At the sixtieth the scale is about 18
  // and the brightness about 0, while the radius and damage have not changed.
  if (m_frameCounter > 60) {
    bomb_part::DeleteSelf(*this);
    return;
  }
  bomb_part::AddCircle(*this, m_x, m_y, m_radius, m_damage);
}

void CSTGBomb1A_Explosion::Render() {
  CTextureData* t = Texture(CSTGTaskEffect::kEffectTexture);
  if (t == nullptr) return;
  Blend(kAdd);
  Filter(kLinear);
  t->DrawSprite(kFlashCell[0], kFlashCell[1], kFlashCell[2], kFlashCell[3], m_x, m_y, 0.5f, m_scale, m_scale,
                0.0f, 0.0f, 0.0f, Weighted(Argb(255, m_red, m_green, m_blue), m_brightness), kNoSpecular);
}
