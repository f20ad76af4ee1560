// The spell card table's own built-ins: its objects (bullets that belong to the spell side,
// effect objects it owns), the cut-in, its end, the player's position and speeds, its bomb areas,
// its argument and its folder. Each reaches its spell card through the machine's owner; the
// player is task 1006, and what needs it does nothing while there is none.
#include <typeinfo>

#include "base/real_to_int.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_table.h"
#include "stg/host/object_ids.h"
#include "stg/host/script_effects.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/player_base.h"
#include "stg/player/shot_player_bullets.h"
#include "stg/player/player_world.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_math.h"
#include "stg/player/shot_sinuate.h"
#include "stg/player/spell_script_kw.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"

namespace {

using kw::value;

CSTGSpellScriptKW* Spell(kw::script_machine* m) {
  return dynamic_cast<CSTGSpellScriptKW*>(CSTGScriptKWBase::FromMachine(m));
}
int32_t I(const value& v) { return RealToInt(v.as_real()); }
float F(const value& v) { return static_cast<float>(v.as_real()); }
std::string Text(const value& v) { return kw::to_mbcs(v.as_string()); }
value* Void(value* r) {
  *r = value();
  return r;
}
value* Real(value* r, kw::script_machine* m, double d) {
  *r = value(m->get_type_manager()->get_real_type(), d);
  return r;
}

value* ObjCreate(value* r, kw::script_machine* m, int, value* a) {
  CSTGSpellScriptKW* s = Spell(m);
  CSTGShotBase* shot = nullptr;
  switch (I(a[0])) {
    case OBJ_SHOT: shot = new CSTGObjShot; break;
    case OBJ_LASER: shot = new CSTGObjLaser; break;
    case OBJ_SINUATE_LASER: shot = new CSTGObjSinuatableLaser; break;
    case OBJ_EFFECT:
    case OBJ_SPELL:
      return Real(r, m, s != nullptr ? CreateOwnedEffectObject(*s, I(a[0])) : -1);
    default: return Real(r, m, -1);
  }
  if (g_pSTGTaskShot == nullptr) {
    delete shot;
    return Real(r, m, -1);
  }
  // The spell side's bullets, under the owner id the player's shots carry.
  return Real(r, m, g_pSTGTaskShot->RegisterShot(shot, kOwnerSpell, kPlayerShotOwnerId));
}

value* ObjDelete(value* r, kw::script_machine* m, int, value* a) {
  const int32_t id = I(a[0]);
  switch (GetObjectKind(id)) {
    case OBJ_SHOT:
    case OBJ_LASER:
    case OBJ_SINUATE_LASER: {
      CSTGShotBase* s = g_pSTGTaskShot->GetShot(id);
      const std::type_info& t = typeid(*s);
      const bool script_object = t == typeid(CSTGObjShot) || t == typeid(CSTGObjLaser) ||
                                 t == typeid(CSTGObjSinuatableLaser);
      // Gone at the shot manager's next update, with no fade to see.
      if (script_object && s->m_fading != 1) {
        s->m_fading = 1;
        s->m_drawAlpha = 0;
        s->m_fadeCounter = kShotFadeFrames;
      }
      break;
    }
    case OBJ_EFFECT:
    case OBJ_SPELL:
      if (CSTGSpellScriptKW* s = Spell(m)) DeleteOwnedEffectObject(*s, id);
      break;
    default:
      break;
  }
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

value* SetPlayerX(value* r, kw::script_machine*, int, value* a) {
  if (CSTGPlayerBase* p = FindPlayer()) p->m_x = F(a[0]);
  return Void(r);
}
value* SetPlayerY(value* r, kw::script_machine*, int, value* a) {
  if (CSTGPlayerBase* p = FindPlayer()) p->m_y = F(a[0]);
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

value* GetCurrentScriptDirectory(value* r, kw::script_machine* m, int, value*) {
  const CSTGSpellScriptKW* s = Spell(m);
  *r = value(m->get_type_manager()->get_string_type(),
             kw::to_wide(s != nullptr ? s->GetScriptDirectory() : std::string()));
  return r;
}

value* CreateDebugWindow(value* r, kw::script_machine*, int, value*) {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->CreateDebugWindow();
  return Void(r);
}

const BuiltinBinding kRows[] = {
    {"Obj_Create", K("sp"), &ObjCreate},
    {"Obj_Delete", K("sp"), &ObjDelete},
    {"CutIn", K("sp"), &CutIn},
    {"End", K("sp"), &End},
    {"SetPlayerX", K("sp"), &SetPlayerX},
    {"SetPlayerY", K("sp"), &SetPlayerY},
    {"SetSpeed", K("sp"), &SetSpeed},
    {"SetIntersectionCircle", K("sp"), &SetIntersectionCircle},
    {"GetArgument", K("sp"), &GetArgument},
    {"GetCurrentScriptDirectory", K("sp"), &GetCurrentScriptDirectory},
    {"CreateDebugWindow", K("sp"), &CreateDebugWindow},
};

}  // namespace

extern const BuiltinBindingList kSpellBuiltins = QV_BINDING_LIST(kRows);
