#include "base/frame_rate.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "base/config.h"

namespace {

class FrameRateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig() = ConfigBlock{};
    SetDisplayPacing(false);
  }
  void TearDown() override {
    AppConfig() = ConfigBlock{};
    SetDisplayPacing(false);
  }
  plat::FakeClock clock;
};

std::vector<uint32_t> First(const std::vector<uint32_t>& v, size_t n) {
  return {v.begin(), v.begin() + static_cast<long>(std::min(n, v.size()))};
}

uint32_t Sum(const std::vector<uint32_t>& v) { return std::accumulate(v.begin(), v.end(), 0u); }

TEST_F(FrameRateTest, SixtyFramesTakeOneSecondInWaitsOf16And17) {
  CFrameRate fr(clock);
  for (int i = 0; i < 60; ++i) fr.Wait();
  EXPECT_EQ(First(clock.Sleeps(), 6), (std::vector<uint32_t>{16, 17, 17, 16, 17, 17}));
  EXPECT_EQ(Sum(clock.Sleeps()), 1000u);
  EXPECT_EQ(clock.NowMs(), 1000u);
  EXPECT_NEAR(fr.GetFps(), 60.0f, 0.001f);
}

TEST_F(FrameRateTest, ALateFrameNeitherSleepsNorChangesTheCarry) {
  CFrameRate fr(clock);
  fr.Wait();  // carry 40
  ASSERT_EQ(fr.GetCarry(), 40);
  clock.ClearSleeps();
  clock.Advance(30);
  fr.Wait();
  EXPECT_TRUE(clock.Sleeps().empty());
  EXPECT_EQ(fr.GetCarry(), 40);
  fr.Wait();  // back on schedule: (40 + 1000) / 60
  EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{17}));
}

TEST_F(FrameRateTest, WorkSkip20Works21FramesPerDrawnOneAt1260FramesPerSecond) {
  CFrameRate fr(clock);
  fr.SetWorkSkip(20);
  int drawn = 0;
  for (int i = 0; i < 1260; ++i) {
    if (!fr.IsWorkSkipFrame() && !fr.IsDrawSkipFrame()) ++drawn;
    fr.Wait();
  }
  EXPECT_EQ(drawn, 60);
  EXPECT_EQ(First(clock.Sleeps(), 6), (std::vector<uint32_t>{0, 1, 1, 1, 0, 1}));
  EXPECT_EQ(Sum(clock.Sleeps()), 1000u);
}

TEST_F(FrameRateTest, DrawSkipDrawsOneFrameInRatePlusOneUnlessFastForwardRuns) {
  for (int rate : {1, 2}) {
    SCOPED_TRACE(rate);
    plat::FakeClock c;
    CFrameRate fr(c);
    fr.SetDrawSkip(rate);
    std::vector<bool> drawn;
    for (int i = 0; i < 6; ++i) {
      drawn.push_back(!fr.IsWorkSkipFrame() && !fr.IsDrawSkipFrame());
      fr.Wait();
    }
    std::vector<bool> expected;
    for (int i = 0; i < 6; ++i) expected.push_back(i % (rate + 1) == 0);
    EXPECT_EQ(drawn, expected);
    fr.SetWorkSkip(1);
    fr.Wait();
    EXPECT_FALSE(fr.IsDrawSkipFrame());  // the work-skip rate decides alone
  }
}

TEST_F(FrameRateTest, ResetSkipDrawsTheNextFrameAndDropsTheCarry) {
  CFrameRate fr(clock);
  fr.SetDrawSkip(2);
  fr.Wait();
  ASSERT_TRUE(fr.IsDrawSkipFrame());
  fr.ResetSkip();
  EXPECT_FALSE(fr.IsDrawSkipFrame());
  EXPECT_EQ(fr.GetCarry(), 0);
}

TEST_F(FrameRateTest, FullScreenPacedByTheDisplaySleepsOnlyWhileADrawSkipIsSet) {
  struct Row {
    int flag7;
    int draw_skip;
    bool display_paces;
    bool sleeps;
  };
  const Row rows[] = {
      {0, 0, true, false},  // the display's refresh paces the loop
      {0, 1, true, true},   // a draw-skip rate makes it sleep all the same
      {1, 0, true, true},   // flag 7 asks for the controllers' own schedule
      {0, 0, false, true},  // a display not at 60 Hz is not trusted
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flag7 * 100 + row.draw_skip * 10 + row.display_paces);
    AppConfig().windowMode = 1;
    AppConfig().flag7 = row.flag7;
    SetDisplayPacing(row.display_paces);
    plat::FakeClock c;
    CFrameRate fr(c);
    fr.SetDrawSkip(row.draw_skip);
    for (int i = 0; i < 5; ++i) fr.Wait();
    EXPECT_EQ(!c.Sleeps().empty(), row.sleeps);
  }
}

