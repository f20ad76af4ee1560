// The enemy built-ins that fire: bullets and lasers at once, bullets and lasers held by the
// enemy, programmed and then fired, the enemy's script objects, the mass deletions of enemy
// bullets, and the enemy's collision shapes of the frame. Every bullet and laser is an enemy
// shot owned by the calling enemy's id (the Obj_Create sinuate laser belongs to no enemy).
#include "stg/host/builtin_catalog.h"
#include "stg/host/builtin_table.h"
#include "stg/host/object_ids.h"
#include "stg/host/script_effects.h"
#include "stg/player/shot_pending.h"
#include "stg/player/shot_builtin_calls.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_sinuate.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/enemy_builtin_support.h"

#include <typeinfo>

namespace {

using namespace enemy_builtins;
using shot_calls::Graphic;

// The shot made from the arguments, registered as the calling enemy's; its id, or nothing
// without a shot manager (the shot is dropped).
template <CSTGShotBase* (*Make)(const value*)>
value* Fire(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  const std::optional<int32_t> id = shot_calls::Register(Make(a), e->m_taskId);
  return id ? Real(r, m, *id) : Void(r);
}

// --- held shots ---

PendingShotList* Held(kw::script_machine* m) {
  CSTGEnemyScriptKW* e = Caller(m);
  return e != nullptr ? &e->m_heldShots : nullptr;
}
using Helds = shot_calls::PendingBuiltins<&Held>;
value* CreateLaserB(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    e->m_heldShots.CreateLaserB(I(a[0]), e->m_taskId, e->m_x, e->m_y, F(a[1]), F(a[2]),
                                Graphic(a[3]), I(a[4]));
  }
  return Void(r);
}
// (id, x, y, width, length, graphic, delay): the enemy table's order.
value* CreateLaserC(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    e->m_heldShots.CreateLaserC(I(a[0]), F(a[1]), F(a[2]), F(a[3]), I(a[4]), Graphic(a[5]),
                                I(a[6]));
  }
  return Void(r);
}

value* SetLaserDataB(value* r, kw::script_machine* m, int, value* a) {
  if (PendingShotList* held = Held(m)) {
    shot_calls::StopOnWrongKind(m,
                                held->SetLaserDataB(I(a[0]), I(a[1]), F(a[2]), F(a[3]), F(a[4]),
                                                    F(a[5]), F(a[6]), F(a[7]), F(a[8])),
                                "SetLaserDataB");
  }
  return Void(r);
}
// (frame, parent, child, distance). A shot is never made its own child: equal ids do nothing.
value* AddShot(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) e->m_heldShots.AddShot(I(a[0]), I(a[1]), I(a[2]), F(a[3]));
  return Void(r);
}
value* FireShot(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  std::optional<int32_t> id = e->m_heldShots.FireShot(I(a[0]), e->m_taskId);
  return id ? Real(r, m, *id) : Void(r);
}

// --- mass deletions ---

value* DeleteEnemyShot(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (g_pSTGTaskShot == nullptr || e == nullptr) return Void(r);
  switch (I(a[0])) {
    case kAll: g_pSTGTaskShot->FadeAllEnemyShots(); break;
    case kShot: g_pSTGTaskShot->WeakenAllEnemyShots(kShotWeakenDamage); break;
    case kChild: g_pSTGTaskShot->FadeEnemyShotsOfOwner(e->m_taskId); break;
    default: break;
  }
  return Void(r);
}
value* DeleteEnemyShotToItem(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (g_pSTGTaskShot == nullptr || e == nullptr) return Void(r);
  switch (I(a[0])) {
    case kAll: g_pSTGTaskShot->TurnAllEnemyShotsToItems(); break;
    case kShot: g_pSTGTaskShot->DamageAllEnemyShots(kShotWeakenDamage); break;
    case kChild: g_pSTGTaskShot->TurnEnemyShotsOfOwnerToItems(e->m_taskId); break;
    default: break;
  }
  return Void(r);
}
value* DeleteEnemyShotToItemInCircle(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (g_pSTGTaskShot == nullptr || e == nullptr) return Void(r);
  const double x = a[1].as_real();
  const double y = a[2].as_real();
  const double radius = a[3].as_real();
  switch (I(a[0])) {
    case kAll: g_pSTGTaskShot->TurnEnemyShotsInCircleToItems(x, y, radius); break;
    case kShot: g_pSTGTaskShot->DamageEnemyShotsInCircle(x, y, radius, kShotWeakenDamage); break;
    case kChild:
      g_pSTGTaskShot->TurnEnemyShotsOfOwnerInCircleToItems(x, y, radius, e->m_taskId);
      break;
    default: break;
  }
  return Void(r);
}

