// The operator table: the 29 built-ins into which a compiler turns literals and operators, in
// table order. An operator never throws for a script's mistake: it raises the error on the
// machine and returns the void value.
#include <cmath>

#include "platform/cp932.h"
#include "tools/nexo/script_value.h"
#include "tools/nexo/texts.h"

namespace nexo {
namespace {

using V = ScriptValue;

// Types are compared by descriptor address, so results must take theirs from the engine of the
// running machine.
ScriptTypeManager& Types(ScriptMachine* m) { return m->GetEngine().GetTypeManager(); }

V* Real(V* result, ScriptMachine* m, double v) {
  *result = V(Types(m).GetRealType(), v);
  return result;
}

V* Bool(V* result, ScriptMachine* m, bool v) {
  *result = V(Types(m).GetBooleanType(), v);
  return result;
}

// RaiseError merely records the error and returns, so each caller must leave by itself; returning
// this result does both in one step.
V* Error(V* result, ScriptMachine* m, const char* utf8) {
  m->RaiseError(cp932::Lit(utf8));
  *result = V();
  return result;
}

// An array of type holding argument elements [from, to) of a, shared.
V Part(const V& a, uint32_t from, uint32_t to, uint32_t skip = UINT32_MAX) {
  V out;
  // Setting the type first gives an empty range a typed empty array instead of void.
  out.SetType(a.GetType());
  for (uint32_t i = from; i < to; ++i) {
    if (i != skip) out.Append(a.GetElement(i));
  }
  return out;
}

// Whole-number and range tests on the real itself, so that no conversion of a huge or NaN
// position is ever made.
bool IsWhole(double p) { return std::trunc(p) == p; }

V* True(V* r, ScriptMachine* m, int32_t, const V*) { return Bool(r, m, true); }
V* False(V* r, ScriptMachine* m, int32_t, const V*) { return Bool(r, m, false); }
V* Pi(V* r, ScriptMachine* m, int32_t, const V*) { return Real(r, m, 3.141592653589793); }
V* Length(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, a[0].GetLength()); }
V* Not(V* r, ScriptMachine* m, int32_t, const V* a) { return Bool(r, m, !a[0].AsBoolean()); }
V* Negative(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, -a[0].AsReal()); }

// The result keeps the argument's type. A char wraps within 16 bits: the successor of 0xFFFF is 0
// and the predecessor of 0 is 0xFFFF. A boolean does not wrap: the successor is true and the
// predecessor false, whatever the argument was. Arrays end in the default case with the caller's
// message.
V* Step(V* r, ScriptMachine* m, const V& a, int delta, const char* array_error) {
  if (a.IsVoid()) return Error(r, m, text::kVoidOperand);
  ScriptTypeData* type = a.GetType();
  switch (type->Kind()) {
    case ScriptTypeKind::Real: *r = V(type, a.AsReal() + delta); return r;
    case ScriptTypeKind::Char:
      *r = V(type, static_cast<char16_t>(static_cast<uint16_t>(a.AsChar() + delta)));
      return r;
    case ScriptTypeKind::Boolean: *r = V(type, delta > 0); return r;
    default: return Error(r, m, array_error);
  }
}
V* Predecessor(V* r, ScriptMachine* m, int32_t, const V* a) {
  return Step(r, m, a[0], -1, text::kNoPredecessor);
}
V* Successor(V* r, ScriptMachine* m, int32_t, const V* a) {
  return Step(r, m, a[0], 1, text::kNoSuccessor);
}

// Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
V* Round(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, std::floor(a[0].AsReal() + 0.5)); }
V* Truncate(V* r, ScriptMachine* m, int32_t, const V* a) {
  double x = a[0].AsReal();
  // Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2.
  return Real(r, m, x > 0 ? std::floor(x) : std::ceil(x));
}
V* Ceil(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, std::ceil(a[0].AsReal())); }
V* Floor(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, std::floor(a[0].AsReal())); }
V* Absolute(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, std::fabs(a[0].AsReal())); }

