// What the enemy kind's built-ins share: the calling enemy (the machine's owner), argument
// conversions and the result values.
#pragma once

#include <cstdint>

#include "base/real_to_int.h"
#include "script/kw_machine.h"
#include "script/kw_value.h"
#include "stg/world/enemy_script_kw.h"

namespace enemy_builtins {

using kw::value;

// The enemy whose script calls; null for a machine that no enemy owns (the enemy table runs in
// enemy machines only, so the owner is never a host of another kind).
inline CSTGEnemyScriptKW* Caller(kw::script_machine* m) {
  CSTGScriptKWBase* host = CSTGScriptKWBase::FromMachine(m);
  return host != nullptr ? static_cast<CSTGEnemyScriptKW*>(host) : nullptr;
}

inline float F(const value& v) { return static_cast<float>(v.as_real()); }
inline int32_t I(const value& v) { return RealToInt(v.as_real()); }

inline value* Real(value* r, kw::script_machine* m, double d) {
  *r = value(m->get_type_manager()->get_real_type(), d);
  return r;
}
inline value* Boolean(value* r, kw::script_machine* m, bool b) {
  *r = value(m->get_type_manager()->get_boolean_type(), b);
  return r;
}
inline value* Void(value* r) {
  *r = value();
  return r;
}

}  // namespace enemy_builtins
