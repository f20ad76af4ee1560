// The object built-ins shared by the script kinds: reading and changing any game object by its
// id, the script-made bullets and lasers (recognised by their exact class: bullets of the
// CreateShot01 family are left alone) and the collision of two objects. An id that names no
// object, or an object of the wrong kind, makes a setter do nothing and a getter return its
// fallback; no script error is raised.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "base/real_to_int.h"
#include "directx/collision_geometry.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_catalog.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/host/object_ids.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_sinuate.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_base.h"
#include "stg/world/obj_effect.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using namespace builtin_values;

// Both ends of each range are inclusive. The ranges leave gaps: 256 and 0xA0000 belong to no
// manager, so GetObjectKind answers 0 for them.
constexpr int32_t kFirstShotId = 257;
constexpr int32_t kLastShotId = 0x9FFFF;
constexpr int32_t kFirstEffectId = 0xA0001;
constexpr int32_t kLastEffectId = 0x13FFFF;
// The laser end points' degrees to radians: pi / 180 in single precision.
constexpr double kLaserRadians = 0.01745329238474369;

// Looks an id up in the shot manager. The range and the manager are tested first, so enemy and
// effect ids never reach GetShot, and null comes back while no shot manager exists.
CSTGShotBase* Shot(int32_t id) {
  if (id < kFirstShotId || id > kLastShotId || g_pSTGTaskShot == nullptr) return nullptr;
  return g_pSTGTaskShot->GetShot(id);
}

// The script object of the id's kind: exactly a CSTGObjShot, CSTGObjLaser or
// CSTGObjSinuatableLaser as the kind says.
CSTGShotType01* ScriptObject(int32_t id) {
  // The null test must come before typeid, because typeid on a dereferenced null pointer throws
  // std::bad_typeid.
  CSTGShotBase* s = Shot(id);
  if (s == nullptr) return nullptr;
  const std::type_info& t = typeid(*s);
  // Kind and exact class must both agree. typeid, unlike dynamic_cast, rejects derived classes,
  // and once it has matched, the static_cast is known to hit the real type. The result then
  // converts to CSTGShotType01, the base the setters below work through.
  if (s->m_objectKind == OBJ_SHOT && t == typeid(CSTGObjShot)) return static_cast<CSTGObjShot*>(s);
  if (s->m_objectKind == OBJ_LASER && t == typeid(CSTGObjLaser)) return static_cast<CSTGObjLaser*>(s);
  if (s->m_objectKind == OBJ_SINUATE_LASER && t == typeid(CSTGObjSinuatableLaser)) {
    return static_cast<CSTGObjSinuatableLaser*>(s);
  }
  // Reached by an ordinary bullet or laser that exists but is of another class; callers treat it
  // just like a missing object.
  return nullptr;
}
// Tests the class alone, not m_objectKind, and returns the concrete type so that the
// straight-laser fields can be reached.
CSTGObjLaser* ScriptLaser(int32_t id) {
  CSTGShotBase* s = Shot(id);
  return s != nullptr && typeid(*s) == typeid(CSTGObjLaser) ? static_cast<CSTGObjLaser*>(s) : nullptr;
}
CSTGObjSinuatableLaser* ScriptSinuateLaser(int32_t id) {
  CSTGShotBase* s = Shot(id);
  return s != nullptr && typeid(*s) == typeid(CSTGObjSinuatableLaser)
             ? static_cast<CSTGObjSinuatableLaser*>(s)
             : nullptr;
}

// Script numbers are reals, so ids pass through here. The same conversion serves the other
// whole-number arguments of this file: delay, graphic, penetration and trail length.
int32_t Id(const value& v) { return RealToInt(v.as_real()); }

// --- the generic family ---

