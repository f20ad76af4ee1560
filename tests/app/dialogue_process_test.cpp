// The real engine playing the frost spirit's dialogue scenes (the bundled frost_event.txt) as a
// stage, stepped, with scripted keys: the first scene shows its portraits, name plate and text,
// its pages advance by the decide key, its choice is answered by key (the first answer by the
// shot key alone, the second after one push of Down), and the event's stage clear ends the
// stage. The older language's twin, started by a boss's Event, shows and turns its pages the
// same way and ends. Snapshots (HOME) show where each run stands.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "process_support.h"

namespace {

using namespace process_test;

// The stage of the bundled sample (frost_stage.txt) under a stage header of its own, beside
// the event file it includes: the meeting half a second in, the farewell once the meeting
// ends without clearing the stage.
class DialogueProcessTest : public EngineFolderTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    MakeFolder("qv_dialogue_process");
    if (IsSkipped() || HasFatalFailure()) return;
    CopySample("script/frost/frost_event.txt");
    Write("script/frost/scene.txt",
          "#Quillvane[Stage]\n#Title[Scene]\n" +
              ReadFile(std::string(QV_TEST_SOURCE_DIR) + "/assets/game/script/frost/frost_stage.txt"));
  }
};

// The regions of a 640 x 480 snapshot (play field (32, 16)-(416, 464)): the left portrait above
// the text window, the right one, the left name plate, and the two lines of the text window.
struct Region {
  int x0, y0, x1, y1;
};
constexpr Region kLeftPortrait{40, 170, 200, 380};
constexpr Region kRightPortrait{230, 170, 410, 380};
constexpr Region kLeftPlate{60, 335, 160, 370};
constexpr Region kTextLines{74, 390, 400, 430};

int Bright(const Picture& p, const Region& r, int level) {
  return p.Bright(r.x0, r.y0, r.x1, r.y1, level);
}

// The timeline (frames of the stepped run): the meeting's first page shows from about frame
// 51; decide (Z) at 100 and 125 turns its first two pages, at 200 the third (a page that
// waits 60 frames before a key counts); the choice then shows from about 202 and is answered by
// Z at 300, after Down at 250 for the second answer. With the first answer the meeting says
// one more page (Z at 350) and ends, and the farewell scene shows from about 383; with the
// second a timed page runs to about 393. Z from 450 on reads the farewell and leaves the
// stage-clear screen. Snapshots at 90 (first page), 120 (second page) and 420 (after the
// choice).
TEST_P(DialogueProcessTest, TheSceneShowsTurnsItsPagesByKeyAndAnswersTheChoice) {
  const int answer = GetParam();
  std::ostringstream keys;
  for (int frame : {90, 120, 420}) keys << frame << " " << frame << " " << kKeyHome << "\n";
  for (int frame : {100, 125, 200, 300, 350, 450, 700, 800, 900, 1000}) {
    keys << frame << " " << frame << " " << kKeyZ << "\n";
  }
  if (answer == 2) keys << "250 250 " << kKeyDown << "\n";
  Write("keys.txt", keys.str());
  EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\frost\\scene.txt",
                         "QVLAR_KEYS=" + app_dir + "/keys.txt"});
  ASSERT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
  // The event's stage clear, left by a decide key: the stage ends cleared.
  ASSERT_TRUE(run.WaitFor(kStageCleared, 240s)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
  // Both portraits were loaded (from the archive).
  EXPECT_NE(run.Err().find("img\\Face_Soran.png,(256×320)"), std::string::npos) << run.Err();
  EXPECT_NE(run.Err().find("img\\Face_Frost.png,(256×320)"), std::string::npos) << run.Err();

  const Picture first = Snapshot(0), second = Snapshot(1), after = Snapshot(2);
  ASSERT_EQ(first.width, 640);
  ASSERT_EQ(second.width, 640);
  ASSERT_EQ(after.width, 640);
  // The first page: Soran in front (bright), her name plate, two lines of text.
  EXPECT_GT(Bright(first, kLeftPortrait, 160), 8000);
  EXPECT_GT(Bright(first, kLeftPlate, 160), 300);
  EXPECT_GT(Bright(first, kTextLines, 160), 800);
  // Decide turned the page (a page without a key stays for 300 frames): other text, and the
  // spirit in front while Soran stands back (half transparent).
  EXPECT_GT(first.Differing(second, kTextLines.x0, kTextLines.y0, kTextLines.x1, kTextLines.y1, 64), 500);
  EXPECT_GT(Bright(second, kTextLines, 160), 800);
  EXPECT_LT(Bright(second, kLeftPortrait, 160), Bright(first, kLeftPortrait, 160) / 4);
  EXPECT_GT(Bright(second, kRightPortrait, 160), 3 * Bright(first, kRightPortrait, 160));
  // The stage background's water shows behind the portraits; its brightest waves stay below
  // this level, a portrait standing back does not.
  constexpr int kOverTheWater = 112;
  if (answer == 1) {
    // The meeting ended (its Finalize took both portraits away) and the farewell shows the
    // spirit alone, in front.
    EXPECT_LT(Bright(after, kLeftPortrait, kOverTheWater), 2000);
    EXPECT_GT(Bright(after, kRightPortrait, 160), 8000);
  } else {
    // The meeting goes on with its other answer's page: both stand back.
    EXPECT_GT(Bright(after, kLeftPortrait, kOverTheWater), 8000);
    EXPECT_LT(Bright(after, kRightPortrait, 160), 4000);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, DialogueProcessTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("FirstAnswer") : std::string("SecondAnswer");
                         });

}  // namespace

