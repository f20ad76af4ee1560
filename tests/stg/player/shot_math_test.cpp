#include "stg/player/shot_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Directions are remembered by the angle's bits, so a lookup must give exactly what computing
// again gives: for -0 and 0, NaN and the infinities, and for far more angles than there are
// slots and for neighbours a bit apart, asked in changing orders so that slots are taken over and found again. On a thread of
// its own, so that the first lookups meet empty slots (0.0f's among them).
TEST(ShotDirections, ARememberedDirectionIsTheFreshOneOfTheSameBits) {
  std::vector<float> angles = {0.0f,
                               -0.0f,
                               90.0f,
                               -90.0f,
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               1e30f,
                               359.99997f};
  for (int i = 0; i < 20000; ++i) angles.push_back(static_cast<float>(i) * 0.37f - 1000.0f);
  // Neighbours that differ in their last bits only.
  for (float base : {1.0f, 45.0f, 271.5f}) {
    float a = base;
    for (int i = 0; i < 40; ++i, a = std::nextafter(a, 1000.0f)) angles.push_back(a);
  }
  int mismatches = 0;
  std::thread([&] {
    for (int pass = 0; pass < 3; ++pass) {
      for (size_t k = 0; k < angles.size(); ++k) {
        float a = angles[pass == 1 ? angles.size() - 1 - k : (k * 7919) % angles.size()];
        ShotDirection got = ShotDirectionOf(a);
        ShotDirection want = ComputeShotDirection(a);
        if (std::memcmp(&got.c, &want.c, sizeof(double)) != 0 ||
            std::memcmp(&got.s, &want.s, sizeof(double)) != 0) {
          ++mismatches;
        }
      }
    }
  }).join();
  EXPECT_EQ(mismatches, 0);
  // -0 keeps the sign of its sine.
  EXPECT_TRUE(std::signbit(ShotDirectionOf(-0.0f).s));
  EXPECT_FALSE(std::signbit(ShotDirectionOf(0.0f).s));
}

}  // namespace
