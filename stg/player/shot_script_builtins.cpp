// The shot kind's own built-ins (the machine's owner is the CSTGShotScriptKW that runs the
// block), and CreateShotFromScript of the three kinds that have it: each makes a shot script
// from a "script_shot" block of its host's file.
#include <typeinfo>

#include "base/real_to_int.h"
#include "script/kw_machine.h"
#include "script/kw_value.h"
#include "stg/host/builtin_catalog.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/host/object_ids.h"
#include "stg/host/script_effects.h"
#include "stg/player/shot_builtin_calls.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_script_kw.h"
#include "stg/player/shot_sinuate.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/enemy_script_kw.h"
#include "directx/direct_graphics.h"
#include "platform/cp932.h"

namespace {

using namespace builtin_values;

using shot_calls::kNoEnemy;

// The handlers below test this pointer for null and then return no value or a neutral number, so a
// machine without a shot host raises no error here.
CSTGShotScriptKW* Shot(kw::script_machine* m) {
  return CSTGScriptKWBase::HostFromMachine<CSTGShotScriptKW>(m);
}
using Draw = DrawStateBuiltins<&Shot>;
using shot_calls::Graphic;

// --- CreateShotFromScript of the three kinds ---

value* FromBlock(value* r, kw::script_machine* m, value* a, CSTGScriptKWBase* host,
                 const std::string& cache_key, int32_t owner_id) {
  // The three wrappers below differ only in the cache key and the owner id they pass; the lookup,
  // the result and the error handling are shared here.
  if (host == nullptr) return Void(r);
  // The compiled blocks are keyed by byte strings, so the script's string is converted before the
  // lookup.
  const std::string name = kw::to_mbcs(a[0].as_string());
  int32_t id = kShotNoId;
  const ShotScriptLookup found = CreateShotScriptFromBlock(
      *host, cache_key, name, F(a[1]), F(a[2]), F(a[3]), F(a[4]), I(a[5]), a[6], owner_id, &id);
  switch (found) {
    // kMade does not promise a bullet: when ShotScriptMayStart refuses, the lookup still answers
    // kMade and the script receives kShotNoId as its number.
    case ShotScriptLookup::kMade: return Real(r, m, id);
    case ShotScriptLookup::kNotCached: return Void(r);
    default:
      // Marks the host as ended as well as raising the error. For a shot script this makes Work
      // skip "MainLoop" from then on, Render draw nothing and Retire leave out "Finalize".
      host->m_ended = 1;
      m->raise_error(ShotScriptLookupMessage(found, name));
      return Void(r);
  }
}
value* ShotCreateShotFromScript(value* r, kw::script_machine* m, int, value* a) {
  CSTGShotScriptKW* s = Shot(m);
  if (s == nullptr) return Void(r);
  // The new bullet is looked up in the same cached file as its maker and belongs to this bullet's
  // own object id, not to the enemy behind it.
  return FromBlock(r, m, a, s, s->m_sharedPath, s->GetObjectId());
}
value* EnemyCreateShotFromScript(value* r, kw::script_machine* m, int, value* a) {
  auto* e = CSTGScriptKWBase::HostFromMachine<CSTGEnemyScriptKW>(m);
  if (e == nullptr) return Void(r);
  return FromBlock(r, m, a, e, e->m_sharedPath, e->m_taskId);
}
value* StageCreateShotFromScript(value* r, kw::script_machine* m, int, value* a) {
  // The stage row accepts the plain script base as host, so it uses m_scriptPath as the cache key
  // and kNoEnemy as the owner.
  CSTGScriptKWBase* host = CSTGScriptKWBase::FromMachine(m);
  if (host == nullptr) return Void(r);
  return FromBlock(r, m, a, host, host->m_scriptPath, kNoEnemy);
}

// --- position and movement ---

value* SetX(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) {
    s->m_x = F(a[0]);
    // Work calls m_motion.Update right after "MainLoop", so a move still under way has to be
    // stopped or it would carry the bullet off the position just set. SetY does the same, which
    // means that setting one coordinate ends the motion in both.
    s->m_motion.Stop(*s);
  }
  return Void(r);
}
value* SetY(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) {
    s->m_y = F(a[0]);
    s->m_motion.Stop(*s);
  }
  return Void(r);
}
value* SetSpeed(value* r, kw::script_machine* m, int, value* a) {
  // Unlike SetX and SetY, this leaves m_motion alone. The new speed is already in place when
  // Update runs later in the same Work.
  if (CSTGShotScriptKW* s = Shot(m)) s->m_speed = F(a[0]);
  return Void(r);
}
value* SetAngle(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) s->m_angle = F(a[0]);
  return Void(r);
}
value* SetMovePosition01(value* r, kw::script_machine* m, int, value* a) {
  // The numbers only go to m_motion here. Its Update runs after "MainLoop" within Work, so a move
  // ordered there reaches the Update of the same frame. The other SetMovePosition built-ins work
  // the same way with more arguments.
  if (CSTGShotScriptKW* s = Shot(m)) s->m_motion.MoveTo01(*s, F(a[0]), F(a[1]), F(a[2]));
  return Void(r);
}
value* SetMovePosition02(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) s->m_motion.MoveTo02(*s, F(a[0]), F(a[1]), F(a[2]));
  return Void(r);
}
value* SetMovePosition03(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) s->m_motion.MoveTo03(*s, F(a[0]), F(a[1]), F(a[2]), F(a[3]));
  return Void(r);
}
value* SetMovePositionHermite(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) {
    s->m_motion.MoveHermite(*s, F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]));
  }
  return Void(r);
}
value* SetMovePositionRandom01(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) {
    s->m_motion.MoveRandom01(*s, F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]));
  }
  return Void(r);
}
value* GetX(value* r, kw::script_machine* m, int, value*) {
  CSTGShotScriptKW* s = Shot(m);
  // A missing host reads as 0, so a script cannot tell it from a bullet that stands at 0.
  return Real(r, m, s != nullptr ? s->m_x : 0.0);
}
value* GetY(value* r, kw::script_machine* m, int, value*) {
  CSTGShotScriptKW* s = Shot(m);
  return Real(r, m, s != nullptr ? s->m_y : 0.0);
}
value* GetSpeed(value* r, kw::script_machine* m, int, value*) {
  CSTGShotScriptKW* s = Shot(m);
  return Real(r, m, s != nullptr ? s->m_speed : 0.0);
}
value* GetAngle(value* r, kw::script_machine* m, int, value*) {
  CSTGShotScriptKW* s = Shot(m);
  return Real(r, m, s != nullptr ? s->m_angle : 0.0);
}
value* GetAngleToPlayer(value* r, kw::script_machine* m, int, value*) {
  CSTGShotScriptKW* s = Shot(m);
  // The fallback is 90 degrees here, not the 0 that the other getters use.
  return Real(r, m, s != nullptr ? s->ComputeAngleToPlayer() : 90.0);
}