// The older language's twin: a boss file of the test's own whose Event starts the bundled
// scene (frost_event_w.txt, appended to it) on its 30th frame and that leaves once the scene is
// over. Decide (Z) every 25 frames from 100 turns the pages; snapshots at 90, 110 and 140 show
// the three pages.
class DialogueWScriptProcessTest : public EngineFolderTest {
 protected:
  void SetUp() override { MakeFolder("qv_dialogue_w_process"); }
};

TEST_F(DialogueWScriptProcessTest, TheSceneShowsTurnsItsPagesByKeyAndEnds) {
  Write("script/talk_w.txt",
        "#Quillvane[Single]\n#ScriptVersion[1]\n#Title[Frost Talk]\n#Player[FREE]\n\n"
        "script_enemy_main {\n"
        "  real frame;\n"
        "  @Initialize { SetLife(100); SetX(GetCenterX); SetY(96); }\n"
        "  @MainLoop {\n"
        "    frame++;\n"
        "    if (frame == 30) { Event(FrostTalkW); }\n"
        "    if (frame > 31 && 0 == OnEvent) { SetLife(0); }\n"
        "  }\n"
        "  @DrawLoop { }\n"
        "  @Finalize { }\n"
        "}\n" +
            ReadFile(std::string(QV_TEST_SOURCE_DIR) + "/assets/game/script/frost/frost_event_w.txt"));
  std::ostringstream keys;
  for (int frame : {90, 110, 140}) keys << frame << " " << frame << " " << kKeyHome << "\n";
  for (int frame = 100; frame <= 400; frame += 25) keys << frame << " " << frame << " " << kKeyZ << "\n";
  Write("keys.txt", keys.str());
  EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\talk_w.txt",
                         "QVLAR_KEYS=" + app_dir + "/keys.txt"});
  ASSERT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
  // The boss leaves after the scene's end, and the stage clears.
  ASSERT_TRUE(run.WaitFor(kStageCleared, 240s)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();

  const Picture first = Snapshot(0), second = Snapshot(1), third = Snapshot(2);
  ASSERT_EQ(first.width, 640);
  ASSERT_EQ(second.width, 640);
  ASSERT_EQ(third.width, 640);
  // Telvia in front with the first page, then the spirit with the second, then Telvia again
  // with the third: each page other text.
  EXPECT_GT(Bright(first, kLeftPortrait, 160), 3000);
  EXPECT_GT(Bright(first, kTextLines, 160), 300);
  EXPECT_LT(Bright(second, kLeftPortrait, 160), Bright(first, kLeftPortrait, 160) / 4);
  EXPECT_GT(Bright(second, kRightPortrait, 160), 3 * Bright(first, kRightPortrait, 160));
  EXPECT_GT(first.Differing(second, kTextLines.x0, kTextLines.y0, kTextLines.x1, kTextLines.y1, 64), 500);
  EXPECT_GT(Bright(third, kLeftPortrait, 160), 3000);
  EXPECT_LT(Bright(third, kRightPortrait, 160), Bright(second, kRightPortrait, 160) / 3);
  EXPECT_GT(second.Differing(third, kTextLines.x0, kTextLines.y0, kTextLines.x1, kTextLines.y1, 64), 500);
}
