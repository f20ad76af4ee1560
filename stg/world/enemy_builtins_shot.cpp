// The enemy built-ins that fire: bullets and lasers at once, bullets and lasers held by the
// enemy, programmed and then fired, the enemy's script objects, the mass deletions of enemy
// bullets, and the enemy's collision shapes of the frame. Every bullet and laser is an enemy
// shot owned by the calling enemy's id (the Obj_Create sinuate laser belongs to no enemy).
#include "stg/host/builtin_catalog.h"
#include "stg/host/builtin_table.h"
#include "stg/host/object_ids.h"
#include "stg/host/script_effects.h"
#include "stg/player/pending_shot.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_sinuate.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/enemy_builtin_support.h"

#include <typeinfo>

namespace {

using namespace enemy_builtins;

// The mass deletion modes.
constexpr int32_t kAll = 256;
// Being declared in this namespace, these three names hide the ones of the same spelling that the
// using-directive makes visible from enemy_builtins, because lookup finds the nearer scope first.
constexpr int32_t kShot = 257;
// The 256 of kShotWeaken below equals kAll by value only: kAll is compared with the script's mode,
// while kShotWeaken is passed on as an amount.
constexpr int32_t kChild = 258;
// The weakening of SHOT: bullets fall, the resistant (far more life) stay.
constexpr int32_t kShotWeaken = 256;
// The owner id of a shot of no enemy.
constexpr int32_t kNoEnemy = 0x10000;

int32_t Graphic(const value& v) { return ToShotGraphicId(I(v)); }

// Registers the shot as the enemy's and gives its id; without a shot manager it is dropped.
value* Fire(value* r, kw::script_machine* m, CSTGEnemyScriptKW* e, CSTGShotBase* shot,
            int32_t owner_id) {
  // Fire takes over the shot, which its caller has already built by the time this test runs. It
  // therefore either hands the shot to the manager or deletes it, and a caller must not touch the
  // pointer afterwards.
  if (g_pSTGTaskShot == nullptr || e == nullptr) {
    delete shot;
    return Void(r);
  }
  // The script receives the id given at registration, the number by which Obj_Delete and the like
  // find the shot later.
  return Real(r, m, g_pSTGTaskShot->RegisterShot(shot, kOwnerEnemy, owner_id));
}

value* CreateShot01(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  // Fire tests for a null enemy as well, but e->m_taskId is read while its arguments are put
  // together, so the test has to come first here. The other creators follow the same pattern.
  if (e == nullptr) return Void(r);
  return Fire(r, m, e,
              new CSTGShot301(F(a[0]), F(a[1]), F(a[2]), F(a[3]), Graphic(a[4]), I(a[5]),
                              kShotLifeBullet),
              e->m_taskId);
}
// Takes two more reals than CreateShot01 before the graphic, which therefore sits at a[6] instead
// of a[4].
value* CreateShot02(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  return Fire(r, m, e,
              new CSTGShot311(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]),
                              Graphic(a[6]), I(a[7]), kShotLifeBullet),
              e->m_taskId);
}
// Kept: no acceleration, and the limits equal the velocity.
value* CreateShot11(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  // Each component is used twice below, as the velocity and again as its limit.
  const float vx = F(a[2]);
  const float vy = F(a[3]);
  return Fire(r, m, e,
              new CSTGShot321(F(a[0]), F(a[1]), vx, vy, 0, 0, vx, vy, Graphic(a[4]), I(a[5]),
                              kShotLifeBullet),
              e->m_taskId);
}
// The full form of CreateShot11's bullet: a[4] and a[5] stand where that one passes zero
// acceleration, and a[6] and a[7] where it repeats the velocity as the limits.
value* CreateShot12(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  return Fire(r, m, e,
              new CSTGShot321(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]),
                              F(a[7]), Graphic(a[8]), I(a[9]), kShotLifeBullet),
              e->m_taskId);
}
// Unlike the bullets above, the laser is given no kShotLifeBullet.
value* CreateLaser01(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  return Fire(r, m, e,
              new CSTGLaser211(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), I(a[5]),
                               Graphic(a[6]), I(a[7])),
              e->m_taskId);
}

