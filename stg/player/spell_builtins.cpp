// The spell card table's own built-ins: its objects (bullets that belong to the spell side,
// effect objects it owns), the cut-in, its end, the player's speeds, its bomb areas and its
// argument. Each reaches its spell card through the machine's owner; the
// player is task 1006, and what needs it does nothing while there is none.

#include "base/real_to_int.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/host/object_ids.h"
#include "stg/host/script_effects.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/player_base.h"
#include "stg/player/shot_player_bullets.h"
#include "stg/player/player_world.h"
#include "stg/player/shot_builtin_calls.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_math.h"
#include "stg/player/shot_sinuate.h"
#include "stg/player/spell_script_kw.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"

namespace {

using namespace builtin_values;

CSTGSpellScriptKW* Spell(kw::script_machine* m) {
  return dynamic_cast<CSTGSpellScriptKW*>(CSTGScriptKWBase::FromMachine(m));
}

value* ObjCreate(value* r, kw::script_machine* m, int, value* a) {
  CSTGSpellScriptKW* s = Spell(m);
  const int32_t kind = I(a[0]);
  if (kind == OBJ_EFFECT || kind == OBJ_SPELL) {
    return Real(r, m, s != nullptr ? CreateOwnedEffectObject(*s, kind) : -1);
  }
  CSTGShotBase* shot = shot_calls::NewScriptObject(kind);
  if (shot == nullptr) return Real(r, m, -1);
  if (g_pSTGTaskShot == nullptr) {
    delete shot;
    return Real(r, m, -1);
  }
  // The spell side's bullets, under the owner id the player's shots carry.
  return Real(r, m, g_pSTGTaskShot->RegisterShot(shot, kOwnerSpell, kPlayerShotOwnerId));
}

// Script objects are gone at the shot manager's next update, with no fade to see.
value* ObjDelete(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGSpellScriptKW* s = Spell(m)) shot_calls::DeleteScriptObject(*s, I(a[0]));
  return Void(r);
}

// The first argument is not read.
value* CutIn(value* r, kw::script_machine*, int, value* a) {
  CSTGPlayerWorld& world = PlayerWorld();
  world.AddPlayerCutIn(Text(a[1]), Text(a[2]));
  // The flash marks the player; without one there is nothing to mark.
  if (const CSTGPlayerBase* p = FindPlayer()) world.AddSpellStartFlash(p->m_x, p->m_y);
  return Void(r);
}

value* End(value* r, kw::script_machine* m, int, value*) {
  if (CSTGSpellScriptKW* s = Spell(m)) s->End();
  return Void(r);
}

value* SetSpeed(value* r, kw::script_machine*, int, value* a) {
  if (CSTGPlayerBase* p = FindPlayer()) {
    p->m_fastSpeed = F(a[0]);
    p->m_slowSpeed = F(a[1]);
  }
  return Void(r);
}

// A bomb area for this frame, owned by the spell card (its id is the one the resolver reports
// a touched enemy to).
value* SetIntersectionCircle(value* r, kw::script_machine* m, int, value* a) {
  const CSTGSpellScriptKW* s = Spell(m);
  if (s != nullptr && g_pSTGTaskHit != nullptr) {
    g_pSTGTaskHit->AddBombCircle(F(a[0]), F(a[1]), F(a[2]), CSTGTaskHit::kSideSpell,
                                 a[3].as_real(), a[4].as_boolean() ? 1 : 0, s->m_taskId);
  }
  return Void(r);
}

value* GetArgument(value* r, kw::script_machine* m, int, value*) {
  const CSTGSpellScriptKW* s = Spell(m);
  *r = s != nullptr ? s->GetArgument() : value();
  return r;
}



const BuiltinBinding kRows[] = {
    {"Obj_Create", 1, K("sp"), &ObjCreate},
    {"Obj_Delete", 1, K("sp"), &ObjDelete},
    {"CutIn", 3, K("sp"), &CutIn},
    {"End", 0, K("sp"), &End},
    {"SetSpeed", 2, K("sp"), &SetSpeed},
    {"SetIntersectionCircle", 5, K("sp"), &SetIntersectionCircle},
    {"GetArgument", 0, K("sp"), &GetArgument},
};

}  // namespace

extern const BuiltinBindingList kSpellBuiltins = QV_BINDING_LIST(kRows);