value* BeDeleted(value* r, kw::script_machine* m, int, value* a) {
  const int32_t id = Id(a[0]);
  // Starts as true, so an id that no longer names anything counts as deleted. The cases below may
  // dereference without a null test because a nonzero kind means the object was just found.
  bool deleted = true;
  switch (GetObjectKind(id)) {
    case OBJ_ENEMY:
      // An enemy can still stand in the id table with m_vanished set; scripts are told it is gone
      // from then on.
      deleted = static_cast<CSTGEnemyBase*>(GetObjectById(id))->m_vanished == 1;
      break;
    case OBJ_SHOT:
    case OBJ_LASER:
    case OBJ_SINUATE_LASER:
      // A shot that has begun to fade is reported as deleted although the manager still holds it,
      // so the answer turns true right after ObjShot_FadeDelete.
      deleted = Shot(id)->m_fading == 1;
      break;
    case OBJ_EFFECT:
    case OBJ_SPELL:
      // Only a CSTGObjEffect, or a class derived from it, counts as alive here. An effect of
      // another class gives true even while it exists.
      deleted = dynamic_cast<CSTGObjEffect*>(GetObjectById(id)) == nullptr;
      break;
    default:
      break;
  }
  return Boolean(r, m, deleted);
}

// The field is a template argument, so each row of the table gets its own function for one float
// member. The value is stored without a range check.
template <float CSTGObjectBase::*Field>
value* SetField(value* r, kw::script_machine*, int, value* a) {
  if (CSTGObjectBase* o = GetObjectById(Id(a[0]))) o->*Field = F(a[1]);
  return Void(r);
}
// A missing object reads as 0, which a script can't tell from a real 0; Obj_BeDeleted makes the
// difference visible.
template <float CSTGObjectBase::*Field>
value* GetField(value* r, kw::script_machine* m, int, value* a) {
  const CSTGObjectBase* o = GetObjectById(Id(a[0]));
  return Real(r, m, o != nullptr ? o->*Field : 0.0);
}

// Unlike the single-field setters it answers true on success, and Void when the id names nothing.
// Both coordinates are written together or not at all.
value* SetPosition(value* r, kw::script_machine* m, int, value* a) {
  CSTGObjectBase* o = GetObjectById(Id(a[0]));
  if (o == nullptr) return Void(r);
  o->m_x = F(a[1]);
  o->m_y = F(a[2]);
  return Boolean(r, m, true);
}
value* SetAutoDelete(value* r, kw::script_machine*, int, value* a) {
  if (CSTGObjectBase* o = GetObjectById(Id(a[0]))) o->m_autoDelete = a[1].as_boolean() ? 1 : 0;
  return Void(r);
}
value* SetAlpha(value* r, kw::script_machine*, int, value* a) {
  if (CSTGObjectBase* o = GetObjectById(Id(a[0]))) {
    const double v = a[1].as_real();
    // Clamps to 0 to 255: 300 becomes 255 and -5 becomes 0. A NaN fails both comparisons and also
    // ends as 0.
    o->m_alpha = v > 255.0 ? 255.0f : (v >= 0.0 ? static_cast<float>(v) : 0.0f);
  }
  return Void(r);
}
// The flag is a member of every object, but the lookup goes through Shot, so enemies and effects
// are left unchanged. No class test is made: any bullet or laser takes the flag.
// m_collisionToObject is the one CollideObjects reads from its first object.
template <uint8_t CSTGObjectBase::*Flag>
value* SetShotFlag(value* r, kw::script_machine*, int, value* a) {
  if (CSTGShotBase* s = Shot(Id(a[0]))) s->*Flag = a[1].as_boolean() ? 1 : 0;
  return Void(r);
}
// Runs no collision test of its own; it reports the stored m_hitFlag. A missing object gives Void
// rather than false.
value* IsIntersected(value* r, kw::script_machine* m, int, value* a) {
  const CSTGObjectBase* o = GetObjectById(Id(a[0]));
  if (o == nullptr) return Void(r);
  return Boolean(r, m, o->m_hitFlag == 1);
}

// --- script bullets and lasers ---

