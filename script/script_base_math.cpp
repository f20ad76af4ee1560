// The interpreter's math functions, shared by both evaluators.
#include <cmath>
#include <string_view>

#include "base/real_to_int.h"
#include "script/script_base.h"
#include "script/wscript_services.h"

namespace {

// Kept: degrees use pi rounded to single precision (3.1415927410125732), so acos(0) is
// 89.9999975 and not 90; scripts and replays were made with these values.
constexpr double kDegreesToRadians = 0.017453293005625408;
// Uses the same rounded pi as the factor above, so atan(1) gives about 44.999999 and not 45.
constexpr double kRadiansToDegrees = 57.29577791868204;

enum class MathOp { kCos, kSin, kTan, kAcos, kAsin, kAtan, kAtan2, kLog, kLog10, kRand, kInt };

struct MathEntry {
  // Views a string literal of the table below, so it stays valid for the whole run.
  std::string_view name;
  // Serves both as the count given to RegisterFunction and as the least number of arguments
  // MathFunction accepts.
  int count;
  MathOp op;
};

constexpr MathEntry kMathFunctions[] = {
    {"cos", 1, MathOp::kCos},     {"sin", 1, MathOp::kSin},     {"tan", 1, MathOp::kTan},
    {"acos", 1, MathOp::kAcos},   {"asin", 1, MathOp::kAsin},   {"atan", 1, MathOp::kAtan},
    {"atan2", 2, MathOp::kAtan2}, {"log", 1, MathOp::kLog},     {"log10", 1, MathOp::kLog10},
    {"rand", 2, MathOp::kRand},   {"int", 1, MathOp::kInt},
};

}  // namespace

// Registers from the table that MathFunction searches, so a new function needs an entry there, a
// MathOp and a case.
void CScriptBase::RegisterMathFunctions() {
  for (const MathEntry& e : kMathFunctions) RegisterFunction(std::string(e.name), e.count);
}

double CScriptBase::CallMathFunction(const std::string& name,
                                     const std::vector<std::string>& arguments) {
  return MathFunction(name, arguments, false);
}

double CScriptBase::CallPureFunction(const std::string& name,
                                     const std::vector<std::string>& arguments) {
  return MathFunction(name, arguments, true);
}

// An unknown name gives 0.0, the same as a true result of 0. CWScriptBase::CallCommonFunction
// builds on this and tries its own names after a 0.
double CScriptBase::MathFunction(const std::string& name,
                                 const std::vector<std::string>& arguments, bool pure) {
  const MathEntry* entry = nullptr;
  for (const MathEntry& e : kMathFunctions) {
    if (name == e.name) {
      entry = &e;
      break;
    }
  }
  // A host may pass any argument list for a name; a short one has no value.
  if (entry == nullptr || arguments.size() < static_cast<size_t>(entry->count)) return 0.0;
  // Arguments arrive as texts and are evaluated only when used; those beyond the entry's count are
  // not evaluated.
  auto value = [&](size_t i) { return pure ? EvaluateMathOnly(arguments[i]) : Evaluate(arguments[i]); };
  // Needs every table entry to have a count of at least 1, which the size test above then
  // guarantees.
  const double a = value(0);
  switch (entry->op) {
    case MathOp::kCos: return std::cos(a * kDegreesToRadians);
    case MathOp::kSin: return std::sin(a * kDegreesToRadians);
    case MathOp::kTan: return std::tan(a * kDegreesToRadians);
    // Outside -1 to 1 the library returns NaN, which is passed on.
    case MathOp::kAcos: return std::acos(a) * kRadiansToDegrees;
    case MathOp::kAsin: return std::asin(a) * kRadiansToDegrees;
    case MathOp::kAtan: return std::atan(a) * kRadiansToDegrees;
    case MathOp::kAtan2: {
      const double b = value(1);
      // The first argument is the y part: atan2(1, 0) gives about 90, atan2(0, 1) gives 0.
      return std::atan2(a, b) * kRadiansToDegrees;
    }
    case MathOp::kLog: return std::log(a);
    case MathOp::kLog10: return std::log10(a);
    case MathOp::kRand: {
      const double b = value(1);
      return WScriptGetRandom(a, b);
    }
    case MathOp::kInt: return RealToInt(a);
  }
  return 0.0;
}
