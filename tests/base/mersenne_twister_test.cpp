/*
 * Pins MersenneTwister to known sequences and checks how GetInt and GetReal map raw 32-bit outputs
 * onto a range. The range methods draw from the same stream as GenRand, so their results depend on
 * the seed and on the draws made before. Drawing more or fewer numbers per call would break the
 * fixed values even if the spread stayed even.
 */
#include "base/mersenne_twister.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

TEST(MersenneTwister, SeedsGiveThePublishedReferenceSequences) {
  MersenneTwister mt(5489u);
  const uint32_t first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
  for (uint32_t v : first) EXPECT_EQ(mt.GenRand(), v);

  // The published init_by_array test key.
  const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  // This generator has already drawn five numbers, so a match also shows that the old state is
  // replaced.
  mt.InitializeByArray(key, 4);
  const uint32_t by_array[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
  for (uint32_t v : by_array) EXPECT_EQ(mt.GenRand(), v);

  // Long runs across many regenerations agree with the standard library's MT19937.
  for (uint32_t seed : {0u, 5489u, 0xFFFFFFFFu, 20240601u}) {
    MersenneTwister a(seed);
    std::mt19937 b(seed);
    // The state is 624 words, so 5000 draws use it up eight times.
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(a.GenRand(), b()) << "seed " << seed << " at " << i;
  }
  // Reseeding starts the sequence again.
  mt.Initialize(0);
  EXPECT_EQ(mt.GenRand(), 2357136044u);
}

TEST(MersenneTwister, GetIntAndGetRealFollowTheirFormulas) {
  // Seed 5489's first five outputs through each formula.
  MersenneTwister mt(5489u);
  // 3499211612 / 2^32 is about 0.8147; times the ten values from 0 to 9 that is 8.147, cut to 8.
  const int32_t ints[] = {8, 1, 9, 8, 1};
  for (int32_t v : ints) EXPECT_EQ(mt.GetInt(0, 9), v);
  mt.Initialize(5489u);
  // Swapped bounds act as -5 to 5, eleven values: 0.8147 * 11 is 8.96, cut to 8, and -5 + 8 is 3.
  const int32_t swapped[] = {3, -4, 4, 4, -4};
  for (int32_t v : swapped) EXPECT_EQ(mt.GetInt(5, -5), v);
  mt.Initialize(5489u);
  const double reals[] = {2.6294473841854948, 1.2709540082772621, 2.8115838686496915,
                          2.670017179956198, 1.2539736237968258};
  for (double v : reals) EXPECT_DOUBLE_EQ(mt.GetReal(3.0, 1.0), v);
}

TEST(MersenneTwister, EqualBoundsDrawNothing) {
  MersenneTwister a(7u);
  MersenneTwister b(7u);
  EXPECT_EQ(a.GetReal(5.0, 5.0), 5.0);
  EXPECT_EQ(a.GetInt(3, 3), 3);
  // b has drawn nothing yet, so equal outputs prove that neither call above advanced a.
  EXPECT_EQ(a.GenRand(), b.GenRand());
}

TEST(MersenneTwister, GetIntReachesBothBoundsEvenly) {
  MersenneTwister mt(1u);
  int ones = 0;
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    int32_t v = mt.GetInt(0, 1);
    ASSERT_TRUE(v == 0 || v == 1);
    ones += v;
  }
  EXPECT_NEAR(ones, kDraws / 2, kDraws / 100);
  std::set<int32_t> seen;
  for (int i = 0; i < 10000; ++i) {
    int32_t v = mt.GetInt(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
    seen.insert(v);
    double r = mt.GetReal(3.0, 1.0);
    ASSERT_GE(r, 1.0);
    ASSERT_LE(r, 3.0);
  }
  EXPECT_EQ(seen.size(), 7u);
}

}  // namespace