value* FadeDelete(value* r, kw::script_machine*, int, value* a) {
  CSTGShotType01* s = ScriptObject(Id(a[0]));
  // A second call on a shot already fading is ignored. Without this test a script calling it every
  // frame would keep resetting the counter and the fade would never advance.
  if (s != nullptr && s->m_fading != 1) {
    s->m_fading = 1;
    s->m_drawAlpha = 255;
    s->m_fadeCounter = 0;
  }
  return Void(r);
}
// While the delay is above 0, CollideObjects reports no hit for this shot, whichever of the two
// ids it is.
value* SetDelay(value* r, kw::script_machine*, int, value* a) {
  if (CSTGShotType01* s = ScriptObject(Id(a[0]))) s->m_delay = Id(a[1]);
  return Void(r);
}
value* SetBombResist(value* r, kw::script_machine*, int, value* a) {
  if (CSTGShotType01* s = ScriptObject(Id(a[0]))) {
    // Resistance is kept as a life value, in the same field ObjShot_SetPenetration writes. Where a
    // script uses both on one shot, the later call wins.
    s->m_life = a[1].as_boolean() ? kShotLifeResistant : kShotLifeBullet;
  }
  return Void(r);
}
value* SetGraphic(value* r, kw::script_machine*, int, value* a) {
  if (CSTGShotType01* s = ScriptObject(Id(a[0]))) {
    const int32_t graphic = ToShotGraphicId(Id(a[1]));
    // The owner decides which lookup the graphic number goes through, since enemy shots and player
    // shots use different setters. A shot with any other owner kind keeps the graphic it has.
    if (s->m_ownerKind == kOwnerEnemy) {
      s->SetGraphicFromType(graphic);
    } else if (s->m_ownerKind == kOwnerPlayer || s->m_ownerKind == kOwnerSpell) {
      s->SetGraphicFromPlayerShotData(graphic);
    }
  }
  return Void(r);
}
value* SetDamage(value* r, kw::script_machine*, int, value* a) {
  if (CSTGShotType01* s = ScriptObject(Id(a[0]))) s->m_damage = a[1].as_real();
  return Void(r);
}
// Overwrites m_life with the whole number given, including the resistant or normal value
// ObjShot_SetBombResist may have put there.
value* SetPenetration(value* r, kw::script_machine*, int, value* a) {
  if (CSTGShotType01* s = ScriptObject(Id(a[0]))) s->m_life = Id(a[1]);
  return Void(r);
}
// Only sets the mark on the shot; no item is created by this call.
value* ToItem(value* r, kw::script_machine*, int, value* a) {
  if (CSTGShotType01* s = ScriptObject(Id(a[0]))) s->m_toItem = a[1].as_boolean() ? 1 : 0;
  return Void(r);
}

// The length feeds the end point in LaserGetEndX, LaserGetEndY and LaserEnd, so a change moves the
// far end and leaves the position m_x, m_y where it is.
value* LaserSetLength(value* r, kw::script_machine*, int, value* a) {
  if (CSTGObjLaser* l = ScriptLaser(Id(a[0]))) l->m_length = F(a[1]);
  return Void(r);
}
value* LaserSetWidth(value* r, kw::script_machine*, int, value* a) {
  if (CSTGObjLaser* l = ScriptLaser(Id(a[0]))) l->m_width = F(a[1]);
  return Void(r);
}
value* LaserSetSource(value* r, kw::script_machine*, int, value* a) {
  if (CSTGObjLaser* l = ScriptLaser(Id(a[0]))) l->m_source = a[1].as_boolean() ? 1 : 0;
  return Void(r);
}
value* LaserGetEndX(value* r, kw::script_machine* m, int, value* a) {
  const CSTGObjLaser* l = ScriptLaser(Id(a[0]));
  if (l == nullptr) return Void(r);
  // The angle is in degrees. With the laser at (100, 50), angle 90 and length 200, the cosine is
  // about 0 and the sine 1, so the end is about (100, 250).
  return Real(r, m, l->m_x + std::cos(l->m_angle * kLaserRadians) * l->m_length);
}
value* LaserGetEndY(value* r, kw::script_machine* m, int, value* a) {
  const CSTGObjLaser* l = ScriptLaser(Id(a[0]));
  if (l == nullptr) return Void(r);
  return Real(r, m, l->m_y + std::sin(l->m_angle * kLaserRadians) * l->m_length);
}
// For a wrong id the laser getters answer Void, where the Obj_Get family answers 0.
value* LaserGetLength(value* r, kw::script_machine* m, int, value* a) {
  const CSTGObjLaser* l = ScriptLaser(Id(a[0]));
  return l != nullptr ? Real(r, m, l->m_length) : Void(r);
}
value* LaserGetWidth(value* r, kw::script_machine* m, int, value* a) {
  const CSTGObjLaser* l = ScriptLaser(Id(a[0]));
  return l != nullptr ? Real(r, m, l->m_width) : Void(r);
}
value* SinuateSetLength(value* r, kw::script_machine* m, int, value* a) {
  CSTGObjSinuatableLaser* l = ScriptSinuateLaser(Id(a[0]));
  // This laser's length is the whole number m_trailLength, not the m_length of a straight laser,
  // which is why it needs its own setter. The answer tells the script whether the id named such a
  // laser.
  if (l != nullptr) l->m_trailLength = Id(a[1]);
  return Boolean(r, m, l != nullptr);
}
value* SinuateSetWidth(value* r, kw::script_machine* m, int, value* a) {
  CSTGObjSinuatableLaser* l = ScriptSinuateLaser(Id(a[0]));
  if (l != nullptr) l->m_width = F(a[1]);
  return Boolean(r, m, l != nullptr);
}

