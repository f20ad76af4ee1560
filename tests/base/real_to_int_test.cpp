/*
 * Checks that RealToInt drops the fraction, keeps the low 32 bits as a signed number, and gives 0
 * for NaN, infinities and values beyond 64 bits.
 */
#include "base/real_to_int.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// 3000000000 wraps to 3000000000 - 4294967296 = -1294967296.
TEST(RealToInt, TruncatesTo64BitsAndKeepsTheLow32) {
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {0.0, 0}, {1.9, 1}, {-1.9, -1}, {2147483647.0, 2147483647}, {2147483648.0, -2147483647 - 1},
      {3000000000.0, -1294967296}, {4294967296.0 + 5.5, 5}, {-3000000000.0, 1294967296},
      {9.3e18, 0}, {-9.3e18, 0}, {-9223372036854775808.0, 0},
      {std::numeric_limits<double>::infinity(), 0}, {-std::numeric_limits<double>::infinity(), 0},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RealToInt(c.in), c.out) << c.in;
}

}  // namespace