// --- the shot manager's state ---

value* SetShotDirectionType(value* r, kw::script_machine*, int, value* a) {
  // The direction type is held by the shot manager and not by a bullet, so a change made by one
  // script is seen by whatever else reads it there. This is also why enemy and stage scripts can
  // share the row without a host lookup.
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->m_directionType = I(a[0]);
  return Void(r);
}

// --- bullets at once ---

// Owned by the shot script's owner, but CreateShot11 and 12 by the shot script itself.
template <CSTGShotBase* (*Make)(const value*), bool kOwn = false>
value* Fire(value* r, kw::script_machine* m, int, value* a) {
  // Make runs only once a host is known, so no bullet is built that nobody would register.
  // Example: a script shot made by enemy 12 fires CreateShot01 under owner 12, while its
  // CreateShot11 is registered under the script shot's own object id.
  if (CSTGShotScriptKW* s = Shot(m)) {
    shot_calls::Register(Make(a), kOwn ? s->GetObjectId() : s->m_ownerId);
  }
  return Void(r);
}

// --- pending shots ---

PendingShotList* Pending(kw::script_machine* m) {
  // The list is a member of the bullet, so the pointer is good only while the bullet lives and is
  // fetched anew for a call.
  CSTGShotScriptKW* s = Shot(m);
  return s != nullptr ? &s->m_pendingShots : nullptr;
}
using Pendings = shot_calls::PendingBuiltins<&Pending>;
// Equal ids stop the shot's script.
value* AddShot(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) {
    // The pending list itself detects equal ids; StopOnSameIds turns its answer into the end of
    // this script.
    shot_calls::StopOnSameIds(*s, m, s->m_pendingShots.AddShot(I(a[0]), I(a[1]), I(a[2]), F(a[3])));
  }
  return Void(r);
}
// Under the shot's owner's id.
value* FireShot(value* r, kw::script_machine* m, int, value* a) {
  CSTGShotScriptKW* s = Shot(m);
  if (s == nullptr) return Void(r);
  // An empty optional means that there is no id to report, and the script then gets no value
  // instead of a number it could mistake for an object.
  std::optional<int32_t> id = s->m_pendingShots.FireShot(I(a[0]), s->m_ownerId);
  return id ? Real(r, m, *id) : Void(r);
}

