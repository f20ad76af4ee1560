// What the enemy kind's built-ins share: the calling enemy (the machine's owner), with the
// argument conversions and result values of every kind's built-ins.
#pragma once

#include <cstdint>

#include "script/kw_machine.h"
#include "script/kw_value.h"
#include "stg/host/builtin_values.h"
#include "stg/host/compiled_script_cache.h"
#include "stg/world/enemy_script_kw.h"

namespace enemy_builtins {

using kw::value;

// The enemy whose script calls; null for a machine that no enemy owns (the enemy table runs in
// enemy machines only, so the owner is never a host of another kind).
inline CSTGEnemyScriptKW* Caller(kw::script_machine* m) {
  CSTGScriptKWBase* host = CSTGScriptKWBase::FromMachine(m);
  return host != nullptr ? static_cast<CSTGEnemyScriptKW*>(host) : nullptr;
}

using builtin_values::Boolean;
using builtin_values::kAll;
using builtin_values::kChild;
using builtin_values::kShot;
using builtin_values::kShotWeakenDamage;
using builtin_values::F;
using builtin_values::I;
using builtin_values::Real;
using builtin_values::Text;
using builtin_values::Void;

// CreateEnemyFromScript's enemy, of the enemy and stage kinds: from (name, x, y, speed, angle,
// argument), the enemy of the script_enemy block `name` of `blocks`, which the caller's file
// holds under `cache_key` in the compiled-script cache, made but not yet added. The enemy has
// that key from the start, so what it looks up in its "Initialize" comes from its creator's
// file as later. Null once an unknown name or a block of another kind has ended the caller's
// script with its error.
CSTGEnemyScriptKW* NewBlockEnemy(CSTGScriptKWBase& caller, kw::script_machine* m,
                                 const ScriptBlockMap& blocks, const std::string& cache_key,
                                 const value* a);
// The placement of the enemy of CreateEnemyFromScript and CreateEnemyFromFile: the arguments
// after the name or path.
EnemyCreateInfo PlacedEnemy(const value* a);

}  // namespace enemy_builtins
