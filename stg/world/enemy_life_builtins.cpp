// The enemy built-ins of life and death: life, timer, invincibility and damage rates, the
// spell-card score and its flags, the death sequence's settings, vanishing, the master, and the
// creation argument.
#include <cstdint>

#include "stg/host/builtin_table.h"
#include "stg/host/stg_play_state.h"
#include "stg/world/enemy_builtin_support.h"
#include "stg/world/magic_circle.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using namespace enemy_builtins;

// Seconds to frames.
constexpr int32_t kFramesPerSecond = 60;
// The death sequence's blur strength is given as 0 .. 244 and kept as a share of 255.
constexpr double kMaxBlurAlpha = 244.0;
// About 1/255, so the highest strength of 244 becomes about 0.957.
constexpr double kBlurAlphaScale = 0.003921569;
constexpr int32_t kMaxSlowType = 3;

// Turns a percentage into a factor and stops at 0, so a rate cannot turn damage into healing. 150
// gives 1.5 and -20 gives 0; there is no upper bound.
double Rate(const value& v) {
  const double rate = v.as_real() * 0.01;
  return rate < 0.0 ? 0.0 : rate;
}

// Life truncated and clamped (CSTGEnemyBase::SetLife).
value* SetLife(value* r, kw::script_machine* m, int, value* a) {
  // The second argument is true only when the play state exists and its boss steps are at the
  // first of a group.
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  e->SetLife(I(a[0]), g_pSTGSystem != nullptr && g_pSTGSystem->m_bossSteps.IsFirstOfGroup());
  return Void(r);
}
// Unlike SetLife this keeps the fraction, and a negative amount takes life away. The sum is then
// held between 0 and m_maxLife: 90 of 100 plus 25 gives 100, and 10 minus 25 gives 0. The maximum
// itself does not change.
value* AddLife(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    e->m_life += a[0].as_real();
    if (e->m_life < 0.0) e->m_life = 0.0;
    if (e->m_life > e->m_maxLife) e->m_life = e->m_maxLife;
  }
  return Void(r);
}
value* GetLife(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Real(r, m, e != nullptr ? e->m_life : 0.0);
}
// Sets the time left and the full time together, and passes the same number to the enemy's magic
// circle, so that all three agree. 30 seconds gives 1800 frames.
value* SetTimer(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    // The whole seconds times 60, wrapping as the 32-bit product does.
    const int32_t frames = static_cast<int32_t>(static_cast<uint32_t>(I(a[0])) *
                                                static_cast<uint32_t>(kFramesPerSecond));
    e->m_timer = frames;
    e->m_timerMax = frames;
    if (CMagicCircle* circle = FindMagicCircle(e->m_magicCircleId)) circle->SetTimer(frames);
  }
  return Void(r);
}
// The time is out only below 0: a timer standing at exactly 0 still counts as running.
value* IsTimeOut(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Boolean(r, m, e != nullptr && e->m_timer < 0);
}
value* SetInvincibility(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) e->m_invincibility = I(a[0]);
  return Void(r);
}
value* GetTimeOfInvincibility(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Real(r, m, e != nullptr ? e->m_invincibility : 0);
}
// Leaves the two master rates as they were; only SetDamageRateEx writes those.
value* SetDamageRate(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    e->m_shotDamageRate = Rate(a[0]);
    e->m_bombDamageRate = Rate(a[1]);
  }
  return Void(r);
}
// The first pair is for shots and bombs on this enemy, the second pair fills the master rates. All
// four are percentages and go through Rate.
value* SetDamageRateEx(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    e->m_shotDamageRate = Rate(a[0]);
    e->m_bombDamageRate = Rate(a[1]);
    e->m_masterShotRate = Rate(a[2]);
    e->m_masterBombRate = Rate(a[3]);
  }
  return Void(r);
}
value* GetHitCount(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Real(r, m, e != nullptr ? e->m_hitsThisFrame : 0);
}