// --- script objects ---

value* ObjCreate(value* r, kw::script_machine* m, int, value* a) {
  CSTGShotScriptKW* s = Shot(m);
  // Without a host the script gets -1 as a number, where FireShot would return no value.
  if (s == nullptr) return Real(r, m, -1);
  return Real(r, m, shot_calls::CreateScriptObject(*s, I(a[0]), s->m_ownerId));
}
// Only objects made by Obj_Create end (at their next check, without a fade).
value* ObjDelete(value* r, kw::script_machine* m, int, value* a) {
  CSTGShotScriptKW* s = Shot(m);
  if (s != nullptr) shot_calls::DeleteScriptObject(*s, I(a[0]));
  return Void(r);
}

// --- drawing ---

value* DrawGraphic(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) s->DrawGraphic(F(a[0]), F(a[1]));
  return Void(r);
}
value* SetTexture(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) s->SetTexture(kw::to_mbcs(a[0].as_string()));
  return Void(r);
}
value* SetGraphicRect(value* r, kw::script_machine* m, int, value* a) {
  // The rectangle is more than a look: SetCollisionBDefault derives its hit circles from it and
  // the laser strip cuts its slices out of it, so changing it can change what the bullet hits.
  if (CSTGShotScriptKW* s = Shot(m)) s->m_graphicRect = {I(a[0]), I(a[1]), I(a[2]), I(a[3])};
  return Void(r);
}
// "ALPHA", "ADD", "MULTIPLY", "SUBTRACT" are the constants 1 .. 4; others change nothing.
value* SetRenderState(value* r, kw::script_machine*, int, value* a) {
  const int32_t mode = I(a[0]);
  // The mode goes straight to the graphics device, so it also applies to what is drawn next by
  // others. Render sets alpha blending again before each "DrawLoop", so a script that wants
  // another mode has to ask for it in every frame.
  if (mode >= 1 && mode <= 4 && g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(mode);
  return Void(r);
}
value* DrawGraphicDefault(value* r, kw::script_machine* m, int, value*) {
  if (CSTGShotScriptKW* s = Shot(m)) s->DrawGraphicDefault();
  return Void(r);
}
value* DrawLaser(value* r, kw::script_machine* m, int, value*) {
  CSTGShotScriptKW* s = Shot(m);
  // Only an existing bullet that is not in laser mode raises the error. A missing shot manager
  // draws nothing but still counts as success.
  if (s != nullptr && !s->DrawLaser()) {
    m->raise_error(cp932::Lit("SetLaserが使われていないのにDrawLaserを呼び出しました"));
  }
  return Void(r);
}

// --- the bullet's look and body ---

value* SetDefault(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) {
    // All three steps are needed for the plain look: DrawGraphicDefault returns early while
    // m_laser is 1 or a texture is set, so a leftover of either would hide the graphic chosen
    // here.
    s->SetGraphicFromType(Graphic(a[0]));
    s->m_laser = 0;
    s->ClearTexture();
  }
  return Void(r);
}
value* SetLaser(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) {
    s->m_laserWidth = F(a[0]);
    // The length is a number of trail points, one added per Work, and is raised to at least 8: a
    // script asking for 3 gets 8, one asking for 20 keeps 20. DrawLaserStrip divides by it.
    const int32_t length = I(a[1]);
    s->m_laserLength = length < CSTGShotScriptKW::kMinLaserLength ? CSTGShotScriptKW::kMinLaserLength
                                                                  : length;
    s->SetGraphicFromType(Graphic(a[2]));
    // From now on Work records positions. The trail is not filled here, so a new laser grows point
    // by point over the following frames.
    s->m_laser = 1;
    s->ClearTexture();
  }
  return Void(r);
}
value* SetCollisionB(value* r, kw::script_machine* m, int, value* a) {
  if (CSTGShotScriptKW* s = Shot(m)) {
    // The circle is placed by the script's own numbers, not by m_x and m_y, so a script that wants
    // it on the bullet has to pass the current position.
    s->AddAttackCircle(F(a[0]), F(a[1]), F(a[2]), CSTGTaskHit::kSideEnemy, 0);
  }
  return Void(r);
}
value* SetCollisionBDefault(value* r, kw::script_machine* m, int, value*) {
  if (CSTGShotScriptKW* s = Shot(m)) {
    // Position, rectangle and angle are read at the moment of the call, so a SetDefault or
    // SetGraphicRect meant to shape the circles has to come before it.
    s->RegisterHitCircles(s->m_x, s->m_y, s->m_graphicRect, s->m_angle, s->m_ownerKind,
                          s->GetObjectId());
  }
  return Void(r);
}
value* SetCollisionLaser(value* r, kw::script_machine* m, int, value*) {
  CSTGShotScriptKW* s = Shot(m);
  // A trail still too short for a segment counts as success, so calling this in the first frames
  // after SetLaser raises no error.
  if (s != nullptr && !s->SetCollisionLaser()) {
    m->raise_error(cp932::Lit("SetLaserが使われていないのにSetCollisionLaserを呼び出しました"));
  }
  return Void(r);
}
value* SetBombResist(value* r, kw::script_machine* m, int, value*) {
  // Life is raised, not switched off: the bullet swaps the constructor's kShotLifeBullet for a
  // large but finite value.
  if (CSTGShotScriptKW* s = Shot(m)) s->m_life = CSTGShotScriptKW::kBombResistLife;
  return Void(r);
}
value* End(value* r, kw::script_machine* m, int, value*) {
  // Only the counter is set; the running event goes on to its end and CheckDelete acts in a later
  // Work. With a delay of 3 left, the next two Works bring it to 1 and the third lets the bullet
  // end. "MainLoop" still runs in the two that wait.
  if (CSTGShotScriptKW* s = Shot(m)) s->m_killTime = 0;
  return Void(r);
}
// The result is overwritten in both cases, so without a host the script sees an empty value and
// not what r held before.
value* GetArgument(value* r, kw::script_machine* m, int, value*) {
  CSTGShotScriptKW* s = Shot(m);
  *r = s != nullptr ? s->m_argument : value();
  return r;
}
value* OnDelay(value* r, kw::script_machine* m, int, value*) {
  CSTGShotScriptKW* s = Shot(m);
  // Work lowers the delay before it runs "MainLoop". A bullet made with a delay of 1 therefore
  // answers true in "Initialize" and false in its first "MainLoop".
  return Boolean(r, m, s != nullptr && s->m_delay > 0);
}
value* GetDelayTime(value* r, kw::script_machine* m, int, value*) {
  CSTGShotScriptKW* s = Shot(m);
  // For the same reason a bullet made with a delay of 3 reads 3 in "Initialize" and 2 in its first
  // "MainLoop".
  return Real(r, m, s != nullptr ? s->m_delay : 0);
}