V AddOrSubtract(ScriptMachine* m, const V& a, const V& b, double sign) {
  // The left operand chooses the path: when it is no array, both sides are converted to real, so a
  // number plus the string "2" adds 2.
  if (!a.IsArray()) return V(Types(m).GetRealType(), a.AsReal() + sign * b.AsReal());
  if (a.GetType() != b.GetType()) {
    m->RaiseError(cp932::Lit(text::kTypeMismatch));
    return V();
  }
  // Nested arrays are checked again at their own level. An error there leaves a void element in
  // the result while the loop goes on; the machine keeps the error.
  if (a.GetLength() != b.GetLength()) {
    m->RaiseError(cp932::Lit(text::kLengthMismatch));
    return V();
  }
  // Kept: two empty arrays give the void value, and the result takes b's type.
  V out;
  for (uint32_t i = 0; i < a.GetLength(); ++i) {
    // Works element by element, so [1,2] and [10,20] with sign 1 give [11,22].
    out.SetTypeAndAppend(b.GetType(), AddOrSubtract(m, a.GetElement(i), b.GetElement(i), sign));
  }
  return out;
}
V* Add(V* r, ScriptMachine* m, int32_t, const V* a) {
  *r = AddOrSubtract(m, a[0], a[1], 1);
  return r;
}
V* Subtract(V* r, ScriptMachine* m, int32_t, const V* a) {
  *r = AddOrSubtract(m, a[0], a[1], -1);
  return r;
}
V* Multiply(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, a[0].AsReal() * a[1].AsReal()); }
V* Divide(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, a[0].AsReal() / a[1].AsReal()); }

// The sign of the divisor (zero counting as positive); with signs that differ an exact
// multiple gives the divisor itself.
V* Remainder(V* r, ScriptMachine* m, int32_t, const V* a) {
  // Worked values: 7 and 3 give 1, -7 and -3 give -1, 7 and -3 give 1 - 3 = -2, -7 and 3 give 3 -
  // 1 = 2. For an exact multiple, 6 and -3 give 0 - 3 = -3.
  double x = a[0].AsReal(), y = a[1].AsReal();
  double v;
  if (x >= 0 && y >= 0) {
    v = std::fmod(x, y);
  } else if (x < 0 && y < 0) {
    v = -std::fmod(-x, -y);
  } else if (x >= 0) {
    v = std::fmod(x, -y) + y;
  } else {
    v = y - std::fmod(-x, y);
  }
  return Real(r, m, v);
}
// Takes the sign of the dividend, unlike Remainder: -7 and 3 give -1 here and 2 there.
V* Modc(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, std::fmod(a[0].AsReal(), a[1].AsReal())); }
V* Power(V* r, ScriptMachine* m, int32_t, const V* a) { return Real(r, m, std::pow(a[0].AsReal(), a[1].AsReal())); }

// The position of index_, index! and erase, or -1 after raising the error.
double Position(ScriptMachine* m, const V& a, const V& b, const char* fraction_error) {
  double p = b.AsReal();
  // A NaN fails this test because it equals nothing. An infinity passes it and is caught by the
  // range test below.
  if (!IsWhole(p)) {
    m->RaiseError(cp932::Lit(fraction_error));
    return -1;
  }
  // A position that passes is below a uint32_t length, which is what makes the callers' casts
  // exact. It is also never negative, so -1 can stand for failure.
  if (p < 0 || p >= a.GetLength()) {
    m->RaiseError(cp932::Lit(text::kOutOfRange));
    return -1;
  }
  return p;
}

// The result shares the element's body with the array; nothing is copied until a holder calls
// Unique.
V* Index(V* r, ScriptMachine* m, int32_t, const V* a) {
  if (!a[0].IsArray()) return Error(r, m, text::kIndexNonArray);
  double p = Position(m, a[0], a[1], text::kFraction);
  if (p < 0) return (*r = V(), r);
  *r = a[0].GetElement(static_cast<uint32_t>(p));
  return r;
}

