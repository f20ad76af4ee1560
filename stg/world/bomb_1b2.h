// The first character's second shot type's bomb of the normal key: four glowing squares around
// the point of use and a rain of blasts over the whole play field.
#pragma once

#include <cstdint>

#include "stg/world/bomb_1a.h"
#include "stg/world/bomb_base.h"

class CSTGBomb1B2 : public CSTGBuiltInBomb {
 public:
  static constexpr const char* kTexture = "img\\Bomb1B2.png";
  // Distance of the squares from the point of use.
  static constexpr float kSquareDistance = 255.0f;

  CSTGBomb1B2(float x, float y);
  void Work() override;
};

// A square of light that stays where it was put, grows and fades; it ends once dark.
class CSTGBomb1B2_Square : public CSTGEffectBase {
 public:
  // Red and blue of the square's colour; its green is always 128.
  CSTGBomb1B2_Square(float x, float y, float direction, int32_t red, int32_t blue);
  void Work() override;
  void Render() override;

  int32_t m_red, m_green = 128, m_blue;
  float m_brightness = 1.0f;
  float m_scale = 2.0f;
};

// A blast at a random point of the field, rotated by its two random angles.
class CSTGBomb1B2_Explosion : public CSTGBomb1A_Explosion {
 public:
  CSTGBomb1B2_Explosion();
  void Render() override;
};