// --- held shots ---

value* CreateShotA(value* r, kw::script_machine* m, int, value* a) {
  // Only stores a shot in the enemy's own m_heldShots; nothing reaches the shot manager yet. a[0]
  // is a number the script picks itself, so nothing is returned. An object id exists only once
  // FireShot has fired the shot.
  if (CSTGEnemyScriptKW* e = Caller(m)) e->m_heldShots.CreateShotA(I(a[0]), F(a[1]), F(a[2]), I(a[3]));
  return Void(r);
}
value* CreateLaserA(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    e->m_heldShots.CreateLaserA(I(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), Graphic(a[5]),
                                I(a[6]));
  }
  return Void(r);
}
value* CreateLaserB(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    // Hands over the enemy's id and its position at the time of this call, which CreateShotA,
    // CreateLaserA and CreateLaserC do not.
    e->m_heldShots.CreateLaserB(I(a[0]), e->m_taskId, e->m_x, e->m_y, F(a[1]), F(a[2]),
                                Graphic(a[3]), I(a[4]));
  }
  return Void(r);
}
// (id, x, y, width, length, graphic, delay): the enemy table's order.
value* CreateLaserC(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGEnemyScriptKW* e = Caller(m)) {
    // The length, a[4], is read as an integer, while the position and width before it are reals.
    e->m_heldShots.CreateLaserC(I(a[0]), F(a[1]), F(a[2]), F(a[3]), I(a[4]), Graphic(a[5]),
                                I(a[6]));
  }
  return Void(r);
}

// A schedule on a held shot of another kind stops the script.
value* Scheduled(value* r, kw::script_machine* m, PendingResult result, const char* name) {
  // Only the wrong kind raises an error; any other result returns to the script without one. The
  // name passed in appears in the message, so it decides which built-in the script's author sees
  // blamed.
  if (result == PendingResult::kWrongKind) m->raise_error(PendingWrongKindMessage(name));
  return Void(r);
}

// The caller is tested by itself here, because the held shots' result has to go through Scheduled;
// without an enemy there is no result to pass on.
value* SetShotDataA(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  return Scheduled(r, m,
                   e->m_heldShots.SetShotDataA(I(a[0]), I(a[1]), F(a[2]), F(a[3]), F(a[4]),
                                               F(a[5]), F(a[6]), Graphic(a[7])),
                   "SetShotDataA");
}
// Kept: its wrong-kind error names SetShotDataA.
value* SetShotDataA_XY(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  return Scheduled(r, m,
                   e->m_heldShots.SetShotDataA_XY(I(a[0]), I(a[1]), F(a[2]), F(a[3]), F(a[4]),
                                                  F(a[5]), F(a[6]), F(a[7]), Graphic(a[8])),
                   "SetShotDataA");
}
value* SetLaserDataA(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  return Scheduled(r, m,
                   e->m_heldShots.SetLaserDataA(I(a[0]), I(a[1]), F(a[2]), F(a[3]), F(a[4]),
                                                F(a[5]), F(a[6])),
                   "SetLaserDataA");
}
// Takes two more reals than SetLaserDataA and SetLaserDataC, which share one argument layout.
value* SetLaserDataB(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  return Scheduled(r, m,
                   e->m_heldShots.SetLaserDataB(I(a[0]), I(a[1]), F(a[2]), F(a[3]), F(a[4]),
                                                F(a[5]), F(a[6]), F(a[7]), F(a[8])),
                   "SetLaserDataB");
}
value* SetLaserDataC(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  return Scheduled(r, m,
                   e->m_heldShots.SetLaserDataC(I(a[0]), I(a[1]), F(a[2]), F(a[3]), F(a[4]),
                                                F(a[5]), F(a[6])),
                   "SetLaserDataC");
}
value* SetShotKillTime(value* r, kw::script_machine* m, int, value* a) {
  // No result goes through Scheduled here, so this call raises no wrong-kind error of its own.
  if (CSTGEnemyScriptKW* e = Caller(m)) e->m_heldShots.SetShotKillTime(I(a[0]), I(a[1]));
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
  // The shot is fired under the enemy's id, which is what lets the CHILD deletions find it later.
  std::optional<int32_t> id = e->m_heldShots.FireShot(I(a[0]), e->m_taskId);
  // Tests whether an id is present, not its value, so an id of 0 would still be returned as a
  // number. When nothing was fired the script gets no value, unlike Obj_Create, which answers -1.
  return id ? Real(r, m, *id) : Void(r);
}

