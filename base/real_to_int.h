// The engine's one conversion of a real to an integer.
#pragma once

#include <cstdint>

// Truncates toward zero to 64 bits and keeps the low 32 bits (3000000000 gives -1294967296);
// NaN, infinities and values beyond the 64-bit range give 0. Scripts and replays depend on
// exactly this rule, so no code casts a double to an integer directly.
constexpr int32_t RealToInt(double v) {
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return 0;  // NaN fails too
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v))));
}
