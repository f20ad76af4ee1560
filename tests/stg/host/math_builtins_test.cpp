#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "platform/cp932.h"
#include "stg/support/host_support.h"
#include "stg/play/stg_system.h"

namespace {

using stg_test::Caller;
using Kind = STGScriptKind;

class MathTest : public ::testing::Test {
 protected:
  double R(const std::string& name, std::vector<kw::value> args) {
    return c.Call(Kind::kEnemy, name, std::move(args)).as_real();
  }
  kw::value V(double d) { return c.Real(d); }
  Caller c;
};

TEST_F(MathTest, ExactValues) {
  struct Case {
    const char* name;
    std::vector<double> args;
    double want;
  } cases[] = {
      {"cos", {90}, -4.371139000186241e-08},  // the factor is a little above pi / 180
      {"atan2", {1, 0}, 89.9999974955219},    // (y, x)
      {"atan2", {0, -1}, 3.14159265358979323846 * 57.29577791868204},
      {"acos", {0}, 89.9999974955219},
      {"atan", {1}, 44.99999874776095},
      {"int", {-2.7}, -2},
      {"int", {3000000000.0}, -1294967296},
      {"int", {1e300}, 0},
      {"log10", {1000}, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<kw::value> args;
    for (double a : k.args) args.push_back(V(a));
    EXPECT_DOUBLE_EQ(R(k.name, args), k.want);
  }
  EXPECT_TRUE(std::isnan(R("asin", {V(2)})));
  EXPECT_EQ(R("log", {V(0)}), -HUGE_VAL);
}

TEST_F(MathTest, Integral) {
  auto integral = [&](double a, double b, double n, const char* expr) {
    return R("integral", {V(a), V(b), V(n), c.Text(expr)});
  };
  // Eleven samples: x = 0, 0.1, ... and a last one just below 1.
  EXPECT_DOUBLE_EQ(integral(0, 1, 10, "x"), 0.55);
  EXPECT_DOUBLE_EQ(integral(0, 2, 2, "x*x+1"), (1 + 2 + 5) * 1.0);
  EXPECT_EQ(integral(1, 0, 10, "x"), 0);  // no positive step: no sample
  EXPECT_EQ(integral(0, 1, 0, "x"), 0);
  EXPECT_EQ(integral(0, 1, -3, "x"), 0);
  // A step below the precision of x ends once x stops moving instead of never.
  EXPECT_GT(integral(1e17, 2e17, 1e18, "1"), 0);
}

TEST_F(MathTest, TextAndVersion) {
  EXPECT_EQ(kw::to_mbcs(c.Call(Kind::kEvent, "ToString", {V(1)}).as_string()), "1.000000");
  EXPECT_EQ(kw::to_mbcs(c.Call(Kind::kStage, "GetVersion", {}).as_string()), "v0.12m");
  EXPECT_TRUE(c.Call(Kind::kEnemy, "Collision_Line_Circle",
                     {V(0), V(0), V(100), V(0), V(4), V(50), V(5), V(4)}).as_boolean());
  EXPECT_FALSE(c.Call(Kind::kEnemy, "Collision_Line_Circle",
                      {V(0), V(0), V(100), V(0), V(4), V(50), V(50), V(4)}).as_boolean());
}

// Both generators give MT19937's sequence for a seed, and neither disturbs the other.
TEST_F(MathTest, TheTwoGeneratorsAndTheirOrder) {
  MersenneTwister app(5489);
  SetGameRandom(&app);
  CSTGSystem play;
  EXPECT_NEAR(R("rand", {V(0), V(4294967295.0)}), 3499211612.0, 1e-3);
  R("psrand", {V(5489)});
  EXPECT_NEAR(R("prand", {V(0), V(4294967295.0)}), 3499211612.0, 1e-3);
  EXPECT_NEAR(R("rand", {V(4294967295.0), V(0)}), 581869302.0, 1e-3);  // bounds in either order
  EXPECT_NEAR(R("prand", {V(0), V(4294967295.0)}), 581869302.0, 1e-3);
  // Equal bounds give the bound without a draw.
  MersenneTwister before = app;
  EXPECT_EQ(R("rand", {V(7), V(7)}), 7);
  EXPECT_EQ(R("rand_int", {V(3.9), V(3.2)}), 3);
  EXPECT_EQ(app.GenRand(), before.GenRand());
  // Integer bounds are truncated first: 0.9 .. 3.9 is 0 .. 3.
  for (int i = 0; i < 50; ++i) {
    double v = R("prand_int", {V(0.9), V(3.9)});
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 3);
    EXPECT_EQ(v, static_cast<int>(v));
  }
  // The same seed, the same numbers, whatever the application's generator does meanwhile.
  R("psrand", {V(5)});
  double first = R("prand", {V(0), V(1)});
  R("rand", {V(0), V(1)});
  double second = R("prand", {V(0), V(1)});
  R("psrand", {V(5)});
  EXPECT_EQ(R("prand", {V(0), V(1)}), first);
  EXPECT_EQ(R("prand", {V(0), V(1)}), second);
  MersenneTwister expected(5);
  EXPECT_EQ(first, expected.GetReal(0, 1));
  SetGameRandom(nullptr);
}

// Without a play there is no play's generator: prand gives 0, psrand gives nothing, and
// neither draws from nor seeds the application's generator.
TEST_F(MathTest, ThePlaysGeneratorWithoutAPlay) {
  MersenneTwister app(77);
  SetGameRandom(&app);
  const MersenneTwister before = app;
  EXPECT_EQ(R("prand", {V(0), V(10)}), 0);
  EXPECT_EQ(R("prand_int", {V(0), V(10)}), 0);
  EXPECT_FALSE(c.Call(Kind::kEnemy, "psrand", {V(1)}).has_data());
  EXPECT_EQ(R("prand", {V(0), V(10)}), 0);
  MersenneTwister untouched = before;
  EXPECT_EQ(app.GenRand(), untouched.GenRand());
  SetGameRandom(nullptr);
}

}  // namespace