value* CollisionObjObj(value* r, kw::script_machine* m, int, value* a) {
  return Boolean(r, m, CollideObjects(Id(a[0]), Id(a[1])));
}

// Each row holds the script name, the number of arguments, the script kinds that get it and the
// function. The functions index their arguments without looking at the count passed to them, so
// the number here must cover the highest index used: 3 for SetPosition, which reads a[2].
const BuiltinBinding kRows[] = {
    {"Obj_BeDeleted", 1, K("sp en pl sh st"), &BeDeleted},
    {"Obj_SetX", 2, K("sp en pl sh st"), &SetField<&CSTGObjectBase::m_x>},
    {"Obj_SetY", 2, K("sp en pl sh st"), &SetField<&CSTGObjectBase::m_y>},
    {"Obj_SetPosition", 3, K("sp en pl sh st"), &SetPosition},
    {"Obj_SetSpeed", 2, K("sp en pl sh st"), &SetField<&CSTGObjectBase::m_speed>},
    {"Obj_SetAngle", 2, K("sp en pl sh st"), &SetField<&CSTGObjectBase::m_angle>},
    {"Obj_SetAutoDelete", 2, K("sp en pl sh st"), &SetAutoDelete},
    {"Obj_SetAlpha", 2, K("sp en pl sh st"), &SetAlpha},
    {"Obj_SetCollisionToPlayer", 2, K("sp en pl sh st"),
     &SetShotFlag<&CSTGObjectBase::m_collisionToPlayer>},
    {"Obj_SetCollisionToObject", 2, K("sp en pl sh st"),
     &SetShotFlag<&CSTGObjectBase::m_collisionToObject>},
    {"Obj_IsIntersected", 1, K("sp en pl sh st"), &IsIntersected},
    {"Obj_GetX", 1, K("sp en pl sh st"), &GetField<&CSTGObjectBase::m_x>},
    {"Obj_GetY", 1, K("sp en pl sh st"), &GetField<&CSTGObjectBase::m_y>},
    {"Obj_GetSpeed", 1, K("sp en pl sh st"), &GetField<&CSTGObjectBase::m_speed>},
    {"Obj_GetAngle", 1, K("sp en pl sh st"), &GetField<&CSTGObjectBase::m_angle>},
    {"ObjShot_FadeDelete", 1, K("sp en pl sh st"), &FadeDelete},
    {"ObjShot_SetDelay", 2, K("sp en pl sh st"), &SetDelay},
    {"ObjShot_SetBombResist", 2, K("sp en pl sh st"), &SetBombResist},
    {"ObjShot_SetGraphic", 2, K("sp en pl sh st"), &SetGraphic},
    {"ObjShot_SetDamage", 2, K("sp pl"), &SetDamage},
    {"ObjShot_SetPenetration", 2, K("sp pl"), &SetPenetration},
    {"ObjShot_ToItem", 2, K("en pl sh st"), &ToItem},
    {"ObjLaser_SetLength", 2, K("sp en pl sh st"), &LaserSetLength},
    {"ObjLaser_SetWidth", 2, K("sp en pl sh st"), &LaserSetWidth},
    {"ObjLaser_SetSource", 2, K("sp en pl sh st"), &LaserSetSource},
    {"ObjLaser_GetEndX", 1, K("sp en pl sh st"), &LaserGetEndX},
    {"ObjLaser_GetEndY", 1, K("sp en pl sh st"), &LaserGetEndY},
    {"ObjLaser_GetLength", 1, K("sp en pl sh st"), &LaserGetLength},
    {"ObjLaser_GetWidth", 1, K("sp en pl sh st"), &LaserGetWidth},
    {"ObjSinuateLaser_SetLength", 2, K("sp en pl sh st"), &SinuateSetLength},
    {"ObjSinuateLaser_SetWidth", 2, K("sp en pl sh st"), &SinuateSetWidth},
    {"Collision_Obj_Obj", 2, K("sp en pl"), &CollisionObjObj},
};