// A row holds the script name, the argument count, the kinds of host that see it and the handler.
// The handlers index a[] without checking a count, so the number must cover the highest index they
// read: SetLaser reads a[0] to a[2] and has 3. One name may have a row per kind, as
// CreateShotFromScript does, and two names may share a handler, as SetGraphicExpansion and
// SetGraphicScale do.
const BuiltinBinding kRows[] = {
    {"CreateShotFromScript", 7, K("sh"), &ShotCreateShotFromScript},
    {"CreateShotFromScript", 7, K("en"), &EnemyCreateShotFromScript},
    {"CreateShotFromScript", 7, K("st"), &StageCreateShotFromScript},
    {"SetX", 1, K("sh"), &SetX},
    {"SetY", 1, K("sh"), &SetY},
    {"SetSpeed", 1, K("sh"), &SetSpeed},
    {"SetAngle", 1, K("sh"), &SetAngle},
    {"SetMovePosition01", 3, K("sh"), &SetMovePosition01},
    {"SetMovePosition02", 3, K("sh"), &SetMovePosition02},
    {"SetMovePosition03", 4, K("sh"), &SetMovePosition03},
    {"SetMovePositionHermite", 7, K("sh"), &SetMovePositionHermite},
    {"SetMovePositionRandom01", 7, K("sh"), &SetMovePositionRandom01},
    {"GetX", 0, K("sh"), &GetX},
    {"GetY", 0, K("sh"), &GetY},
    {"GetSpeed", 0, K("sh"), &GetSpeed},
    {"GetAngle", 0, K("sh"), &GetAngle},
    {"GetAngleToPlayer", 0, K("sh"), &GetAngleToPlayer},
    {"SetShotDirectionType", 1, K("en sh st"), &SetShotDirectionType},
    {"SetShotKillTime", 2, K("sh"), &Pendings::SetShotKillTime},
    {"CreateShot01", 6, K("sh"), &Fire<shot_calls::MakeShot01>},
    {"CreateShot02", 8, K("sh"), &Fire<shot_calls::MakeShot02>},
    {"CreateShot11", 6, K("sh"), &Fire<shot_calls::MakeShot11, true>},
    {"CreateShot12", 10, K("sh"), &Fire<shot_calls::MakeShot12, true>},
    {"CreateLaser01", 8, K("sh"), &Fire<shot_calls::MakeLaser01>},
    {"CreateShotA", 4, K("sh"), &Pendings::CreateShotA},
    {"CreateLaserA", 7, K("sh"), &Pendings::CreateLaserA},
    {"CreateLaserC", 7, K("sh"), &Pendings::CreateLaserC},
    {"SetShotDataA", 8, K("sh"), &Pendings::SetShotDataA},
    {"SetShotDataA_XY", 9, K("sh"), &Pendings::SetShotDataA_XY},
    {"SetLaserDataA", 7, K("sh"), &Pendings::SetLaserDataA},
    {"SetLaserDataC", 7, K("sh"), &Pendings::SetLaserDataC},
    {"AddShot", 4, K("sh"), &AddShot},
    {"FireShot", 1, K("sh"), &FireShot},
    {"Obj_Create", 1, K("sh"), &ObjCreate},
    {"Obj_Delete", 1, K("sh"), &ObjDelete},
    {"DrawGraphic", 2, K("sh"), &DrawGraphic},
    {"SetTexture", 1, K("sh"), &SetTexture},
    {"SetGraphicRect", 4, K("sh"), &SetGraphicRect},
    {"SetGraphicExpansion", 2, K("sh"), &Draw::SetGraphicScale},
    {"SetGraphicScale", 2, K("sh"), &Draw::SetGraphicScale},
    {"SetGraphicAngle", 3, K("sh"), &Draw::SetGraphicAngle},
    {"SetAlpha", 1, K("sh"), &Draw::SetAlpha},
    {"SetColor", 3, K("sh"), &Draw::SetColor},
    {"SetRenderState", 1, K("en pl sh st"), &SetRenderState},
    {"DrawGraphicDefault", 0, K("sh"), &DrawGraphicDefault},
    {"DrawLaser", 0, K("sh"), &DrawLaser},
    {"SetDefault", 1, K("sh"), &SetDefault},
    {"SetLaser", 3, K("sh"), &SetLaser},
    {"SetCollisionB", 3, K("sh"), &SetCollisionB},
    {"SetCollisionBDefault", 0, K("sh"), &SetCollisionBDefault},
    {"SetCollisionLaser", 0, K("sh"), &SetCollisionLaser},
    {"SetBombResist", 0, K("sh"), &SetBombResist},
    {"End", 0, K("sh"), &End},
    {"GetArgument", 0, K("sh"), &GetArgument},
    {"OnDelay", 0, K("sh"), &OnDelay},
    {"GetDelayTime", 0, K("sh"), &GetDelayTime},
};

}  // namespace

// A const object at namespace scope is local to its file by default; extern makes this list
// visible to other files while kRows stays private.
extern const BuiltinBindingList kShotScriptBuiltins = QV_BINDING_LIST(kRows);