// A positive score on the boss declares a spell card: the misses and bombs in it start from 0
// and its bonus can be won. On a child it is only its reward.
value* SetScore(value* r, kw::script_machine* m, int, value* a) {
  // The score is stored before the boss test, so a child or a score of 0 or less keeps its value
  // without starting a card. For a boss it is already in place when StartSpellCardShow receives
  // the enemy. The counts are restarted before the card begins.
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  e->m_score = I(a[0]);
  if (e->m_score > 0 && e->IsBoss() && g_pSTGSystem != nullptr) {
    g_pSTGSystem->RestartSpellCounts();
    g_pSTGSystem->BeginSpellCard();
    StartSpellCardShow(e);
  }
  return Void(r);
}
value* SetDurableSpellCard(value* r, kw::script_machine* m, int, value*) {
  if (CSTGEnemyScriptKW* e = Caller(m)) e->m_durableSpellCard = 1;
  return Void(r);
}
value* LastSpell(value* r, kw::script_machine* m, int, value*) {
  if (CSTGEnemyScriptKW* e = Caller(m)) e->m_lastSpell = 1;
  return Void(r);
}
// True only while m_gotBonus is exactly 1; any other value, or no calling enemy, gives false.
value* GotSpellCardBonus(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Boolean(r, m, e != nullptr && e->m_gotBonus == 1);
}
// Stores the settings for the death sequence and starts nothing by itself. The counter is at least
// 1, so 0 or negative frames become 1. A slow type above 3 becomes 3, and lower ones are kept as
// given.
value* SetEffectForZeroLife(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    e->m_zeroLifeEffect = 1;
    const int32_t frames = I(a[0]);
    e->m_zeroLifeCounter = frames > 0 ? frames : 1;
    double alpha = a[1].as_real();
    // The negated test also catches a NaN, which becomes 0. The bounds are applied before the
    // scaling, while the value is still on the script's scale: 122 is stored as about 0.478.
    if (!(alpha >= 0.0)) alpha = 0.0;
    if (alpha > kMaxBlurAlpha) alpha = kMaxBlurAlpha;
    e->m_blurAlpha = static_cast<float>(alpha * kBlurAlphaScale);
    const int32_t slow = I(a[2]);
    e->m_slowType = slow > kMaxSlowType ? kMaxSlowType : slow;
  }
  return Void(r);
}
// Only sets flags; no enemy is removed here. CreateEnemyFromScript and CreateEnemyFromFile list
// new enemies with the master, whoever creates them, so one pass over the master's list reaches
// them all without recursion. An id whose enemy is already gone finds nothing and is skipped.
value* VanishEnemy(value* r, kw::script_machine* m, int, value*) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  e->m_vanished = 1;
  if (g_pSTGTaskEnemy != nullptr) {
    for (int32_t id : e->m_childIds) {
      if (CSTGEnemyBase* child = g_pSTGTaskEnemy->GetEnemy(id)) child->m_masterVanished = 1;
    }
  }
  return Void(r);
}
value* BeVanished(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Boolean(r, m, e != nullptr && e->m_vanished == 1);
}
// Reads the flag that VanishEnemy sets on the children of the vanishing enemy, so a child can
// react without looking its master up.
value* BeParentVanished(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Boolean(r, m, e != nullptr && e->m_masterVanished == 1);
}
// An enemy is a master when its master id leads back to itself. A created child copies the id from
// its creator, so the lookup gives it another enemy and the answer is false.
value* IsMaster(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Boolean(r, m, e != nullptr && g_pSTGTaskEnemy != nullptr &&
                           g_pSTGTaskEnemy->GetEnemy(e->m_masterId) == e);
}
// Without a calling enemy the answer is a fixed 90.
value* GetAngleToPlayer(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  return Real(r, m, e != nullptr ? e->ComputeAngleToPlayer() : 90.0);
}
// The argument itself, shared.
value* GetArgument(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyScriptKW* e = Caller(m);
  *r = e != nullptr ? e->m_argument : value();
  return r;
}
// Gives the creation argument if it holds data and the script's own default otherwise, so a script
// can also run as an enemy made without an argument.
value* GetArgumentDefault(value* r, kw::script_machine* m, int, value* a) {
  const CSTGEnemyScriptKW* e = Caller(m);
  *r = e != nullptr && e->m_argument.has_data() ? e->m_argument : a[0];
  return r;
}

// The argument counts must match what the functions read, since these do not test the count
// themselves: SetDamageRate reads two values and SetDamageRateEx four.
const BuiltinBinding kRows[] = {
    {"SetLife", 1, K("en"), &SetLife},
    {"AddLife", 1, K("en"), &AddLife},
    {"GetLife", 0, K("en"), &GetLife},
    {"SetTimer", 1, K("en"), &SetTimer},
    {"IsTimeOut", 0, K("en"), &IsTimeOut},
    {"SetInvincibility", 1, K("en"), &SetInvincibility},
    {"GetTimeOfInvincibility", 0, K("en"), &GetTimeOfInvincibility},
    {"SetDamageRate", 2, K("en"), &SetDamageRate},
    {"SetDamageRateEx", 4, K("en"), &SetDamageRateEx},
    {"GetHitCount", 0, K("en"), &GetHitCount},
    {"SetScore", 1, K("en"), &SetScore},
    {"SetDurableSpellCard", 0, K("en"), &SetDurableSpellCard},
    {"LastSpell", 0, K("en"), &LastSpell},
    {"GotSpellCardBonus", 0, K("en"), &GotSpellCardBonus},
    {"SetEffectForZeroLife", 3, K("en"), &SetEffectForZeroLife},
    {"VanishEnemy", 0, K("en"), &VanishEnemy},
    {"BeVanished", 0, K("en"), &BeVanished},
    {"BeParentVanished", 0, K("en"), &BeParentVanished},
    {"IsMaster", 0, K("en"), &IsMaster},
    {"GetAngleToPlayer", 0, K("en"), &GetAngleToPlayer},
    {"GetArgument", 0, K("en"), &GetArgument},
    {"GetArgumentDefault", 1, K("en"), &GetArgumentDefault},
};

}  // namespace

// The extern lets other files refer to this list; without it a const would be visible only here.
extern const BuiltinBindingList kEnemyLifeBuiltins = QV_BINDING_LIST(kRows);
