// Math, random-number and conversion built-ins shared by the script kinds: trigonometry in
// degrees, logarithms, the application's and the play's generators, the engine's integer
// conversion, text conversion, a numeric integral, a segment-and-circle test and the version.
#include <cmath>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/real_to_int.h"
#include "directx/collision_geometry.h"
#include "script/kw_machine.h"
#include "script/script_base.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/host/stg_play_state.h"

namespace {

// Kept: the engine's own factors, slightly off pi / 180 and 180 / pi (cos(90) is not 0 and
// atan2(1, 0) is 89.9999974955219); scripts and replays see exactly these values.
constexpr double kDegreesToRadians = 0.017453293005625408;
constexpr double kRadiansToDegrees = 57.29577791868204;
// The engine's version, also in the window title.
constexpr const char16_t* kVersionText = u"v0.12m";

using namespace builtin_values;

value* Cos(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, std::cos(a[0].as_real() * kDegreesToRadians));
}
value* Sin(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, std::sin(a[0].as_real() * kDegreesToRadians));
}
value* Tan(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, std::tan(a[0].as_real() * kDegreesToRadians));
}
value* Acos(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, std::acos(a[0].as_real()) * kRadiansToDegrees);
}
value* Asin(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, std::asin(a[0].as_real()) * kRadiansToDegrees);
}
value* Atan(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, std::atan2(a[0].as_real(), 1.0) * kRadiansToDegrees);
}
// (y, x): the first argument is y.
value* Atan2(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, std::atan2(a[0].as_real(), a[1].as_real()) * kRadiansToDegrees);
}
value* Log(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, std::log(a[0].as_real()));
}
value* Log10(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, std::log10(a[0].as_real()));
}

// The application's generator, which the game world draws from too.
value* Rand(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, GameRandom().GetReal(a[0].as_real(), a[1].as_real()));
}
value* RandInt(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, GameRandom().GetInt(RealToInt(a[0].as_real()), RealToInt(a[1].as_real())));
}

// The play's own generator; without a play there is none (0, and no seed to set).
value* Prand(value* r, kw::script_machine* m, int, value* a) {
  if (g_pSTGSystem == nullptr) return Real(r, m, 0.0);
  return Real(r, m, g_pSTGSystem->m_playRandom.GetReal(a[0].as_real(), a[1].as_real()));
}
value* PrandInt(value* r, kw::script_machine* m, int, value* a) {
  if (g_pSTGSystem == nullptr) return Real(r, m, 0.0);
  return Real(r, m, g_pSTGSystem->m_playRandom.GetInt(RealToInt(a[0].as_real()),
                                                       RealToInt(a[1].as_real())));
}
value* Psrand(value* r, kw::script_machine*, int, value* a) {
  if (g_pSTGSystem != nullptr) {
    g_pSTGSystem->m_playRandom.Initialize(static_cast<uint32_t>(RealToInt(a[0].as_real())));
  }
  *r = value();
  return r;
}

value* Int(value* r, kw::script_machine* m, int, value* a) {
  return Real(r, m, RealToInt(a[0].as_real()));
}

value* ToString(value* r, kw::script_machine* m, int, value* a) {
  *r = value(m->get_type_manager()->get_string_type(), a[0].as_string());
  return r;
}

// Left sums of the expression in x, each sample evaluated by the older interpreter's math-only
// evaluator in a fresh interpreter. Sampling also stops once x no longer advances (a step below
// the precision of x would otherwise never end the loop).
value* Integral(value* r, kw::script_machine* m, int, value* a) {
  const double lo = a[0].as_real();
  const double hi = a[1].as_real();
  const double n = a[2].as_real();
  const std::string expr = kw::to_mbcs(a[3].as_string());
  const double step = (hi - lo) / n;
  double sum = 0.0;
  // No sample without a finite positive step (b below a, n of 0 or below, no number).
  if (n > 0.0 && step > 0.0 && std::isfinite(step)) {
    for (double x = lo; x <= hi;) {
      CScriptBase interpreter;
      interpreter.Reset();
      interpreter.DeclareVariable("x", x);
      sum = sum + interpreter.EvaluateMathOnly(expr) * step;
      const double next = x + step;
      if (!(next > x)) break;
      x = next;
    }
  }
  return Real(r, m, sum);
}

value* CollisionLineCircle(value* r, kw::script_machine* m, int, value* a) {
  bool hit = IsIntersectedLineCircle(a[0].as_real(), a[1].as_real(), a[2].as_real(),
                                     a[3].as_real(), a[4].as_real(), a[5].as_real(),
                                     a[6].as_real(), a[7].as_real());
  *r = value(m->get_type_manager()->get_boolean_type(), hit);
  return r;
}

value* GetVersion(value* r, kw::script_machine* m, int, value*) {
  *r = value(m->get_type_manager()->get_string_type(), kVersionText);
  return r;
}

const BuiltinBinding kRows[] = {
    {"cos", 1, K("sp en pl sh st"), &Cos},
    {"sin", 1, K("sp en pl sh st"), &Sin},
    {"tan", 1, K("sp en pl sh st"), &Tan},
    {"acos", 1, K("sp en pl sh st"), &Acos},
    {"asin", 1, K("sp en pl sh st"), &Asin},
    {"atan", 1, K("sp en pl sh st"), &Atan},
    {"atan2", 2, K("sp en pl sh st"), &Atan2},
    {"log", 1, K("sp en pl sh st"), &Log},
    {"log10", 1, K("sp en pl sh st"), &Log10},
    {"rand", 2, K("sp en pl sh st"), &Rand},
    {"rand_int", 2, K("sp en pl sh st"), &RandInt},
    {"prand", 2, K("sp en pl sh st"), &Prand},
    {"prand_int", 2, K("sp en pl sh st"), &PrandInt},
    {"psrand", 1, K("sp en pl sh st"), &Psrand},
    {"int", 1, K("sp en pl sh st"), &Int},
    {"ToString", 1, K("all six"), &ToString},
    {"integral", 4, K("sp en pl sh st"), &Integral},
    {"Collision_Line_Circle", 8, K("sp en pl"), &CollisionLineCircle},
    {"GetVersion", 0, K("all six"), &GetVersion},
};

}  // namespace

extern const BuiltinBindingList kMathBuiltins = QV_BINDING_LIST(kRows);
