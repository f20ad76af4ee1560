// The real engine binary playing a script headless: a stepped run started on a fixture folder
// with QVLAR_PLAY, followed through its log on stderr to the stage's clear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_support.h"

namespace {

using namespace process_test;

class PlayProcessTest : public EngineFolderTest {
 protected:
  void SetUp() override { MakeFolder("qv_play_process"); }
  void ExpectTheStepDrawsTheSpirit(const char* step);
};

TEST_F(PlayProcessTest, AStageScriptPlaysToItsClear) {
  // Two seconds of play.
  Write("script/stage.txt",
        "#Quillvane[Stage]\n#Title[Fixture]\n"
        "script_stage_main {\n"
        "  let n = 0;\n"
        "  @MainLoop { n++; if (n == 120) { Clear; } }\n"
        "}\n");
  EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\stage.txt"});
  EXPECT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
  EXPECT_TRUE(run.WaitFor(kStageCleared)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
}

TEST_F(PlayProcessTest, ASingleScriptPlaysThroughTheDefaultStageFile) {
  // A boss that leaves at once: the default stage clears a second after it.
  Write("script/boss.txt",
        "#Quillvane[Single]\n#ScriptVersion[2]\n#Title[Boss]\n"
        "script_enemy_main {\n"
        "  @Initialize { SetLife(1); }\n"
        "  @MainLoop { VanishEnemy; }\n"
        "  @DrawLoop { }\n"
        "}\n");
  EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\boss.txt"});
  EXPECT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
  EXPECT_TRUE(run.WaitFor(kStageCleared)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
}

// A script that fails shows its box and ends its play; a run of QVLAR_PLAY, which has no lists
// to go back to, goes back to the title. The stage never clears.
TEST_F(PlayProcessTest, ABrokenScriptEndsThePlayBackToTheTitleWithoutAClear) {
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"a boss that does not compile",
       "#Quillvane[Single]\n#ScriptVersion[2]\nscript_enemy_main {\n  @MainLoop { let = ; }\n}\n"},
      {"a boss whose MainLoop fails",
       "#Quillvane[Single]\n#ScriptVersion[2]\nscript_enemy_main {\n"
       "  @Initialize { SetLife(100); }\n"
       "  @MainLoop { CreateEnemyFromScript(\"none\", 0, 0, 0, 0, 0); }\n  @DrawLoop { }\n}\n"},
      {"an older-language boss whose main loop fails in its first frame",
       "#Quillvane[Single]\n#ScriptVersion[1]\nscript_enemy_main {\n"
       "  @Initialize { SetLife(100); }\n  @MainLoop { NoSuchCommand(1); }\n}\n"},
      {"an older-language boss without its main block",
       "#Quillvane[Single]\n#ScriptVersion[1]\nscript_enemy_mian {\n"
       "  @Initialize { SetLife(100); }\n  @MainLoop { }\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("script/broken.txt", c.text);
    std::filesystem::remove_all(app_dir + "/snapshot");
    // A snapshot (HOME) long after the play's end.
    Write("keys.txt", "200 200 0xC7\n");
    EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\broken.txt",
                           "QVLAR_KEYS=" + app_dir + "/keys.txt"});
    ASSERT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
    ASSERT_TRUE(run.WaitFor("[dialog] ScriptError")) << run.Err();
    Picture title;
    ASSERT_TRUE(run.WaitUntil([&] { return (title = Snapshot(0)).width == 640; },
                              "the snapshot of the title"))
        << run.Err();
    EXPECT_EQ(run.Err().find("ステージ0を終了します(結果1)"), std::string::npos) << run.Err();
    // The title picture's logo, where a play and a black screen have nothing bright.
    EXPECT_GT(title.Bright(220, 35, 520, 90, 150), 500);
  }
}

// Blue ink (the sample boss's ice bullets) in a snapshot of the play field; -1 without one.
int BlueInk(const Picture& p) {
  if (p.width <= 0) return -1;
  int ink = 0;
  for (uint32_t c : p.pixels) {
    const int blue = static_cast<int>(c & 0xFF), red = static_cast<int>(c >> 16 & 0xFF);
    if (blue > 100 && blue > red + 40) ++ink;
  }
  return ink;
}

