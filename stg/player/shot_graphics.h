// Bullet graphics and their drawing: the 96 built-in graphics of "img\Shot.png", the user and
// player shot-data graphics, the delay cloud, spin and frame animation, the two colour rules
// and the choice among the shot manager's six batches. CSTGShotType01 is the base of every
// shot whose look a script chooses.
#pragma once

#include <cstdint>

#include "stg/player/shot_base.h"
#include "stg/player/shot_batch.h"

// Built-in graphic ids: -65535 + shape row x 8 + colour column.
constexpr int32_t kShotBuiltInFirst = -65535;
constexpr int32_t kShotBuiltInLast = -65440;
constexpr int32_t kShotBuiltInCount = 96;
// Shape row 03: always drawn additively.
constexpr int32_t kShotAdditiveFirst = -65519;
constexpr int32_t kShotAdditiveLast = -65512;
// The delay cloud's rectangle in "img\Shot.png" (also the lasers' source glow).
constexpr SourceRect kShotDelayCloudRect = {3, 224, 32, 253};

// The rectangle of built-in graphic k (0..95) in "img\Shot.png".
const SourceRect& BuiltInShotRect(int32_t k);

// The delay colour bases of a colour column (0..7): alpha, red, green, blue.
struct ShotDelayBase {
  int32_t alpha, red, green, blue;
};

class CSTGShotType01 : public CSTGShotBase {
 public:
  // Copies the shot manager's colour factors; to-item flag 1.
  CSTGShotType01();

  // A built-in graphic, none (-65536), or a user shot-data id (clamped to 1..255): the
  // rectangle, the entry, the delay colour, the spin of a spinning entry (one draw of the game
  // generator), the stored graphic id and the additive flag.
  void SetGraphicFromType(int32_t graphic_id);
  // The player shot-data entry of the id (clamped); the stored id and additive flag stay.
  void SetGraphicFromPlayerShotData(int32_t id);
  // Spin and frame animation of a shot-data graphic, once per active frame.
  void StepAnimation() {
    if (m_shotData != nullptr) StepDataAnimation();
  }

  // The bullet draw (the Render of the bullet objects): the delay cloud, or the bullet in the
  // batch its owner, graphic and fade choose.
  void DrawBullet();
  // The delay cloud at (x, y) for the given delay.
  void DrawDelayCloud(float x, float y, int32_t delay);
  // DrawGraphicDefault of both shot-script kinds: the delay cloud, or the bullet by its
  // graphic (any owner), a built-in alpha one in opaque white.
  void DrawScriptBullet();
  // Colours of this shot for a brightness f (the draw alpha unless a trail gives another).
  uint32_t AlphaColor(int32_t f) const {
    return ShotAlphaColor(f, m_alpha, m_factorR, m_factorG, m_factorB);
  }
  uint32_t AdditiveColor(int32_t f) const {
    return ShotAdditiveColor(f, m_alpha, m_factorR, m_factorG, m_factorB);
  }
  uint32_t ScaledColor(int32_t f) const {
    return ShotScaledColor(f, m_factorR, m_factorG, m_factorB);
  }
  // Whether the graphic comes from the user table or the player table.
  bool HasUserGraphic() const { return m_shotData != nullptr && !m_playerData; }
  bool HasPlayerGraphic() const { return m_shotData != nullptr && m_playerData; }

  // Never set for a shot whose graphic was never a built-in or shot-data one: 0.
  uint32_t m_delayColor = 0;

 private:
  void StepDataAnimation();

  // The entry came from the player table.
  bool m_playerData = false;
};