V* IndexWritable(V* r, ScriptMachine* m, int32_t, const V* a) {
  if (!a[0].IsArray()) return Error(r, m, text::kIndexWNonArray);
  double p = Position(m, a[0], a[1], text::kFraction);
  if (p < 0) return (*r = V(), r);
  // The slot of a's own body is made unique in place: a itself is not copied.
  V& slot = const_cast<V&>(a[0]).ElementSlot(static_cast<uint32_t>(p));
  // Unique must come before the handle is copied out. The result and the slot then share one body
  // that no other array's slot holds, so a change made to that body in place shows up in the
  // array. Other handles to the same outer body see the changed slot too.
  slot.Unique();
  *r = slot;
  return r;
}

V* Slice(V* r, ScriptMachine* m, int32_t, const V* a) {
  if (!a[0].IsArray()) return Error(r, m, text::kSliceNonArray);
  double s = a[1].AsReal(), e = a[2].AsReal();
  if (!IsWhole(s)) return Error(r, m, text::kSliceStartFraction);
  if (!IsWhole(e)) return Error(r, m, text::kSliceEndFraction);
  // The end is exclusive and may equal the length: 1 and 3 on a five-element array give elements 1
  // and 2. Equal bounds give an empty array of the same type.
  if (s < 0 || s > e || e > a[0].GetLength()) return Error(r, m, text::kOutOfRange);
  *r = Part(a[0], static_cast<uint32_t>(s), static_cast<uint32_t>(e));
  return r;
}

// Builds a new array and leaves the argument as it was: erasing position 1 of [5,6,7] gives [5,7].
V* Erase(V* r, ScriptMachine* m, int32_t, const V* a) {
  if (!a[0].IsArray()) return Error(r, m, text::kEraseNonArray);
  double p = Position(m, a[0], a[1], text::kEraseFraction);
  if (p < 0) return (*r = V(), r);
  *r = Part(a[0], 0, a[0].GetLength(), static_cast<uint32_t>(p));
  return r;
}

V* Append(V* r, ScriptMachine* m, int32_t, const V* a) {
  if (!a[0].IsArray()) return Error(r, m, text::kAppendNonArray);
  if (a[1].IsVoid()) return Error(r, m, text::kVoidOperand);
  // An empty array skips the type test because it has no elements to disagree with.
  if (a[0].GetLength() > 0 && a[0].GetType()->element != a[1].GetType()) {
    return Error(r, m, text::kTypeMismatch);
  }
  V out = Part(a[0], 0, a[0].GetLength());
  // The type is set again for the empty case: appending a real to an empty string gives an array
  // of real. For a non-empty array the lookup finds an equal element type.
  out.SetTypeAndAppend(Types(m).GetArrayType(a[1].GetType()), a[1]);
  *r = out;
  return r;
}

V* Concatenate(V* r, ScriptMachine* m, int32_t, const V* a) {
  if (!a[0].IsArray() || !a[1].IsArray()) return Error(r, m, text::kConcatenateNonArray);
  // Two non-empty arrays must have the same descriptor. If either is empty the types may differ,
  // and the result takes the type of the side that has elements.
  if (a[0].GetLength() > 0 && a[1].GetLength() > 0 && a[0].GetType() != a[1].GetType()) {
    return Error(r, m, text::kTypeMismatch);
  }
  // Part gives a fresh body, so joining onto it leaves the first argument unchanged.
  V out = Part(a[0], 0, a[0].GetLength());
  out.Concatenate(a[1]);
  *r = out;
  return r;
}