TEST_F(FrameRateTest, StatisticsKeepTheirQuirks) {
  CFrameRate fr(clock);
  fr.SetTargetFps(50);  // frames of exactly 20 ms: 50.0 per second
  for (int i = 0; i < 50; ++i) fr.Wait();
  EXPECT_EQ(fr.GetSeconds(), 1);
  EXPECT_FLOAT_EQ(fr.GetFps(), 50.0f);
  EXPECT_EQ(fr.GetFpsSum(), 110);  // the sum starts at 60
  EXPECT_FLOAT_EQ(fr.GetAverageFps(), 110.0f);
  EXPECT_EQ(fr.GetMinFps(), 1024);  // the first second never sets the minimum
  EXPECT_EQ(fr.GetMaxFps(), 50);
  for (int i = 0; i < 50; ++i) fr.Wait();
  EXPECT_EQ(fr.GetSeconds(), 2);
  EXPECT_EQ(fr.GetFpsSum(), 160);
  EXPECT_FLOAT_EQ(fr.GetAverageFps(), 80.0f);
  EXPECT_EQ(fr.GetMinFps(), 50);
  EXPECT_EQ(fr.SetTargetFps(0), 1);
  EXPECT_EQ(fr.GetTargetFps(), 1);
}

// A long pause (a paused window, a box left open, a suspended machine) once overflowed the
// schedule's product and came back as a wait of hours.
TEST_F(FrameRateTest, ALongPauseGivesABoundedWait) {
  constexpr uint32_t kTwelveHours = 12u * 60 * 60 * 1000;
  for (int work_skip : {0, 20}) {
    SCOPED_TRACE(work_skip);
    plat::FakeClock c;
    CFrameRate fr(c);
    fr.SetWorkSkip(work_skip);
    fr.Wait();
    c.Advance(kTwelveHours);
    c.ClearSleeps();
    fr.Wait();
    fr.Wait();
    for (uint32_t s : c.Sleeps()) EXPECT_LE(s, 17u);
    CFrameRateAuto fa(c);
    fa.Wait();
    c.Advance(kTwelveHours);
    c.ClearSleeps();
    fa.Wait();
    fa.Wait();
    for (uint32_t s : c.Sleeps()) EXPECT_LE(s, 17u);
    EXPECT_LE(fa.GetSkipCount(), CFrameRateAuto::kMaxSkip);
  }
}

TEST_F(FrameRateTest, AutomaticWaitsOnScheduleAndTheFrameEndingASkipRunDoesNotSleep) {
  CFrameRateAuto fa(clock);
  fa.ResetSkip();
  fa.Wait();  // forced on time with skip counter 0: no sleep
  fa.Wait();
  fa.Wait();
  fa.Wait();
  EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{0, 17, 17, 16}));  // the carry runs on
  EXPECT_LT(fa.GetSkipCount(), 0);  // kept drifting below 0 on time
}

TEST_F(FrameRateTest, AutomaticSkipsTheFramesA100MsFrameMissed) {
  CFrameRateAuto fa(clock);
  fa.ResetSkip();
  fa.Wait();
  fa.Wait();
  clock.Advance(100);  // this frame's work took 100 ms
  clock.ClearSleeps();
  fa.Wait();
  EXPECT_EQ(fa.GetSkipCount(), 6);  // 6000 / 1000 + 1, less this frame
  EXPECT_TRUE(clock.Sleeps().empty());
  std::vector<bool> drawn;
  for (int i = 0; i < 6; ++i) {
    drawn.push_back(fa.GetSkipCount() <= 0);
    clock.Advance(20);  // still late: the run is not extended
    fa.Wait();
    EXPECT_TRUE(clock.Sleeps().empty());
  }
  drawn.push_back(fa.GetSkipCount() <= 0);
  EXPECT_EQ(drawn, (std::vector<bool>{false, false, false, false, false, false, true}));
}

TEST_F(FrameRateTest, AutomaticSkipIsCappedAndResetSkipDrawsAtOnce) {
  CFrameRateAuto fa(clock);
  fa.Wait();
  clock.Advance(5000);
  fa.Wait();
  EXPECT_EQ(fa.GetSkipCount(), CFrameRateAuto::kMaxSkip - 1);
  fa.ResetSkip();
  EXPECT_EQ(fa.GetSkipCount(), 0);
  EXPECT_EQ(fa.GetCarry(), 0);
  EXPECT_TRUE(fa.GetForceDraw());
  clock.Advance(500);
  fa.Wait();  // late, but forced on time
  EXPECT_FALSE(fa.GetForceDraw());
  EXPECT_EQ(fa.GetSkipCount(), -1);
}

TEST_F(FrameRateTest, AutomaticMeasuresWorkAndDrawRatesOnceASecond) {
  CFrameRateAuto fa(clock);
  fa.SetTargetFps(50);
  fa.ResetSkip();
  // Frames of no cost paced at 50: every frame worked and drawn, 20 ms apart.
  for (int i = 0; i < 120; ++i) fa.Wait();
  EXPECT_NEAR(fa.GetWorkFps(), 50.0f, 1.0f);
  EXPECT_NEAR(fa.GetDrawFps(), 50.0f, 1.0f);
}

TEST_F(FrameRateTest, AutomaticSleepsInFullScreenOnlyWhenTheDisplayDoesNotPace) {
  AppConfig().windowMode = 1;
  SetDisplayPacing(true);
  CFrameRateAuto fa(clock);
  for (int i = 0; i < 4; ++i) fa.Wait();
  EXPECT_TRUE(clock.Sleeps().empty());
  AppConfig().flag7 = 1;
  for (int i = 0; i < 4; ++i) fa.Wait();
  EXPECT_FALSE(clock.Sleeps().empty());
}

}  // namespace