// The bullet of Collision_Obj_Obj as a circle: halves of the graphic truncated, 2 off, at
// least 2.
float BulletRadius(const CSTGShotBase& s) {
  // The absolute value accepts a mirrored rectangle. A 16 by 20 graphic gives halves 8 and 10, so
  // radius 6; a 5 by 20 one gives 2 and 10, which would leave 0 and is raised to 2.
  const int32_t w = std::abs(s.m_graphicRect.right - s.m_graphicRect.left) / 2;
  const int32_t h = std::abs(s.m_graphicRect.bottom - s.m_graphicRect.top) / 2;
  return static_cast<float>(std::max(std::min(w, h) - 2, 2));
}
// The same against a laser: a third of the shorter side, 3 off, at least 3.
float BulletRadiusAgainstLaser(const CSTGShotBase& s) {
  const int32_t w = std::abs(s.m_graphicRect.right - s.m_graphicRect.left);
  const int32_t h = std::abs(s.m_graphicRect.bottom - s.m_graphicRect.top);
  // A 24 by 30 graphic gives 24 / 3 - 3 = 5. For 8 by 8 the integer division gives 2, then -1, and
  // the floor makes it 3.
  return static_cast<float>(std::max(std::min(w, h) / 3 - 3, 3));
}
// Uses the same formula as the end-point getters, so the segment tested for a hit is the one
// scripts are told about.
void LaserEnd(const CSTGShotBase& s, float length, double* x, double* y) {
  *x = s.m_x + std::cos(s.m_angle * kLaserRadians) * length;
  *y = s.m_y + std::sin(s.m_angle * kLaserRadians) * length;
}
// The laser fields of a shot of kind 3 (any straight laser).
const CSTGObjLaser* AsLaser(const CSTGShotBase* s) { return dynamic_cast<const CSTGObjLaser*>(s); }

}  // namespace

// A const object at namespace scope is private to its source file by default; extern makes this
// list linkable from outside, while the rows themselves stay hidden.
extern const BuiltinBindingList kObjectBuiltins = QV_BINDING_LIST(kRows);

