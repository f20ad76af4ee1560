/*
 * Checks how ApplySpeedKeys turns key states into the fixed timer's work-skip rate and the
 * automatic timer's target frame rate. One call changes the two together: a pulled key steps,
 * jumps or resets them, while held SPACE only lifts them to at least 20 and 1200. The first test
 * makes single calls from set starting values; the second repeats calls on the same timers, so it
 * also covers what carries over between calls.
 */
#include "app/speed_keys.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "platform/dik_codes.h"

namespace {

constexpr int32_t kFree = IFrameKeyboard::kFree, kPush = IFrameKeyboard::kPush,
                  kPull = IFrameKeyboard::kPull, kHold = IFrameKeyboard::kHold;

TEST(SpeedKeys, TheTableOfKeysRatesAndTargets) {
  struct Row {
    const char* what;
    std::map<int, int32_t> keys;
    int rate_before, fps_before;
    int rate_after, fps_after;
  };
  // A step adds 2 and 120 from below 20 and 1200 without capping the sum, so 19 and 1199 become 21
  // and 1319. SPACE's reset comes before the step: both keys pulled at 20 and 1200 give 0 + 2 and
  // 60 + 120.
  const Row rows[] = {
      {"nothing", {}, 4, 180, 4, 180},
      {"SPACE held raises", {{inp::dik::kSpace, kHold}}, 4, 180, 20, 1200},
      {"SPACE held keeps higher", {{inp::dik::kSpace, kHold}}, 22, 1300, 22, 1300},
      {"SPACE pushed does nothing", {{inp::dik::kSpace, kPush}}, 4, 180, 4, 180},
      {"SPACE pulled", {{inp::dik::kSpace, kPull}}, 20, 1200, 0, 60},
      {"PAGE UP pulled steps", {{inp::dik::kPrior, kPull}}, 4, 180, 6, 300},
      {"PAGE UP at the top", {{inp::dik::kPrior, kPull}}, 20, 1200, 20, 1200},
      {"PAGE UP just below", {{inp::dik::kPrior, kPull}}, 19, 1199, 21, 1319},
      {"PAGE UP with CONTROL", {{inp::dik::kPrior, kPull}, {inp::dik::kLControl, kHold}}, 0, 60, 20, 1200},
      {"PAGE UP with right CONTROL", {{inp::dik::kPrior, kPull}, {inp::dik::kRControl, kHold}}, 2, 180, 20, 1200},
      {"PAGE UP held does nothing", {{inp::dik::kPrior, kHold}}, 4, 180, 4, 180},
      {"PAGE DOWN pulled", {{inp::dik::kNext, kPull}}, 12, 780, 0, 60},
      {"PAGE UP wins over PAGE DOWN", {{inp::dik::kPrior, kPull}, {inp::dik::kNext, kPull}}, 4, 180, 6, 300},
      {"SPACE pulled, then PAGE UP", {{inp::dik::kSpace, kPull}, {inp::dik::kPrior, kPull}}, 20, 1200, 2, 180},
      {"CONTROL alone", {{inp::dik::kLControl, kHold}}, 4, 180, 4, 180},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // New timers for each row, so no rate or counter leaks into the next.
    plat::FakeClock clock;
    CFrameRate fixed(clock);
    CFrameRateAuto automatic(clock);
    fixed.SetWorkSkip(row.rate_before);
    automatic.SetTargetFps(row.fps_before);
    fakes::Keyboard keys;
    keys.states = row.keys;
    ApplySpeedKeys(keys, fixed, automatic);
    EXPECT_EQ(fixed.GetWorkSkip(), row.rate_after);
    EXPECT_EQ(automatic.GetTargetFps(), row.fps_after);
  }
}

TEST(SpeedKeys, TenPagesUpReachTwentyAndHoldingSpaceKeepsTheSkipCounterRunning) {
  plat::FakeClock clock;
  CFrameRate fixed(clock);
  CFrameRateAuto automatic(clock);
  fakes::Keyboard keys;
  keys.states = {{inp::dik::kPrior, kPull}};
  std::vector<int> rates;
  for (int i = 0; i < 11; ++i) {
    ApplySpeedKeys(keys, fixed, automatic);
    rates.push_back(fixed.GetWorkSkip());
  }
  // The tenth call starts from 18 and 1140, still under both limits, so it steps; the eleventh
  // finds 20 and 1260 and changes nothing.
  EXPECT_EQ(rates, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20}));
  EXPECT_EQ(automatic.GetTargetFps(), 1260);  // 60 + 10 x 120: steps stop only at 1200 or more
  // At 20 already, SPACE held must not restart the counter, or every frame would be drawn.
  keys.states = {{inp::dik::kSpace, kHold}};
  // One Wait moves the counter off its multiple, so a restart would show as a frame that is not
  // skipped.
  fixed.Wait();
  ASSERT_TRUE(fixed.IsWorkSkipFrame());
  ApplySpeedKeys(keys, fixed, automatic);
  EXPECT_TRUE(fixed.IsWorkSkipFrame());
  keys.states = {{inp::dik::kNext, kPull}};
  ApplySpeedKeys(keys, fixed, automatic);
  EXPECT_EQ(fixed.GetWorkSkip(), 0);
  EXPECT_EQ(automatic.GetTargetFps(), 60);
  (void)kFree;
}

}  // namespace