// --- mass deletions ---

value* DeleteEnemyShot(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (g_pSTGTaskShot == nullptr || e == nullptr) return Void(r);
  // A mode other than 256, 257 or 258 matches no case and does nothing, without an error. The two
  // built-ins below treat it the same way.
  switch (I(a[0])) {
    case kAll: g_pSTGTaskShot->FadeAllEnemyShots(); break;
    case kShot: g_pSTGTaskShot->WeakenAllEnemyShots(kShotWeaken); break;
    // Goes by the owner id given at registration, so it reaches this enemy's shots and leaves
    // those of other enemies alone.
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
    // SHOT calls the damaging function here, where DeleteEnemyShot calls the weakening one, with
    // the same amount of 256.
    case kShot: g_pSTGTaskShot->DamageAllEnemyShots(kShotWeaken); break;
    case kChild: g_pSTGTaskShot->TurnEnemyShotsOfOwnerToItems(e->m_taskId); break;
    default: break;
  }
  return Void(r);
}
value* DeleteEnemyShotToItemInCircle(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (g_pSTGTaskShot == nullptr || e == nullptr) return Void(r);
  // The mode stays in a[0], so the circle follows it: centre in a[1] and a[2], radius in a[3]. All
  // three modes use the same circle.
  const double x = a[1].as_real();
  const double y = a[2].as_real();
  const double radius = a[3].as_real();
  switch (I(a[0])) {
    case kAll: g_pSTGTaskShot->TurnEnemyShotsInCircleToItems(x, y, radius); break;
    case kShot: g_pSTGTaskShot->DamageEnemyShotsInCircle(x, y, radius, kShotWeaken); break;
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
  // Every failure in this built-in answers -1 rather than no value, so a script can test the
  // result as a number.
  if (e == nullptr) return Real(r, m, -1);
  const int32_t kind = I(a[0]);
  CSTGShotBase* shot = nullptr;
  // The calling enemy owns the object unless a case below says otherwise.
  int32_t owner = e->m_taskId;
  switch (kind) {
    case OBJ_SHOT: shot = new CSTGObjShot; break;
    case OBJ_LASER: shot = new CSTGObjLaser; break;
    case OBJ_SINUATE_LASER:
      shot = new CSTGObjSinuatableLaser;
      owner = kNoEnemy;  // kept: CHILD deletions pass it by
      break;
    // Effects do not go through the shot manager, so this returns before the manager is tested and
    // works without one.
    case OBJ_EFFECT: return Real(r, m, CreateOwnedEffectObject(*e, OBJ_EFFECT));
    default: return Real(r, m, -1);
  }
  if (g_pSTGTaskShot == nullptr) {
    // The object was built before the manager was tested and nothing else holds it yet, so it is
    // deleted here.
    delete shot;
    return Real(r, m, -1);
  }
  return Real(r, m, g_pSTGTaskShot->RegisterShot(shot, kOwnerEnemy, owner));
}

// A script object ends at its next check without a fade; one already going is left alone.
value* ObjDelete(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e == nullptr) return Void(r);
  const int32_t id = I(a[0]);
  // The id may name an object of several kinds, and the kind decides who removes it: shots are
  // marked here, effects go through their owner. A kind not listed is ignored.
  switch (GetObjectKind(id)) {
    case OBJ_SHOT:
    case OBJ_LASER:
    case OBJ_SINUATE_LASER: {
      CSTGShotBase* s = g_pSTGTaskShot->GetShot(id);
      // Gives the class of the object itself, not of the pointer. The comparisons are exact, so a
      // shot of another class that reports one of these kinds is left alone, and a new script
      // object class would have to be added to the list.
      const std::type_info& t = typeid(*s);
      const bool script_object = t == typeid(CSTGObjShot) || t == typeid(CSTGObjLaser) ||
                                 t == typeid(CSTGObjSinuatableLaser);
      // A shot already fading keeps its own counter and alpha; setting them again would cut its
      // fade short.
      if (script_object && s->m_fading != 1) {
        s->m_fading = 1;
        s->m_drawAlpha = 0;
        // The counter starts at the full fade length, as if the fade had already run, and the
        // alpha of 0 keeps the shot from showing until it is removed.
        s->m_fadeCounter = kShotFadeFrames;
      }
      break;
    }
    case OBJ_EFFECT:
    // Obj_Create above makes no object of this kind, yet its id is accepted here and removed in
    // the same way as an effect.
    case OBJ_SPELL:
      DeleteOwnedEffectObject(*e, id);
      break;
    default:
      break;
  }
  return Void(r);
}