// --- script objects ---

value* ObjCreate(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Real(r, m, -1);
  return Real(r, m, shot_calls::CreateScriptObject(*e, I(a[0]), e->m_taskId));
}

// A script object ends at its next check without a fade; one already going is left alone.
value* ObjDelete(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e != nullptr) shot_calls::DeleteScriptObject(*e, I(a[0]));
  return Void(r);
}

// --- the frame's collision shapes ---

value* SetCollisionA(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e != nullptr && g_pSTGTaskHit != nullptr) {
    g_pSTGTaskHit->AddBodyCircle(F(a[0]), F(a[1]), F(a[2]), CSTGTaskHit::kSideEnemy, e->m_taskId);
  }
  return Void(r);
}
value* SetCollisionB(value* r, kw::script_machine* m, int, value* a) {
  if (Caller(m) != nullptr && g_pSTGTaskHit != nullptr) {
    g_pSTGTaskHit->AddAttackCircle(F(a[0]), F(a[1]), F(a[2]), CSTGTaskHit::kSideEnemy, 0, nullptr);
  }
  return Void(r);
}

const BuiltinBinding kRows[] = {
    {"CreateShot01", 6, K("en"), &Fire<shot_calls::MakeShot01>},
    {"CreateShot02", 8, K("en"), &Fire<shot_calls::MakeShot02>},
    {"CreateShot11", 6, K("en"), &Fire<shot_calls::MakeShot11>},
    {"CreateShot12", 10, K("en"), &Fire<shot_calls::MakeShot12>},
    {"CreateLaser01", 8, K("en"), &Fire<shot_calls::MakeLaser01>},
    {"CreateShotA", 4, K("en"), &Helds::CreateShotA},
    {"CreateLaserA", 7, K("en"), &Helds::CreateLaserA},
    {"CreateLaserB", 5, K("en"), &CreateLaserB},
    {"CreateLaserC", 7, K("en"), &CreateLaserC},
    {"SetShotDataA", 8, K("en"), &Helds::SetShotDataA},
    {"SetShotDataA_XY", 9, K("en"), &Helds::SetShotDataA_XY},
    {"SetLaserDataA", 7, K("en"), &Helds::SetLaserDataA},
    {"SetLaserDataB", 9, K("en"), &SetLaserDataB},
    {"SetLaserDataC", 7, K("en"), &Helds::SetLaserDataC},
    {"SetShotKillTime", 2, K("en"), &Helds::SetShotKillTime},
    {"AddShot", 4, K("en"), &AddShot},
    {"FireShot", 1, K("en"), &FireShot},
    {"DeleteEnemyShot", 1, K("en"), &DeleteEnemyShot},
    {"DeleteEnemyShotToItem", 1, K("en"), &DeleteEnemyShotToItem},
    {"DeleteEnemyShotToItemInCircle", 4, K("en"), &DeleteEnemyShotToItemInCircle},
    {"Obj_Create", 1, K("en"), &ObjCreate},
    {"Obj_Delete", 1, K("en"), &ObjDelete},
    {"SetCollisionA", 3, K("en"), &SetCollisionA},
    {"SetCollisionB", 3, K("en"), &SetCollisionB},
};

}  // namespace

extern const BuiltinBindingList kEnemyShotBuiltins = QV_BINDING_LIST(kRows);