// The bundled frost boss, played as a single script through the default stage file: only its
// spell card's show before its entrance, its bullets in the air once it attacks, and the stage
// clear once it is beaten or its spell card's time runs out. The shot key is held all the way.
TEST_F(PlayProcessTest, TheSampleBossFiresAndTheStageClearsWhenItIsGone) {
  CopySample("script/frost/frost_lattice.txt");
  // Pictures of frame 30 (the boss still entering) and frame 300 (its first attack).
  Write("keys.txt", "0 100000 0x2C\n30 32 0xC7\n300 302 0xC7\n");
  EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\frost\\frost_lattice.txt",
                         "QVLAR_KEYS=" + app_dir + "/keys.txt"});
  ASSERT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
  const std::string ended = "ステージ0を終了します(";
  ASSERT_TRUE(run.WaitFor(ended, 240s)) << run.Err();
  EXPECT_TRUE(run.WaitFor(kStageCleared, 5s)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
  // The player's own shots may be blue too, and the spell card's background and cut-in colour
  // the field from its start: the boss's bullets add thousands of blue pixels to that.
  const int entering = BlueInk(Snapshot(0, 'b'));
  const int attacking = BlueInk(Snapshot(1, 'b'));
  EXPECT_GE(entering, 0);
  EXPECT_GT(attacking, 2000);
  EXPECT_GT(attacking, entering + 2000);
}

// The bundled older-language boss from the default stage file to her end and the stage's clear.
TEST_F(PlayProcessTest, TheOlderLanguageBossPlaysThroughTheDefaultStageFile) {
  Write("script/frost_echo.txt", ReadFile(std::string(QV_TEST_SOURCE_DIR) +
                                           "/assets/game/script/wscript_boss/frost_echo.txt"));
  // The shot key held all the way, as a player would.
  Write("keys.txt", "0 100000 0x2C\n");
  EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\frost_echo.txt",
                         "QVLAR_KEYS=" + app_dir + "/keys.txt"});
  EXPECT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
  EXPECT_TRUE(run.WaitFor(kStageCleared, 300s)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
}

// The plural boss's first two steps draw the spirit: each step, played on its own through the
// default stage file, is snapshotted before it fires, once as bundled and once with its drawing
// taken out; the spirit's picture is the difference.
// Each step is its own test, so that each stays well inside the test time on a machine whose
// every core is busy.
void PlayProcessTest::ExpectTheStepDrawsTheSpirit(const char* step) {
  const std::string header = "#Quillvane[Single]\n#ScriptVersion[2]\n#Title[Step]\n";
  Write("keys.txt", "50 50 0xC7\n");
  const std::string source = ReadFile(std::string(QV_TEST_SOURCE_DIR) + "/assets/game/script/frost/steps/" + step + ".txt");
  std::string undrawn = source;
  const std::string draw = "DrawGraphic(GetX, GetY);";
  const size_t at = undrawn.find(draw);
  ASSERT_NE(at, std::string::npos);
  undrawn.erase(at, draw.size());
  Picture pictures[2];
  int n = 0;
  for (const std::string& text : {source, undrawn}) {
    std::filesystem::remove_all(app_dir + "/snapshot");
    Write("script/step.txt", header + text);
    EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\step.txt", "QVLAR_KEYS=" + app_dir + "/keys.txt"});
    ASSERT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
    ASSERT_TRUE(run.WaitUntil([&] { return Snapshot(0, 'b').width > 0; }, "the snapshot"))
        << run.Err();
    EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
    pictures[n++] = Snapshot(0, 'b');
  }
  ASSERT_EQ(pictures[0].width, pictures[1].width);
  ASSERT_EQ(pictures[0].height, pictures[1].height);
  EXPECT_GT(pictures[0].Differing(pictures[1], 0, 0, pictures[0].width, pictures[0].height, 40), 1000);
}

TEST_F(PlayProcessTest, TheOpeningStepOfThePluralBossDrawsTheSpirit) { ExpectTheStepDrawsTheSpirit("opening"); }

TEST_F(PlayProcessTest, TheBlizzardStepOfThePluralBossDrawsTheSpirit) { ExpectTheStepDrawsTheSpirit("blizzard"); }

// The bundled stage of words as listed: the meeting, its question and the farewell, read with
// the decide key now and then, to the stage's clear.
TEST_F(PlayProcessTest, TheBundledStagePlaysToItsClear) {
  CopySample("script/frost/frost_stage.txt");
  CopySample("script/frost/frost_event.txt");
  std::string keys;
  for (int frame = 100; frame < 3000; frame += 25) keys += std::to_string(frame) + " " + std::to_string(frame) + " 0x2C\n";
  Write("keys.txt", keys);
  EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\frost\\frost_stage.txt",
                         "QVLAR_KEYS=" + app_dir + "/keys.txt"});
  EXPECT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
  EXPECT_TRUE(run.WaitFor(kStageCleared, 300s)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
}

}  // namespace
