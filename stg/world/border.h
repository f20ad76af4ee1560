// The player's supernatural border: an effect under EFFECT_ID_BORDER that follows the player,
// collects every item while it is up and shrinks away over its frames; broken (by a hit or a
// spell card) it grows a ring for 61 more frames that wears down enemy bullets inside it.
#pragma once

#include <cstdint>

#include "stg/world/stg_effect_base.h"

class CSTGSuperNaturalBorder : public CSTGEffectBase {
 public:
  // Frames after a break.
  static constexpr int32_t kBrokenFrames = 60;
  static constexpr int kStartSE = 15;
  static constexpr int kBreakSE = 16;

  // At the player's position; plays its sound.
  explicit CSTGSuperNaturalBorder(int32_t frames);
  void Work() override;
  void Render() override;
  void Break();
  // 0 once broken, else the frames left.
  int32_t GetRemainingTime() const { return m_broken != 0 ? 0 : m_framesLeft; }

  int32_t m_framesLeft;
  float m_inverseFrames;
  float m_brightness = 255.0f;
  int32_t m_broken = 0;
  float m_ringRadius = 0.0f;
  float m_scale = 1.0f;
  float m_rotation = 0.0f;
};

// The live border, or null.
CSTGSuperNaturalBorder* FindBorder();
