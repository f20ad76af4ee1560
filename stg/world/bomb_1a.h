// The first character's first shot type's bombs: spheres of light sent out from the player
// (homing ones for the slow key, a returning fan for the normal key) that burst into explosions
// at the end of their time or, for the homing ones, when they touch an enemy.
#pragma once

#include <cstdint>

#include "stg/world/bomb_base.h"

// Seven homing spheres, one every 20 frames, that follow the player's position while it lives.
class CSTGBomb1A1 : public CSTGBuiltInBomb {
 public:
  static constexpr const char* kTexture = "img\\Bomb1A.png";
  CSTGBomb1A1(float x, float y);
  void Work() override;
};

// Eight spheres in a fan that stop, come back and burst.
class CSTGBomb1A2 : public CSTGBuiltInBomb {
 public:
  CSTGBomb1A2(float x, float y);
  void Work() override;
};

// What both spheres share: a random colour, a pulse, a move along the direction, and the burst.
class CSTGBomb1A_Sphere : public CSTGEffectBase {
 public:
  // Moves along the direction at the speed and takes the pulse's step.
  void Step();
  // An explosion at the sphere, its sound, and the sphere's end.
  void Explode();
  void Render() override;

  int32_t m_red = 0, m_green = 0, m_blue = 0;
  float m_pulse = 0.0f;
  float m_pulseStep = 0.02f;
  float m_brightness = 1.0f;

 protected:
  // Draws the colour after the caller has drawn the direction (kept: that order of draws).
  CSTGBomb1A_Sphere(float x, float y, float direction, float speed);
};

class CSTGBomb1A1_Sphere1 : public CSTGBomb1A_Sphere {
 public:
  // Speed limit and the turn rate from frame 60 on.
  static constexpr float kMaxSpeed = 10.0f;
  static constexpr float kLateTurnRate = 10.0f;

  CSTGBomb1A1_Sphere1(float x, float y, float direction, int32_t explosion_time);
  void Work() override;
  // Its bomb area touched an enemy: it bursts there.
  void Hit() override;

  float m_target = 0.0f;
  float m_turnRate = 2.5f;
  int32_t m_explosionTime;
};

class CSTGBomb1A2_Sphere1 : public CSTGBomb1A_Sphere {
 public:
  // The frame it turns back at and the frame it bursts at.
  static constexpr int32_t kTurnFrame = 45;
  static constexpr int32_t kBurstFrame = 90;

  CSTGBomb1A2_Sphere1(float x, float y, float direction);
  void Work() override;
};

// A burst of both spheres: a random-coloured flash that grows and fades for 60 frames.
class CSTGBomb1A_Explosion : public CSTGEffectBase {
 public:
  CSTGBomb1A_Explosion(float x, float y);
  void Work() override;
  void Render() override;

  int32_t m_red = 0, m_green = 0, m_blue = 0;
  // Drawn, never used (kept: they take two draws of the generator).
  float m_angles[2] = {0.0f, 0.0f};
  float m_scale = 0.0f;
  float m_brightness = 1.0f;

 protected:
  // Draws nothing: the caller draws what it needs in its own order.
  CSTGBomb1A_Explosion(float x, float y, float radius, double damage);

  // The burst's area while it lasts.
  float m_radius;
  double m_damage;
};
