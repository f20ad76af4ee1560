// What the built-ins of every kind share: the conversions of their arguments, the values they
// give back, and the setters of the host's drawing state (the scale, angles and colour the
// kinds' drawing built-ins draw with).
#pragma once

#include <cstdint>
#include <string>

#include "base/real_to_int.h"
#include "script/kw_machine.h"
#include "script/kw_value.h"
#include "stg/host/script_kw_base.h"

namespace builtin_values {

using kw::value;

// The script constants ALL, SHOT and CHILD, as the mass deletions, the bullet counts and the
// motion blurs read them.
inline constexpr int32_t kAll = 256;
inline constexpr int32_t kShot = 257;
inline constexpr int32_t kChild = 258;
// The damage SHOT deals when it weakens the enemy bullets: those of normal life fall, the
// resistant (far more life) stay.
inline constexpr int32_t kShotWeakenDamage = 256;

// A real argument in single precision, an integer argument (truncated like every whole-number
// argument of the scripts) and a text argument in code page 932.
inline float F(const value& v) { return static_cast<float>(v.as_real()); }
inline int32_t I(const value& v) { return RealToInt(v.as_real()); }
inline std::string Text(const value& v) { return kw::to_mbcs(v.as_string()); }

inline value* Real(value* r, kw::script_machine* m, double d) {
  *r = value(m->get_type_manager()->get_real_type(), d);
  return r;
}
inline value* Boolean(value* r, kw::script_machine* m, bool b) {
  *r = value(m->get_type_manager()->get_boolean_type(), b);
  return r;
}
inline value* String(value* r, kw::script_machine* m, const std::string& s) {
  *r = value(m->get_type_manager()->get_string_type(), kw::to_wide(s));
  return r;
}
inline value* Void(value* r) {
  *r = value();
  return r;
}

// SetGraphicScale (also bound as SetGraphicExpansion), SetGraphicAngle, SetAlpha and SetColor
// of a kind, on the drawing state of the host HostOf finds (a null host: nothing happens).
// Each stores its arguments as they stand and gives nothing back; the kinds keep their own
// rectangles, which they store in their own fields.
template <auto HostOf>
struct DrawStateBuiltins {
  static value* SetGraphicScale(value* r, kw::script_machine* m, int, value* a) {
    if (CSTGScriptKWBase* h = HostOf(m)) {
      h->m_scaleX = F(a[0]);
      h->m_scaleY = F(a[1]);
    }
    return Void(r);
  }
  static value* SetGraphicAngle(value* r, kw::script_machine* m, int, value* a) {
    if (CSTGScriptKWBase* h = HostOf(m)) {
      h->m_angleX = F(a[0]);
      h->m_angleY = F(a[1]);
      h->m_angleZ = F(a[2]);
    }
    return Void(r);
  }
  static value* SetAlpha(value* r, kw::script_machine* m, int, value* a) {
    if (CSTGScriptKWBase* h = HostOf(m)) h->m_alpha = I(a[0]);
    return Void(r);
  }
  static value* SetColor(value* r, kw::script_machine* m, int, value* a) {
    if (CSTGScriptKWBase* h = HostOf(m)) {
      h->m_red = I(a[0]);
      h->m_green = I(a[1]);
      h->m_blue = I(a[2]);
    }
    return Void(r);
  }
};

}  // namespace builtin_values
