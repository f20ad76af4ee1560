/*
 * Turns each request for an engine effect into one of two outcomes: a registered sink receives a
 * plain record of the call, or the real effect object is made and handed to the effect manager.
 * The sink is asked first each time, and when it takes the call no effect object is built and no
 * circle is touched. The sink and its context are shared by all the functions here and stay in
 * force until they are set again.
 */
#include "stg/world/enemy_effects.h"

#include "stg/world/effect_explosions.h"
#include "stg/world/magic_circle.h"
#include "stg/world/stg_task_effect.h"

namespace {

// Null means that the real effects are used. The context is handed back to the sink unchanged and
// is not owned here.
EnemyEffectSink g_sink = nullptr;
void* g_context = nullptr;

// True when the sink took the call.
bool Sink(const EnemyEffectCall& call) {
  if (g_sink == nullptr) return false;
  g_sink(g_context, call);
  return true;
}

// Fields that a kind has no use for stay 0, so a sink sees settled values in them.
EnemyEffectCall Call(EnemyEffectCall::Kind kind, float x, float y, float fade_step = 0,
                     float growth = 0, int32_t frames = 0) {
  EnemyEffectCall c;
  c.kind = kind;
  c.x = x;
  c.y = y;
  c.fadeStep = fade_step;
  c.growth = growth;
  c.frames = frames;
  return c;
}

}  // namespace

void SetEnemyEffectSink(EnemyEffectSink sink, void* context) {
  g_sink = sink;
  g_context = context;
}

void AddExplosion001(float x, float y) {
  if (!Sink(Call(EnemyEffectCall::kExplosion001, x, y))) {
    AddEffectToPlay(new CSTGExplosion001(x, y));
  }
}

void AddExplosion003(float x, float y, float fade_step, float growth, int32_t frames) {
  if (Sink(Call(EnemyEffectCall::kExplosion003, x, y, fade_step, growth, frames))) return;
  AddEffectToPlay(new CSTGExplosion003(x, y, fade_step, growth, frames));
}

void AddExplosion004(float x, float y, float fade_step, float growth, int32_t frames) {
  if (Sink(Call(EnemyEffectCall::kExplosion004, x, y, fade_step, growth, frames))) return;
  AddEffectToPlay(new CSTGExplosion004(x, y, fade_step, growth, frames));
}

void AddHitEffect(float x, float y) {
  if (!Sink(Call(EnemyEffectCall::kHit, x, y))) AddEffectToPlay(new CSTGHitEffect(x, y));
}

void AddGrazeEffect(float x, float y) {
  if (!Sink(Call(EnemyEffectCall::kGraze, x, y))) AddEffectToPlay(new CSTGGrazes(x, y));
}

// The bonus travels in the frames field, as this effect has no position or duration to record.
void AddSpellBonusEffect(int32_t bonus) {
  if (!Sink(Call(EnemyEffectCall::kSpellBonus, 0, 0, 0, 0, bonus))) {
    AddEffectToPlay(new CSTGGetSpellBonus(bonus));
  }
}

// An id of -1 means that there is no circle. It is filtered only on the real path, so a sink also
// sees calls with -1.
void DeleteMagicCircle(int32_t effect_id) {
  if (Sink(Call(EnemyEffectCall::kDeleteMagicCircle, 0, 0, 0, 0, effect_id))) return;
  if (g_pSTGTaskEffect != nullptr && effect_id != -1) g_pSTGTaskEffect->DeleteEffect(effect_id);
}

// The circle is looked up by id at the time of the call, and one that is already gone is passed
// over.
void ReleaseMagicCircle(int32_t effect_id, int32_t x, int32_t y) {
  if (Sink(Call(EnemyEffectCall::kReleaseMagicCircle, static_cast<float>(x), static_cast<float>(y),
                0, 0, effect_id))) {
    return;
  }
  if (CMagicCircle* circle = FindMagicCircle(effect_id)) {
    circle->Release(static_cast<float>(x), static_cast<float>(y));
  }
}
