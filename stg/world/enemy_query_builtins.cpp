// The shared built-ins that read the enemy manager: the main enemy's position, life, timer and
// spell-card state, the number of enemies, the enumeration snapshot and an enemy's information
// by id.
#include "stg/host/builtin_table.h"
#include "stg/host/play_field.h"
#include "stg/host/stg_play_state.h"
#include "stg/world/enemy_builtin_support.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using namespace enemy_builtins;

// What GetEnemyInfo asks for.
constexpr int32_t kEnemyX = 7;
// These selectors are compared after conversion to an integer, and GetEnemyInfo and
// GetEnemyInfoDefault must handle the same set.
constexpr int32_t kEnemyY = 8;
constexpr int32_t kEnemyLife = 9;
// GetEnemyY without any enemy.
constexpr double kNoEnemyY = 240.0;

// Null both before the manager exists and while it has no boss, so callers need a single test.
CSTGEnemyBase* MainEnemy() { return g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr; }

// The main enemy, else the first enemy of ids 0 .. 255.
CSTGEnemyBase* SomeEnemy() {
  if (g_pSTGTaskEnemy == nullptr) return nullptr;
  // The bound is inclusive. The scan starts at 0, the id a boss holds, so a boss wins over its
  // children; otherwise the lowest id in use answers.
  for (int32_t id = 0; id <= CSTGTaskEnemy::kLastObjectId; ++id) {
    if (CSTGEnemyBase* e = g_pSTGTaskEnemy->GetEnemy(id)) return e;
  }
  return nullptr;
}

// Without an enemy the answer is the middle of the play field: a left edge of 32 and a width of
// 384 would give (64 + 384) / 2 = 224.
value* GetEnemyX(value* r, kw::script_machine* m, int, value*) {
  if (const CSTGEnemyBase* e = SomeEnemy()) return Real(r, m, e->m_x);
  return Real(r, m, (2 * kPlayField.left + kPlayField.width) / 2);
}
value* GetEnemyY(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyBase* e = SomeEnemy();
  return Real(r, m, e != nullptr ? e->m_y : kNoEnemyY);
}
// Looks at the boss alone, unlike GetEnemyX and GetEnemyY, so a stage with just ordinary enemies
// reads as 0.
value* GetEnemyLife(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyBase* e = MainEnemy();
  return Real(r, m, e != nullptr ? e->m_life : 0.0);
}
value* GetTimer(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyBase* e = MainEnemy();
  // The timer is kept in frames, 60 to the second, and the division drops the fraction: 150 frames
  // read as 2.
  return Real(r, m, e != nullptr ? e->m_timer / 60 : 0);
}
value* GetEnemyNum(value* r, kw::script_machine* m, int, value*) {
  return Real(r, m, g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->CountEnemies() : 0);
}
// Must run before EnumEnemyEnd and EnumEnemyGetID, which read what BeginEnum prepared. The 0 it
// returns is the first index of a loop whose exclusive end is EnumEnemyEnd: a count of 3 means
// indices 0, 1 and 2.
value* EnumEnemyBegin(value* r, kw::script_machine* m, int, value*) {
  if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->BeginEnum();
  return Real(r, m, 0);
}
value* EnumEnemyEnd(value* r, kw::script_machine* m, int, value*) {
  return Real(r, m, g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetEnumCount() : 0);
}
value* EnumEnemyGetID(value* r, kw::script_machine* m, int, value* a) {
  // Without a manager the answer is -1, which lies outside the ids 0 to 255 and so cannot be taken
  // for an enemy.
  return Real(r, m, g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetEnumId(I(a[0])) : -1);
}
// An enemy's x, y or life; false (a boolean) for an id of no enemy, 0 without a manager.
value* GetEnemyInfo(value* r, kw::script_machine* m, int, value* a) {
  if (g_pSTGTaskEnemy == nullptr) return Real(r, m, 0);
  const CSTGEnemyBase* e = g_pSTGTaskEnemy->GetEnemy(I(a[0]));
  if (e == nullptr) return Boolean(r, m, false);
  switch (I(a[1])) {
    case kEnemyX: return Real(r, m, e->m_x);
    case kEnemyY: return Real(r, m, e->m_y);
    case kEnemyLife: return Real(r, m, e->m_life);
    // An unknown selector gives the number 0, not the boolean that stands for a missing enemy.
    default: return Real(r, m, 0);
  }
}
// A missing manager, a missing enemy and an unknown selector all end in the caller's third
// argument, which is handed back as given and not converted to a number.
value* GetEnemyInfoDefault(value* r, kw::script_machine* m, int, value* a) {
  const CSTGEnemyBase* e = g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetEnemy(I(a[0])) : nullptr;
  if (e != nullptr) {
    switch (I(a[1])) {
      case kEnemyX: return Real(r, m, e->m_x);
      case kEnemyY: return Real(r, m, e->m_y);
      case kEnemyLife: return Real(r, m, e->m_life);
      default: break;
    }
  }
  *r = a[2];
  return r;
}
value* GetSpellCardBonusScore(value* r, kw::script_machine* m, int, value*) {
  CSTGEnemyBase* e = MainEnemy();
  // The call is virtual: a KW enemy returns the amount its last frame stored, while
  // CSTGEnemyScript works it out at the moment of the call.
  return Real(r, m, e != nullptr ? e->GetSpellCardBonus() : 0);
}
value* IsBossExisting(value* r, kw::script_machine* m, int, value*) {
  return Boolean(r, m, MainEnemy() != nullptr);
}
value* OnEnemySpell(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyBase* e = MainEnemy();
  // A spell card is recognised by its score, so the answer is true for any value but 0.
  return Boolean(r, m, e != nullptr && e->m_score != 0);
}
value* OnEnemyLastSpell(value* r, kw::script_machine* m, int, value*) {
  const CSTGEnemyBase* e = MainEnemy();
  return Boolean(r, m, e != nullptr && e->m_lastSpell == 1);
}

// The number in each row is the argument count. The handlers index their arguments without looking
// at the count they are passed, so a row must cover the highest index its handler reads:
// GetEnemyInfoDefault reads a[2] and needs 3.
const BuiltinBinding kRows[] = {
    {"GetEnemyX", 0, K("all six"), &GetEnemyX},
    {"GetEnemyY", 0, K("all six"), &GetEnemyY},
    {"GetEnemyLife", 0, K("all six"), &GetEnemyLife},
    {"GetTimer", 0, K("all six"), &GetTimer},
    {"GetEnemyNum", 0, K("all six"), &GetEnemyNum},
    {"EnumEnemyBegin", 0, K("sp en pl sh st"), &EnumEnemyBegin},
    {"EnumEnemyEnd", 0, K("sp en pl sh st"), &EnumEnemyEnd},
    {"EnumEnemyGetID", 1, K("sp en pl sh st"), &EnumEnemyGetID},
    {"GetEnemyInfo", 2, K("sp en pl sh st"), &GetEnemyInfo},
    {"GetEnemyInfoDefault", 3, K("sp en pl sh st"), &GetEnemyInfoDefault},
    {"GetSpellCardBonusScore", 0, K("sp en ev pl st"), &GetSpellCardBonusScore},
    {"IsBossExisting", 0, K("all six"), &IsBossExisting},
    {"OnEnemySpell", 0, K("all six"), &OnEnemySpell},
    {"OnEnemyLastSpell", 0, K("all six"), &OnEnemyLastSpell},
};

}  // namespace

// A const object at namespace scope is local to its source file by default; extern gives it the
// outside linkage other files need.
extern const BuiltinBindingList kEnemyQueryBuiltins = QV_BINDING_LIST(kRows);