// --- the frame's collision shapes ---

value* SetCollisionA(value* r, kw::script_machine* m, int, value* a) {
  CSTGEnemyScriptKW* e = Caller(m);
  if (e != nullptr && g_pSTGTaskHit != nullptr) {
    // The body circle carries the enemy's id, which ties it to this enemy. The test for a null
    // caller therefore also guards the read of m_taskId.
    g_pSTGTaskHit->AddBodyCircle(F(a[0]), F(a[1]), F(a[2]), CSTGTaskHit::kSideEnemy, e->m_taskId);
  }
  return Void(r);
}
value* SetCollisionB(value* r, kw::script_machine* m, int, value* a) {
  // The caller is only tested, not used: the attack circle is added for the enemy side with 0 and
  // a null pointer, so it names no particular enemy.
  if (Caller(m) != nullptr && g_pSTGTaskHit != nullptr) {
    g_pSTGTaskHit->AddAttackCircle(F(a[0]), F(a[1]), F(a[2]), CSTGTaskHit::kSideEnemy, 0, nullptr);
  }
  return Void(r);
}

// Ties the name a script writes to its function. The functions are local to this source, so one
// without a row cannot be called from a script. The two names may differ, as with Obj_Create and
// ObjCreate.
const BuiltinBinding kRows[] = {
    {"CreateShot01", K("en"), &CreateShot01},
    {"CreateShot02", K("en"), &CreateShot02},
    {"CreateShot11", K("en"), &CreateShot11},
    {"CreateShot12", K("en"), &CreateShot12},
    {"CreateLaser01", K("en"), &CreateLaser01},
    {"CreateShotA", K("en"), &CreateShotA},
    {"CreateLaserA", K("en"), &CreateLaserA},
    {"CreateLaserB", K("en"), &CreateLaserB},
    {"CreateLaserC", K("en"), &CreateLaserC},
    {"SetShotDataA", K("en"), &SetShotDataA},
    {"SetShotDataA_XY", K("en"), &SetShotDataA_XY},
    {"SetLaserDataA", K("en"), &SetLaserDataA},
    {"SetLaserDataB", K("en"), &SetLaserDataB},
    {"SetLaserDataC", K("en"), &SetLaserDataC},
    {"SetShotKillTime", K("en"), &SetShotKillTime},
    {"AddShot", K("en"), &AddShot},
    {"FireShot", K("en"), &FireShot},
    {"DeleteEnemyShot", K("en"), &DeleteEnemyShot},
    {"DeleteEnemyShotToItem", K("en"), &DeleteEnemyShotToItem},
    {"DeleteEnemyShotToItemInCircle", K("en"), &DeleteEnemyShotToItemInCircle},
    {"Obj_Create", K("en"), &ObjCreate},
    {"Obj_Delete", K("en"), &ObjDelete},
    {"SetCollisionA", K("en"), &SetCollisionA},
    {"SetCollisionB", K("en"), &SetCollisionB},
};

}  // namespace

// A const at namespace scope is local to its source unless declared extern, so the word is needed
// for other sources to link to the list.
extern const BuiltinBindingList kEnemyShotBuiltins = QV_BINDING_LIST(kRows);