// A nonzero answer means the object was found at this moment. GetObjectById, BeDeleted and
// CollideObjects rely on that when they use a manager or an object without testing it again.
int32_t GetObjectKind(int32_t id) {
  if (id < 0) return 0;
  if (id <= CSTGTaskEnemy::kLastObjectId) {
    // An enemy's kind follows from its id and a filled table entry. Shots and effects are asked
    // for their own kind, because several kinds share each of those ranges.
    return g_pSTGTaskEnemy != nullptr && g_pSTGTaskEnemy->GetIdTableEntry(id) != nullptr ? OBJ_ENEMY
                                                                                        : 0;
  }
  if (id >= kFirstShotId && id <= kLastShotId) {
    const CSTGShotBase* s = Shot(id);
    return s != nullptr ? s->m_objectKind : 0;
  }
  if (id >= kFirstEffectId && id <= kLastEffectId && g_pSTGTaskEffect != nullptr) {
    const CSTGEffectBase* e = g_pSTGTaskEffect->GetEffect(id);
    return e != nullptr ? e->m_objectKind : 0;
  }
  return 0;
}

CSTGObjectBase* GetObjectById(int32_t id) {
  // Looks the object up twice, once for the kind and once for the pointer. The kind has already
  // proved the manager exists, so it is used directly.
  switch (GetObjectKind(id)) {
    case OBJ_ENEMY:
      return g_pSTGTaskEnemy->GetIdTableEntry(id);
    case OBJ_SHOT:
    case OBJ_LASER:
    case OBJ_SINUATE_LASER:
      return Shot(id);
    case OBJ_EFFECT:
    case OBJ_SPELL:
      return g_pSTGTaskEffect->GetEffect(id);
    default:
      return nullptr;
  }
}

bool CollideObjects(int32_t id1, int32_t id2) {
  const int32_t k1 = GetObjectKind(id1);
  const int32_t k2 = GetObjectKind(id2);
  // Must stand before the flag test below, which dereferences the first object.
  if (k1 == 0 || k2 == 0) return false;
  const CSTGObjectBase* first = GetObjectById(id1);
  // Kept: only the first object's flag is looked at.
  if (first->m_collisionToObject == 0) return false;
  // Only bullets and straight lasers take part. A sinuate laser, an enemy or an effect on either
  // side gives false.
  const bool shots = (k1 == OBJ_SHOT || k1 == OBJ_LASER) && (k2 == OBJ_SHOT || k2 == OBJ_LASER);
  if (!shots) return false;
  const CSTGShotBase* a = Shot(id1);
  const CSTGShotBase* b = Shot(id2);
  // A shot still in its delay hits nothing, and one such shot of the pair is enough.
  if (a->m_delay > 0 || b->m_delay > 0) return false;
  if (k1 == OBJ_SHOT && k2 == OBJ_SHOT) {
    return IsIntersectedCircleCircle(a->m_x, a->m_y, BulletRadius(*a), b->m_x, b->m_y,
                                     BulletRadius(*b));
  }
  if (k1 == OBJ_LASER && k2 == OBJ_LASER) {
    const CSTGObjLaser* la = AsLaser(a);
    const CSTGObjLaser* lb = AsLaser(b);
    // The kind is only a number in the object, so the class is confirmed before the length and
    // width are read.
    if (la == nullptr || lb == nullptr) return false;
    double ax, ay, bx, by;
    LaserEnd(*a, la->m_length, &ax, &ay);
    LaserEnd(*b, lb->m_length, &bx, &by);
    return IsIntersectedLineLine(a->m_x, a->m_y, ax, ay, la->m_width, b->m_x, b->m_y, bx, by,
                                 lb->m_width);
  }
  // Sorts the mixed pair by role, so the geometry is the same in either order of the ids. The
  // order matters only for the flag test above.
  const CSTGShotBase* bullet = k1 == OBJ_SHOT ? a : b;
  const CSTGShotBase* laser_shot = k1 == OBJ_SHOT ? b : a;
  const CSTGObjLaser* laser = AsLaser(laser_shot);
  // A laser whose m_widening is below 1 does not hit a bullet yet.
  if (laser == nullptr || laser->m_widening < 1.0f) return false;
  double ex, ey;
  LaserEnd(*laser_shot, laser->m_length, &ex, &ey);
  return IsIntersectedLineCircle(laser_shot->m_x, laser_shot->m_y, ex, ey, laser->m_width,
                                 bullet->m_x, bullet->m_y, BulletRadiusAgainstLaser(*bullet));
}
