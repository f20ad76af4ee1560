// The engine's own small effects: explosions, the graze and hit sparks, the spell-card bonus
// display and the two charge effects that converge on an enemy. Each is added to the effect
// manager with a fresh id by its caller and deletes itself when its time is over. All but the
// bonus display draw through the manager's layer batch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stg/world/effect_draw.h"
#include "stg/world/stg_effect_base.h"

class CSTGEnemyBase;

// An enemy's death: a growing double flash, drawn 17 times.
class CSTGExplosion001 : public CSTGEffectBase {
 public:
  CSTGExplosion001(float x, float y);
  void Work() override;
  void Render() override;
  bool DrawsInBatch() const override { return true; }

  float m_scale = 0.0f;
  float m_fade = 1.0f;
  float m_angles[3];
};

// A growing flash fading by its own step, drawn `frames` times.
class CSTGExplosion003 : public CSTGEffectBase {
 public:
  CSTGExplosion003(float x, float y, float fade_step, float growth, int32_t frames);
  void Work() override;
  void Render() override;
  bool DrawsInBatch() const override { return true; }

  float m_scale = 0.0f;
  float m_fadeAlpha = 255.0f;
  float m_fadeStep;
  float m_growth;
  int32_t m_frames;
};

// The same, turned by three random angles and coloured (white unless set).
class CSTGExplosion004 : public CSTGExplosion003 {
 public:
  CSTGExplosion004(float x, float y, float fade_step, float growth, int32_t frames);
  void Render() override;

  int32_t m_colour = -1;
  float m_angles[3];
};

// A spark flying off a graze (or, as CSTGHitEffect, off a shot's hit on an enemy).
class CSTGGrazes : public CSTGEffectBase {
 public:
  CSTGGrazes(float x, float y);
  void Work() override;
  void Render() override;
  bool DrawsInBatch() const override { return true; }

  float m_scale = 0.5f;
  float m_brightness = 0.5f;
  float m_direction;
  float m_sparkSpeed;

 protected:
  CSTGGrazes(float x, float y, double low_speed, double high_speed, float shrink,
             int32_t last_frame);
  float m_shrink = 0.025f;
  int32_t m_lastFrame = 20;
};

class CSTGHitEffect : public CSTGGrazes {
 public:
  CSTGHitEffect(float x, float y);
};

// "Spell Card Bonus！" and the bonus paid, for 121 frames: the title's text centred on the play
// field, the score's 32 pixels right of that centre and 40 lower.
class CSTGGetSpellBonus : public CSTGEffectBase {
 public:
  static constexpr const char* kTitleTexture = "GetSpellBonus";
  static constexpr const char* kScoreTexture = "GetSpellBonus_Score";

  explicit CSTGGetSpellBonus(int32_t bonus);
  ~CSTGGetSpellBonus() override;
  void Work() override;
  void Render() override;

  int32_t m_counter = 0;
  // The names its two texts took: the fixed ones, or free names beside them while an earlier
  // display still shows its own (each display draws and deletes only its own).
  std::string m_titleTexture;
  std::string m_scoreTexture;

 protected:
  // Leaving: its two texts go.
  void LeavePlay() override;
};

// Particles converging on an enemy for `frames` frames, then a flash. The enemy is followed by
// its id; once it is gone the effect stays where the enemy was last seen.
class CSTGEnemyConcentration01 : public CSTGEffectBase {
 public:
  CSTGEnemyConcentration01(const CSTGEnemyBase* enemy, int32_t frames, uint32_t colour);
  void Work() override;
  void Render() override;
  bool DrawsInBatch() const override { return true; }

  int32_t m_frames;
  uint32_t m_colour;
  std::vector<effect_draw::Particle> m_particles;

 protected:
  // The enemy's position, kept as last seen.
  void Follow();
  // False while the enemy task's work is disabled (the charge pauses with the enemies).
  static bool EnemiesWork();
  void AddFlash();
  void Stream(int32_t c);

  int32_t m_enemyId;
  const CSTGEnemyBase* m_enemy;
  float m_enemyX = 0.0f;
  float m_enemyY = 0.0f;
};

// The slower, spinning charge: a particle every third frame, the flash 30 frames after the end.
class CSTGEnemyConcentration02 : public CSTGEnemyConcentration01 {
 public:
  CSTGEnemyConcentration02(const CSTGEnemyBase* enemy, int32_t frames, uint32_t colour);
  void Work() override;
};
