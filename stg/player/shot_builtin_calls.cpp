/*
 * Turns script arguments into shots and script objects, and ends those objects by id. A new shot
 * belongs to its caller until Register hands it to the shot manager or deletes it. Deletion picks
 * the path by the id's kind: shots are marked to go at their next check, while effects are passed
 * on with their host. The Stop functions turn a pending list's result into a script error.
 */
#include "stg/player/shot_builtin_calls.h"

#include <typeinfo>

#include "base/real_to_int.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_catalog.h"
#include "stg/host/object_ids.h"
#include "stg/host/script_effects.h"
#include "stg/host/script_kw_base.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_sinuate.h"
#include "stg/player/stg_task_shot.h"

namespace shot_calls {

namespace {

float F(const value& v) { return Real(v); }
int32_t I(const value& v) { return Int(v); }

}  // namespace

float Real(const value& v) { return static_cast<float>(v.as_real()); }
int32_t Int(const value& v) { return RealToInt(v.as_real()); }
// The script's real becomes an integer first, and that integer is then mapped to a shot graphic
// id.
int32_t Graphic(const value& v) { return ToShotGraphicId(Int(v)); }

CSTGShotBase* NewScriptObject(int32_t kind) {
  switch (kind) {
    case OBJ_SHOT: return new CSTGObjShot;
    case OBJ_LASER: return new CSTGObjLaser;
    case OBJ_SINUATE_LASER: return new CSTGObjSinuatableLaser;
    default: return nullptr;
  }
}

// The counter starts at its limit: the next fade step makes it 61, which passes the test against
// 60 and ends the shot. One already fading keeps its counter and alpha.
void EndWithoutFade(CSTGShotBase& s) {
  if (s.m_fading == 1) return;
  s.m_fading = 1;
  s.m_drawAlpha = 0;
  s.m_fadeCounter = kShotFadeFrames;
}

void EndScriptObject(int32_t id) {
  CSTGShotBase* s = g_pSTGTaskShot != nullptr ? g_pSTGTaskShot->GetShot(id) : nullptr;
  if (s == nullptr) return;
  // The exact dynamic type is compared, so even a class derived from one of these three would be
  // left alone.
  const std::type_info& t = typeid(*s);
  const bool script_object = t == typeid(CSTGObjShot) || t == typeid(CSTGObjLaser) ||
                             t == typeid(CSTGObjSinuatableLaser);
  if (script_object) EndWithoutFade(*s);
}

// Effects branch off first because the host owns them, not the shot manager; they ignore owner_id.
int32_t CreateScriptObject(CSTGScriptKWBase& host, int32_t kind, int32_t owner_id) {
  if (kind == OBJ_EFFECT) return CreateOwnedEffectObject(host, OBJ_EFFECT);
  CSTGShotBase* shot = NewScriptObject(kind);
  if (shot == nullptr) return -1;
  return Register(shot, kind == OBJ_SINUATE_LASER ? kNoEnemy : owner_id).value_or(-1);
}

void DeleteScriptObject(CSTGScriptKWBase& host, int32_t id) {
  switch (GetObjectKind(id)) {
    case OBJ_SHOT:
    case OBJ_LASER:
    case OBJ_SINUATE_LASER:
      EndScriptObject(id);
      break;
    case OBJ_EFFECT:
    case OBJ_SPELL:
      DeleteOwnedEffectObject(host, id);
      break;
    default:
      break;
  }
}

void StopOnWrongKind(kw::script_machine* m, PendingResult result, const char* name) {
  if (result == PendingResult::kWrongKind) m->raise_error(PendingWrongKindMessage(name));
}

// Unlike StopOnWrongKind, this also marks the host as ended.
void StopOnSameIds(CSTGScriptKWBase& host, kw::script_machine* m, PendingResult result) {
  if (result != PendingResult::kSameIds) return;
  host.m_ended = 1;
  m->raise_error(PendingSameIdsMessage());
}

CSTGShotBase* MakeShot01(const value* a) {
  return new CSTGShot301(F(a[0]), F(a[1]), F(a[2]), F(a[3]), Graphic(a[4]), I(a[5]),
                         kShotLifeBullet);
}
CSTGShotBase* MakeShot02(const value* a) {
  return new CSTGShot311(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), Graphic(a[6]),
                         I(a[7]), kShotLifeBullet);
}
// The velocity is passed twice, as start and as limit: vx 2 and vy -3 give acceleration 0, 0 and
// limits 2, -3.
CSTGShotBase* MakeShot11(const value* a) {
  const float vx = F(a[2]);
  const float vy = F(a[3]);
  return new CSTGShot321(F(a[0]), F(a[1]), vx, vy, 0, 0, vx, vy, Graphic(a[4]), I(a[5]),
                         kShotLifeBullet);
}
CSTGShotBase* MakeShot12(const value* a) {
  return new CSTGShot321(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]), F(a[7]),
                         Graphic(a[8]), I(a[9]), kShotLifeBullet);
}
CSTGShotBase* MakeLaser01(const value* a) {
  return new CSTGLaser211(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), I(a[5]), Graphic(a[6]),
                          I(a[7]));
}

// Takes ownership in both cases: after an empty result the pointer is dangling and must not be
// used.
std::optional<int32_t> Register(CSTGShotBase* shot, int32_t owner_id) {
  if (g_pSTGTaskShot == nullptr) {
    delete shot;
    return std::nullopt;
  }
  return g_pSTGTaskShot->RegisterShot(shot, kOwnerEnemy, owner_id);
}

}  // namespace shot_calls