// Gives -1, 0 or 1. An error also gives 0, so the return value alone cannot tell it from equality;
// the machine's error flag can.
int CompareValues(ScriptMachine* m, const V& a, const V& b) {
  if (a.GetType() != b.GetType()) {
    m->RaiseError(cp932::Lit(text::kCompareTypes));
    return 0;
  }
  // Two void values both have a null type and pass the test above, so they must be stopped before
  // the type is dereferenced.
  if (a.IsVoid()) {
    m->RaiseError(cp932::Lit(text::kVoidOperand));
    return 0;
  }
  switch (a.GetType()->Kind()) {
    case ScriptTypeKind::Real: {
      double x = a.AsReal(), y = b.AsReal();
      return x < y ? -1 : x == y ? 0 : 1;  // kept: a NaN compares as 1
    }
    case ScriptTypeKind::Char: {
      char16_t x = a.AsChar(), y = b.AsChar();
      return x < y ? -1 : x == y ? 0 : 1;
    }
    case ScriptTypeKind::Boolean: {
      bool x = a.AsBoolean(), y = b.AsBoolean();
      return x == y ? 0 : x ? 1 : -1;
    }
    case ScriptTypeKind::Array:
      // Arrays compare like words in a dictionary: the first differing element decides, and if one
      // array is a prefix of the other, the shorter is less. "ab" against "abc" gives -1, "b"
      // against "abc" gives 1.
      for (uint32_t i = 0; i < a.GetLength(); ++i) {
        if (i >= b.GetLength()) return 1;
        int c = CompareValues(m, a.GetElement(i), b.GetElement(i));
        if (c != 0) return c;
      }
      return a.GetLength() < b.GetLength() ? -1 : 0;
  }
  // Reached when the descriptor's kind is none of the four.
  m->RaiseError(cp932::Lit(text::kCompareTypes));
  return 0;
}
// An error of the arguments themselves gives void; one inside arrays counts as 0 and the
// comparison goes on.
V* Compare(V* r, ScriptMachine* m, int32_t, const V* a) {
  // Repeats the first two tests of CompareValues, whose 0 for an error would otherwise come out as
  // an ordinary "equal" result.
  if (a[0].GetType() != a[1].GetType()) return Error(r, m, text::kCompareTypes);
  if (a[0].IsVoid()) return Error(r, m, text::kVoidOperand);
  int c = CompareValues(m, a[0], a[1]);
  return Real(r, m, c);
}

V* Assert(V* r, ScriptMachine* m, int32_t, const V* a) {
  // The message is built just for a failed condition. Any value may serve as the text, since
  // AsString converts it; an element above 255 turns the whole message into "(BAD-DATA)".
  if (!a[0].AsBoolean()) m->RaiseError(ScriptToMultiByte(a[1].AsString()));
  *r = V();
  return r;
}

}  // namespace

// The last column is the number of arguments a function reads from argv. The functions ignore argc
// and do not check it, so a caller must supply at least that many values.
const ScriptFunctionEntry ScriptOperatorTable[kScriptOperatorCount] = {
    {"true", True, 0},
    {"false", False, 0},
    {"pi", Pi, 0},
    {"length", Length, 1},
    {"not", Not, 1},
    {"negative", Negative, 1},
    {"predecessor", Predecessor, 1},
    {"successor", Successor, 1},
    {"round", Round, 1},
    {"trunc", Truncate, 1},
    {"truncate", Truncate, 1},
    {"ceil", Ceil, 1},
    {"floor", Floor, 1},
    {"absolute", Absolute, 1},
    {"add", Add, 2},
    {"subtract", Subtract, 2},
    {"multiply", Multiply, 2},
    {"divide", Divide, 2},
    {"remainder", Remainder, 2},
    {"modc", Modc, 2},
    {"power", Power, 2},
    {"index_", Index, 2},
    {"index!", IndexWritable, 2},
    {"slice", Slice, 3},
    {"erase", Erase, 2},
    {"append", Append, 2},
    {"concatenate", Concatenate, 2},
    {"compare", Compare, 2},
    {"assert", Assert, 2},
};

}  // namespace nexo
