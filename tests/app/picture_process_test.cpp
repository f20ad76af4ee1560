// The real engine binary's pictures of a play over the default stage background (the water):
// its HOME snapshot in play, and one taken while the pause menu shows the frozen field. Both
// show what the window shows: the water in the field, the frame image and the panel around it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_support.h"

namespace {

using namespace process_test;

class PictureProcessTest : public EngineFolderTest {
 protected:
  void SetUp() override { MakeFolder("qv_picture_process"); }
};

double MeanBrightness(const Picture& p) {
  double sum = 0.0;
  for (uint32_t c : p.pixels) sum += Picture::Brightest(c);
  return p.pixels.empty() ? 0.0 : sum / static_cast<double>(p.pixels.size());
}

TEST_F(PictureProcessTest, ThePausedFieldAndTheSnapshotsShowTheWaterTheFrameAndThePanel) {
  Write("script/boss.txt", kStillBossScript);
  // A snapshot (HOME) in play, the pause (Esc), and a snapshot once the frozen field has
  // dimmed.
  Write("keys.txt", "200 200 0xC7\n230 231 0x01\n280 280 0xC7\n");
  EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\boss.txt",
                         "QVLAR_KEYS=" + app_dir + "/keys.txt"});
  ASSERT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
  ASSERT_TRUE(run.WaitUntil([&] { return Snapshot(1, 'c').width != 0; }, "the second snapshot",
                            240s))
      << run.Err();
  const Picture live = Snapshot(0, 'a'), live_field = Snapshot(0, 'b');
  const Picture paused = Snapshot(1, 'a'), paused_field = Snapshot(1, 'b');
  ASSERT_EQ(paused.width, 640) << run.Err();
  ASSERT_EQ(live.width, 640);
  ASSERT_EQ(live_field.width, 384);
  ASSERT_EQ(paused_field.width, 384);
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();

  // The water covers the field in play; paused, the same field is there dimmed, under the menu.
  const int field = 384 * 448;
  EXPECT_GT(live_field.Bright(0, 0, 384, 448, 20), field * 9 / 10);
  EXPECT_GT(paused_field.Bright(0, 0, 384, 448, 8), field * 9 / 10);
  const double lit = MeanBrightness(live_field), dimmed = MeanBrightness(paused_field);
  EXPECT_GT(dimmed, lit * 0.25) << lit;
  EXPECT_LT(dimmed, lit * 0.7) << lit;

  // Around the field the paused picture has the frame image and the panel as in play (the
  // frame-rate figures in the bottom right corner aside).
  int around = 0, changed = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if ((x >= 32 && x < 416 && y >= 16 && y < 464) || (x >= 540 && y >= 455)) continue;
      ++around;
      changed += paused.Differing(live, x, y, x + 1, y + 1, 40);
    }
  }
  EXPECT_GT(live.Bright(420, 0, 640, 455, 100), 2000);  // the panel and the frame's emblem
  EXPECT_LT(changed, around / 100);
}

}  // namespace
