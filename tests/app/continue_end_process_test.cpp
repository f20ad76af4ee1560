// The real engine ending a play at the continue screen: the stage's only enemy shoots the one
// life down, the continue screen opens and its second row, the End, is chosen. The removal of the
// play's tasks keeps the event's task stopped as it was, but an event that a leaving script
// starts meanwhile is new and nothing stops it: it must go with the play, running its "Finalize"
// there and then and never its "MainLoop" under the replay question that follows. The event
// counts its "MainLoop" and its "Finalize" in the script's own save file, which the test reads
// while the engine still shows the replay question and again once the engine has ended.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "process_support.h"
#include "stg/support/source_files.h"

namespace {

using stg_test::CountUp;

using namespace process_test;

// The log line of the stage that the End closes, and of any stage cleared after it.
constexpr char kStageEnded[] = "ステージ0を終了します(結果0)。";
constexpr char kNextStageEnded[] = "ステージ1を終了します";

// The player is hit at once and, its last miss played out, the continue screen opens before
// frame 80; the screen waits for the keys, so Down and Z come well after it. The snapshot
// comes hundreds of frames after the End: an event left running there would have run its
// "MainLoop" all along.
constexpr int kDownAt = 300;
constexpr int kDecideAt = 330;
constexpr int kSnapshotAt = 700;

constexpr char kStartEvent[] = "CreateEventFromScript(\"ev\");";

// A key held on one frame, as a line of the key script.
std::string Press(int frame, int key) {
  return std::to_string(frame) + " " + std::to_string(frame) + " " + std::to_string(key) + "\n";
}


// One continue and one life. The enemy fires still bullets onto the player every frame. The
// event "ev" is started by what the row puts in the stage's "Initialize", in its "Finalize" or
// in the enemy's; `loop_tail` ends the event's "MainLoop".
std::string StageText(const char* initialize, const char* stage_finalize,
                      const char* enemy_finalize, const char* loop_tail) {
  return std::string("#Quillvane[Stage]\n#Title[Continue]\n") +
         "script_stage_main { let f = 0;\n"
         " @Initialize { ExpertEx(false, 1, 1); " + initialize + " }\n"
         " @MainLoop { f++;\n"
         "  if (f == 1) { CreateEnemyFromScript(\"foe\", 200, 100, 0, 0, 0); } }\n"
         " @Finalize { " + stage_finalize + " }\n}\n"
         "script_enemy foe { @Initialize { SetLife(1000); }\n"
         " @MainLoop { CreateShot01(GetPlayerX, GetPlayerY, 0, 0, RED01, 0); }\n"
         " @Finalize { " + enemy_finalize + " } }\n"
         "script_event ev { @MainLoop { " + CountUp("ev loop") + " " + loop_tail + " }\n"
         " @Finalize { " + CountUp("ev finalize") + " } }\n";
}

class ContinueEndProcessTest : public EngineFolderTest {
 protected:
  void SetUp() override { MakeFolder("qv_continue_end_process"); }
  int Saved(const std::string& key) const {
    return stg_test::SavedNumber(ReadFile(app_dir + "/script/continue_end_save.dat"), key);
  }
  // Waits (generously) until the first snapshot of the run is there.
  testing::AssertionResult WaitSnapshot(EngineRun& run) const {
    return run.WaitUntil(
        [&] { return std::filesystem::exists(app_dir + "/snapshot/snapshot000a.bmp"); },
        "the first snapshot");
  }
};

TEST_F(ContinueEndProcessTest, AnEventALeavingScriptStartsGoesWithThePlayAtTheEnd) {
  struct Row {
    const char* what;
    const char* initialize;
    const char* stage_finalize;
    const char* enemy_finalize;
    const char* loop_tail;
    // The event ran its "MainLoop" before the End (it was there before it).
    bool ran_before_end;
    // Its "Finalize" count under the replay question, before the engine is asked to end.
    int finalized_before_quit;
  } rows[] = {
      {"the stage's Finalize starts it", "", kStartEvent, "", "", false, 1},
      {"an enemy's Finalize starts it", "", "", kStartEvent, "", false, 1},
      // Run on, it would close a second stage as cleared after the game over.
      {"the stage's Finalize starts one that clears", "", kStartEvent, "", "StageClear;", false,
       1},
      // The event the End meets stays stopped until the scene ends; its "Finalize" runs then.
      // Started before the player is made, it leaves the player hittable (an event that finds
      // the player keeps it out of harm while it runs).
      {"it was there before the End", kStartEvent, "", "", "", true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove(app_dir + "/script/continue_end_save.dat");
    std::filesystem::remove_all(app_dir + "/snapshot");
    Write("script/continue_end.txt",
          StageText(row.initialize, row.stage_finalize, row.enemy_finalize, row.loop_tail));
    Write("keys.txt", Press(kDownAt, kKeyDown) + Press(kDecideAt, kKeyZ) +
                          Press(kSnapshotAt, kKeyHome));
    EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\continue_end.txt",
                           "QVLAR_KEYS=" + app_dir + "/keys.txt"});
    ASSERT_TRUE(run.WaitFor(kStageEnded)) << run.Err();
    const int loops_at_end = Saved("ev loop");
    ASSERT_TRUE(WaitSnapshot(run)) << run.Err();
    const int loops_later = Saved("ev loop");
    const int finalized_later = Saved("ev finalize");
    kill(run.Pid(), SIGTERM);
    ASSERT_EQ(run.WaitExit(), 0) << run.Err();
    const std::string err = run.Err();
    EXPECT_EQ(err.find("ScriptError"), std::string::npos) << err;
    EXPECT_EQ(err.find(kNextStageEnded), std::string::npos) << err;
    // The count the continue screen froze, or none for an event the End made.
    const int loops = row.ran_before_end ? loops_at_end : 0;
    if (row.ran_before_end) EXPECT_GT(loops_at_end, 0);
    EXPECT_EQ(loops_later, loops);
    EXPECT_EQ(Saved("ev loop"), loops);
    EXPECT_EQ(finalized_later, row.finalized_before_quit);
    EXPECT_EQ(Saved("ev finalize"), 1);
  }
}

}  // namespace
