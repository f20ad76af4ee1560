// What the bullet-firing built-ins of the enemy, stage and shot kinds share: the immediate
// bullets and lasers made from a built-in's arguments, their registration as enemy shots, and
// the pending-shot built-ins' conversions of their arguments into the host's pending list. The
// kinds differ only in whose list it is, the owner id and what they give back, so those stay
// with each kind's table.
#pragma once

#include <cstdint>
#include <optional>

#include "script/kw_value.h"
#include "stg/player/shot_pending.h"

class CSTGScriptKWBase;

class CSTGShotBase;
namespace kw {
class script_machine;
}

namespace shot_calls {

using kw::value;

// The owner id of an enemy shot that is no enemy's (the stage's, a stage shot script's, the
// Obj_Create sinuate laser): CHILD deletions never reach it.
inline constexpr int32_t kNoEnemy = 0x10000;

// CreateShot01 (x, y, speed, angle, graphic, delay), CreateShot02 (x, y, speed, angle,
// acceleration, limit speed, graphic, delay), CreateShot11 (x, y, vx, vy, graphic, delay:
// no acceleration, the limits equal the velocity), CreateShot12 (x, y, vx, vy, ax, ay,
// limit x, limit y, graphic, delay) and CreateLaser01 (x, y, speed, angle, length, width,
// graphic, delay), made from the built-in's arguments.
CSTGShotBase* MakeShot01(const value* a);
CSTGShotBase* MakeShot02(const value* a);
CSTGShotBase* MakeShot11(const value* a);
CSTGShotBase* MakeShot12(const value* a);
CSTGShotBase* MakeLaser01(const value* a);
// Registers the shot as an enemy shot of the owner and gives its object id; without a shot
// manager the shot is deleted and there is no id.
std::optional<int32_t> Register(CSTGShotBase* shot, int32_t owner_id);

// Obj_Create's shots: the script object of the kind (OBJ_SHOT, OBJ_LASER or
// OBJ_SINUATE_LASER), or null for any other kind.
CSTGShotBase* NewScriptObject(int32_t kind);
// A shot not yet going goes at its next check, drawn no more: no fade to see.
void EndWithoutFade(CSTGShotBase& shot);
// Obj_Delete of a shot id whose object lives: a script object (one Obj_Create made) ends at its
// next check without a fade; one already going and every other shot are left alone.
void EndScriptObject(int32_t id);

// Obj_Create of a script host: an effect object the host owns, or a script shot (OBJ_SHOT,
// OBJ_LASER, OBJ_SINUATE_LASER) registered as the owner's; -1 for any other kind or without a
// shot manager. Kept: the sinuate laser is no enemy's, so CHILD deletions pass it by.
int32_t CreateScriptObject(CSTGScriptKWBase& host, int32_t kind, int32_t owner_id);
// Obj_Delete of a script host: a script shot ends (EndScriptObject), an effect or spell object
// of the host's own is deleted; any other id is left alone.
void DeleteScriptObject(CSTGScriptKWBase& host, int32_t id);

// A schedule's result: one on a pending shot of another kind stops the script with the
// wrong-kind error naming the built-in.
void StopOnWrongKind(kw::script_machine* m, PendingResult result, const char* name);
// AddShot's result for the kinds whose script stops on a shot made its own child (equal ids):
// the host ends with the same-ids error.
void StopOnSameIds(CSTGScriptKWBase& host, kw::script_machine* m, PendingResult result);

float Real(const value& v);
int32_t Int(const value& v);
int32_t Graphic(const value& v);

// The pending-shot built-ins of a kind, bound as they stand, on the list of the calling host
// that ListOf finds (null: no host, nothing happens). Each hands the arguments of its name to
// the list and gives nothing back. CreateLaserC reads (id, x, y, length, width, graphic,
// delay): the enemy table's order differs and the enemy keeps its own.
template <PendingShotList* (*ListOf)(kw::script_machine*)>
struct PendingBuiltins {
  static value* CreateShotA(value* r, kw::script_machine* m, int, value* a) {
    if (PendingShotList* l = ListOf(m)) l->CreateShotA(Int(a[0]), Real(a[1]), Real(a[2]), Int(a[3]));
    return Nothing(r);
  }
  static value* CreateLaserA(value* r, kw::script_machine* m, int, value* a) {
    if (PendingShotList* l = ListOf(m)) {
      l->CreateLaserA(Int(a[0]), Real(a[1]), Real(a[2]), Real(a[3]), Real(a[4]), Graphic(a[5]),
                      Int(a[6]));
    }
    return Nothing(r);
  }
  static value* CreateLaserC(value* r, kw::script_machine* m, int, value* a) {
    if (PendingShotList* l = ListOf(m)) {
      l->CreateLaserC(Int(a[0]), Real(a[1]), Real(a[2]), Real(a[4]), Int(a[3]), Graphic(a[5]),
                      Int(a[6]));
    }
    return Nothing(r);
  }
  static value* SetShotKillTime(value* r, kw::script_machine* m, int, value* a) {
    if (PendingShotList* l = ListOf(m)) l->SetShotKillTime(Int(a[0]), Int(a[1]));
    return Nothing(r);
  }
  // The schedules stop the script on the wrong kind. Kept: SetShotDataA_XY's error names
  // SetShotDataA.
  static value* SetShotDataA(value* r, kw::script_machine* m, int, value* a) {
    if (PendingShotList* l = ListOf(m)) {
      StopOnWrongKind(m,
                      l->SetShotDataA(Int(a[0]), Int(a[1]), Real(a[2]), Real(a[3]), Real(a[4]),
                                      Real(a[5]), Real(a[6]), Graphic(a[7])),
                      "SetShotDataA");
    }
    return Nothing(r);
  }
  static value* SetShotDataA_XY(value* r, kw::script_machine* m, int, value* a) {
    if (PendingShotList* l = ListOf(m)) {
      StopOnWrongKind(m,
                      l->SetShotDataA_XY(Int(a[0]), Int(a[1]), Real(a[2]), Real(a[3]),
                                         Real(a[4]), Real(a[5]), Real(a[6]), Real(a[7]),
                                         Graphic(a[8])),
                      "SetShotDataA");
    }
    return Nothing(r);
  }
  static value* SetLaserDataA(value* r, kw::script_machine* m, int, value* a) {
    if (PendingShotList* l = ListOf(m)) {
      StopOnWrongKind(m,
                      l->SetLaserDataA(Int(a[0]), Int(a[1]), Real(a[2]), Real(a[3]), Real(a[4]),
                                       Real(a[5]), Real(a[6])),
                      "SetLaserDataA");
    }
    return Nothing(r);
  }
  static value* SetLaserDataC(value* r, kw::script_machine* m, int, value* a) {
    if (PendingShotList* l = ListOf(m)) {
      StopOnWrongKind(m,
                      l->SetLaserDataC(Int(a[0]), Int(a[1]), Real(a[2]), Real(a[3]), Real(a[4]),
                                       Real(a[5]), Real(a[6])),
                      "SetLaserDataC");
    }
    return Nothing(r);
  }

 private:
  static value* Nothing(value* r) {
    *r = value();
    return r;
  }
};

}  // namespace shot_calls
