// The catalog of what the six kinds' tables hold besides the bound functions: each named
// constant with its value and kinds, and the names that a kind's table holds twice. The
// functions themselves are declared where they are bound, one row each (stg/host/builtin_table.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "script/kw_engine.h"
#include "stg/host/script_kind.h"

// A constant is a built-in of no arguments giving a new real; all constants of one value share
// one function.
struct ConstantRow {
  const char* name;
  int32_t value;
  kw::native_function function;
  KindMask kinds;
};

// A name one kind's table holds a second time, bound to the same function (kept: the tables'
// sizes count it).
struct DuplicateRow {
  const char* name;
  STGScriptKind kind;
};

// The constants, the 96 bullet-graphic colours among them.
std::span<const ConstantRow> ConstantCatalog();
std::span<const DuplicateRow> DuplicateCatalog();

// The bullet-graphic colour constants: colour index c (RED, GREEN, BLUE, YELLOW, PURPLE, AQUA,
// WHITE, ORANGE) and shape index s (01, 02, 03, 04, 05, 11, 12, 21, 22, 23, 31, 32) give
// -65536 + 8 * s + c.
constexpr int32_t kFirstColourConstant = -65536;
constexpr int32_t kLastColourConstant = -65441;

// A script's bullet-graphic value (already an integer) as the graphic id bullets hold (their
// ShotGraphicId, an int32): the colour constants move up by one onto the built-in graphics
// (-65535 .. -65440); every other value (NULL, user shot-data ids, anything else) stays.
constexpr int32_t ToShotGraphicId(int32_t v) {
  return v >= kFirstColourConstant && v <= kLastColourConstant ? v + 1 : v;
}
