// The real engine playing the frost spirit's last spell card headless to the stage's clear,
// with the shot key held and snapshots (HOME) during the cut-in and in the fight, checked for
// the cut-in's picture, the spell background, the life bar and the timer in their regions.
#include <gtest/gtest.h>

#include <filesystem>

#include "process_support.h"

namespace {

using namespace process_test;
namespace fs = std::filesystem;

class BossProcessTest : public EngineFolderTest {
 protected:
  void SetUp() override {
    MakeFolder("qv_boss_process");
    if (IsSkipped() || HasFatalFailure()) return;
    fs::copy(std::string(QV_TEST_GAME_DIR) + "/script/frost", app_dir + "/script/frost",
             fs::copy_options::recursive);
  }
};

TEST_F(BossProcessTest, TheLastSpellCardShowsItselfAndIsPlayedToTheClear) {
  // HOME (0xC7) at frames 100 (the cut-in) and 250 (the fight); the shot key (Z, 0x2C) held.
  Write("keys.txt", "100 100 0xC7\n250 250 0xC7\n1 100000 0x2C\n");
  EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\frost\\frost_lattice.txt",
                         "QVLAR_KEYS=" + app_dir + "/keys.txt"});
  ASSERT_TRUE(run.WaitFor(kStageStarted, 120s)) << run.Err();
  ASSERT_TRUE(run.WaitFor(kStageCleared, 600s)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();

  const Picture cutin = Snapshot(0);
  const Picture fight = Snapshot(1);
  ASSERT_EQ(cutin.width, 640);
  ASSERT_EQ(fight.width, 640);
  // The life bar along the top of the play field (from x 104, rows 24 to 27) in both; the
  // held shots have worn the boss down by the later one.
  EXPECT_GT(cutin.Bright(106, 24, 200, 28, 160), 300);
  EXPECT_GT(fight.Bright(106, 24, 122, 28, 160), 50);
  EXPECT_LT(fight.Bright(106, 24, 374, 28, 160), cutin.Bright(106, 24, 374, 28, 160));
  // The timer's digits at the top right of the play field.
  EXPECT_GT(fight.Bright(384, 20, 416, 44, 160), 20);
  // The spell background covers the play field: hardly a black pixel in its lower half.
  const int field = (416 - 32) * (464 - 240);
  EXPECT_GT(fight.Bright(32, 240, 416, 464, 24), field * 9 / 10);
  // The cut-in's picture over the lower field at frame 100 makes it much brighter than later.
  EXPECT_GT(cutin.Bright(200, 250, 416, 450, 96), fight.Bright(200, 250, 416, 450, 96) + 2000);
}

}  // namespace
