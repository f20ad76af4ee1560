// The engine's own effects that enemies and the collision resolver start (explosions, the hit
// and graze sparks, the spell-card bonus display) and what they do to a boss's magic circle,
// each through one call here. The effects go to the effect manager (and are deleted at once
// when there is none). Tests watch the calls through a sink, which then takes them instead.
#pragma once

#include <cstdint>

// An enemy's death at (x, y).
void AddExplosion001(float x, float y);
// A growing, fading flash (a boss's defeat, the Explosion01 built-in).
void AddExplosion003(float x, float y, float fade_step, float growth, int32_t frames);
// A puff of a boss's death sequence.
void AddExplosion004(float x, float y, float fade_step, float growth, int32_t frames);
// A player shot's hit on an enemy, at the shot's circle.
void AddHitEffect(float x, float y);
// A graze, at the player's body circle.
void AddGrazeEffect(float x, float y);
// "Spell Card Bonus" with the bonus paid.
void AddSpellBonusEffect(int32_t bonus);
// The boss's magic circle (its effect id): taken away, or released at a capture.
void DeleteMagicCircle(int32_t effect_id);
void ReleaseMagicCircle(int32_t effect_id, int32_t x, int32_t y);

struct EnemyEffectCall {
  enum Kind {
    kExplosion001,
    kExplosion003,
    kExplosion004,
    kHit,
    kGraze,
    kSpellBonus,
    kDeleteMagicCircle,
    kReleaseMagicCircle,
  };
  Kind kind = kExplosion001;
  float x = 0, y = 0;
  float fadeStep = 0, growth = 0;
  int32_t frames = 0;  // the bonus of kSpellBonus, the effect id of the magic circle calls
};
// Tests put a sink in place of the effect classes; null restores them.
using EnemyEffectSink = void (*)(void* context, const EnemyEffectCall& call);
void SetEnemyEffectSink(EnemyEffectSink sink, void* context);
