// The effect-object built-ins: setting up a script's effect object by its id, and a spell
// object's bomb areas. An id that names no such object (an enemy, a bullet, a built-in effect,
// nothing) changes nothing and gives false.
#include "base/real_to_int.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/obj_effect.h"
#include "stg/world/stg_task_effect.h"

namespace {

using namespace builtin_values;

CSTGObjEffect* Find(const value& id) {
  if (g_pSTGTaskEffect == nullptr) return nullptr;
  return dynamic_cast<CSTGObjEffect*>(g_pSTGTaskEffect->GetEffect(RealToInt(id.as_real())));
}

// Does `change` to the effect object whose id is the first argument; whether there is one.
template <typename Change>
value* OnEffect(value* r, kw::script_machine* m, const value* a, Change change) {
  CSTGObjEffect* o = Find(a[0]);
  if (o != nullptr) change(*o);
  return Boolean(r, m, o != nullptr);
}

value* SetTexture(value* r, kw::script_machine* m, int, value* a) {
  CSTGObjEffect* o = Find(a[0]);
  return Boolean(r, m, o != nullptr && o->SetTexture(kw::to_mbcs(a[1].as_string())));
}
value* SetRenderState(value* r, kw::script_machine* m, int, value* a) {
  return OnEffect(r, m, a, [a](CSTGObjEffect& o) { o.SetRenderState(I(a[1])); });
}
value* SetPrimitiveType(value* r, kw::script_machine* m, int, value* a) {
  return OnEffect(r, m, a, [a](CSTGObjEffect& o) { o.SetPrimitiveType(I(a[1])); });
}
value* SetScale(value* r, kw::script_machine* m, int, value* a) {
  return OnEffect(r, m, a, [a](CSTGObjEffect& o) { o.SetScale(F(a[1]), F(a[2])); });
}
value* SetAngle(value* r, kw::script_machine* m, int, value* a) {
  return OnEffect(r, m, a, [a](CSTGObjEffect& o) { o.SetAngleXYZ(F(a[1]), F(a[2]), F(a[3])); });
}
// The draw layer, unchecked (one outside 0 to 8 is never drawn); the work layer stays.
value* SetLayer(value* r, kw::script_machine* m, int, value* a) {
  return OnEffect(r, m, a, [a](CSTGObjEffect& o) { o.m_drawLayer = I(a[1]); });
}
value* CreateVertex(value* r, kw::script_machine* m, int, value* a) {
  return OnEffect(r, m, a, [a](CSTGObjEffect& o) { o.CreateVertex(I(a[1])); });
}
value* ResizeVertexCount(value* r, kw::script_machine* m, int, value* a) {
  return OnEffect(r, m, a, [a](CSTGObjEffect& o) { o.ResizeVertexCount(I(a[1])); });
}
value* SetVertexXY(value* r, kw::script_machine* m, int, value* a) {
  return OnEffect(r, m, a, [a](CSTGObjEffect& o) { o.SetVertexXY(I(a[1]), F(a[2]), F(a[3])); });
}
value* SetVertexUV(value* r, kw::script_machine* m, int, value* a) {
  return OnEffect(r, m, a, [a](CSTGObjEffect& o) { o.SetVertexUV(I(a[1]), I(a[2]), I(a[3])); });
}
value* SetVertexColor(value* r, kw::script_machine* m, int, value* a) {
  return OnEffect(r, m, a, [a](CSTGObjEffect& o) {
    o.SetVertexColor(I(a[1]), I(a[2]), I(a[3]), I(a[4]), I(a[5]));
  });
}

// A spell object's bomb areas last the frame they are laid in (the resolver empties its lists
// every frame); the owner is the object, the side the spell card's.
CSTGObjSpell* FindSpell(const value& id) { return dynamic_cast<CSTGObjSpell*>(Find(id)); }

value* SetIntersectionCircle(value* r, kw::script_machine* m, int, value* a) {
  CSTGObjSpell* o = FindSpell(a[0]);
  if (o != nullptr && g_pSTGTaskHit != nullptr) {
    g_pSTGTaskHit->AddBombCircle(F(a[1]), F(a[2]), F(a[3]), CSTGTaskHit::kSideSpell,
                                 a[4].as_real(), a[5].as_boolean() ? 1 : 0, o->m_taskId);
  }
  return Boolean(r, m, o != nullptr);
}
// The width is passed as it stands: it is the touching distance from the line.
value* SetIntersectionLine(value* r, kw::script_machine* m, int, value* a) {
  CSTGObjSpell* o = FindSpell(a[0]);
  if (o != nullptr && g_pSTGTaskHit != nullptr) {
    g_pSTGTaskHit->AddBombSegment(F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]),
                                  CSTGTaskHit::kSideSpell, a[6].as_real(),
                                  a[7].as_boolean() ? 1 : 0, o->m_taskId);
  }
  return Boolean(r, m, o != nullptr);
}

const BuiltinBinding kRows[] = {
    {"ObjEffect_SetTexture", 2, K("sp en pl sh st"), &SetTexture},
    {"ObjEffect_SetRenderState", 2, K("sp en pl sh st"), &SetRenderState},
    {"ObjEffect_SetPrimitiveType", 2, K("sp en pl sh st"), &SetPrimitiveType},
    {"ObjEffect_SetScale", 3, K("sp en pl sh st"), &SetScale},
    {"ObjEffect_SetAngle", 4, K("sp en pl sh st"), &SetAngle},
    {"ObjEffect_SetLayer", 2, K("sp en pl sh st"), &SetLayer},
    {"ObjEffect_CreateVertex", 2, K("sp en pl sh st"), &CreateVertex},
    {"ObjEffect_ResizeVertexCount", 2, K("sp en pl sh st"), &ResizeVertexCount},
    {"ObjEffect_SetVertexXY", 4, K("sp en pl sh st"), &SetVertexXY},
    {"ObjEffect_SetVertexUV", 4, K("sp en pl sh st"), &SetVertexUV},
    {"ObjEffect_SetVertexColor", 6, K("sp en pl sh st"), &SetVertexColor},
    // Kept: the scripts' spelling.
    {"ObjSpell_SetIntersecrionCircle", 6, K("sp"), &SetIntersectionCircle},
    {"ObjSpell_SetIntersecrionLine", 8, K("sp"), &SetIntersectionLine},
};

}  // namespace

extern const BuiltinBindingList kObjEffectBuiltins = QV_BINDING_LIST(kRows);
