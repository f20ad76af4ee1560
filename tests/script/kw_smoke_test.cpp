/*
 * Compiles and runs one script end to end, covering operator precedence (1 + 2 * 3 is 7) and
 * recursion.
 */
#include <gtest/gtest.h>

#include "kw_test_support.h"

TEST(KwSmoke, Basics) {
  auto o = kw_test::run("let x = 1 + 2 * 3; print(x); function fib(n) { if (n < 2) { return n; } return fib(n-1) + fib(n-2); } print(fib(10));");
  EXPECT_FALSE(o.compile_error) << o.message << " " << o.line;
  EXPECT_FALSE(o.run_error) << o.message << " " << o.line;
  EXPECT_EQ(o.printed, "7.000000 55.000000 ");
}
