// The real engine ending a stage under its scripts: the stage script, its event, an enemy and
// the enemy's shot script each count themselves in their "Finalize" and save the count, and so
// do the event and the enemy that the stage script's "Finalize" makes. The stage is ended by R,
// by the pause menu's way back to the lists, by its clear, by a retry (then R) and by the quit;
// the counts are read back from the script's own save file once the engine has ended.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>

#include "process_support.h"
#include "stg/support/source_files.h"

namespace {

using stg_test::CountUp;
using stg_test::CountingFinalize;

using namespace process_test;

constexpr int kKeyEscape = 0x01;  // pause
constexpr int kKeyBack = 0x0E;    // retry
constexpr int kKeyR = 0x13;       // back to the title


// The stage takes up what its save file holds (what a retry saved), starts its event and an
// enemy firing a shot script on its first frame, says it is ready on its 30th and clears on
// frame `clear_at` (never when it is 0). Its "Finalize" starts one more event ("late") and one
// more enemy, from a file of its own (LateEnemyText).
std::string StageText(int clear_at) {
  return "#Quillvane[Stage]\n#Title[Finalize]\n"
         "script_stage_main { let f = 0;\n"
         " @Initialize { LoadCommonData(); }\n"
         " @MainLoop { f++;\n"
         "  if (f == 1) { CreateEventFromScript(\"talk\");"
         " CreateEnemyFromScript(\"foe\", 200, 100, 0, 0, 0); }\n"
         "  if (f == 30) { SetCommonData(\"ready\", 1); SaveCommonData(); }\n"
         "  if (f == " + std::to_string(clear_at) + ") { Clear; } }\n"
         " @Finalize { CreateEventFromScript(\"late\");"
         " CreateEnemyFromFile(\"script\\late_foe.txt\", 200, 100, 0, 0, 0);\n  " +
         CountUp("stage") + " }\n}\n"
         "script_event talk { @MainLoop { }\n " + CountingFinalize("event") + " }\n"
         "script_event late { @MainLoop { }\n " + CountingFinalize("late event") + " }\n"
         "script_enemy foe { @Initialize { SetLife(1000);"
         " CreateShotFromScript(\"bullet\", 200, 120, 0, 0, 0, 0); } @MainLoop { }\n " +
         CountingFinalize("enemy") + " }\n"
         "script_shot bullet { @MainLoop { }\n " + CountingFinalize("shot") + " }\n";
}

// The enemy the stage's "Finalize" makes. A retry has emptied the compiled scripts before the
// stage script goes, so its own blocks start nothing then: this enemy, read from its file anew,
// starts the late event from its own block when none runs.
std::string LateEnemyText() {
  return "script_enemy_main { @Initialize { SetLife(1000); Event(\"late\"); } @MainLoop { }\n " +
         CountingFinalize("late enemy") + " }\nscript_event late { @MainLoop { }\n " + CountingFinalize("late event") +
         " }\n";
}

class PlayEndProcessTest : public EngineFolderTest {
 protected:
  void SetUp() override { MakeFolder("qv_play_end_process"); }
  int Saved(const std::string& key) const {
    return stg_test::SavedNumber(ReadFile(app_dir + "/script/finalize_save.dat"), key);
  }
  // Waits (generously) until the save file holds `count` under the key.
  testing::AssertionResult WaitSaved(EngineRun& run, const std::string& key, int count) const {
    return run.WaitUntil([&] { return Saved(key) == count; },
                         "the save of " + std::to_string(count) + " under \"" + key + "\"");
  }
};

TEST_F(PlayEndProcessTest, EachScriptOfTheStageSavesInItsFinalizeOnceWhateverEndsIt) {
  struct Row {
    const char* what;
    std::string keys;  // the key script
    int clear_at;
    // What the engine is waiting for before it is asked to end: that count saved under that
    // key (the stage's word that it is ready, for the quit itself).
    const char* wait_key;
    int wait_count;
    int stage, event, enemy, shot, late_event, late_enemy;
  } rows[] = {
      {"R", "100 100 " + std::to_string(kKeyR) + "\n", 0, "stage", 1, 1, 1, 1, 1, 1, 1},
      // The third item of the pause menu: back to the lists (the title, in a run without them).
      {"the pause menu's way back",
       "100 100 " + std::to_string(kKeyEscape) + "\n120 120 " + std::to_string(kKeyDown) +
           "\n140 140 " + std::to_string(kKeyDown) + "\n160 160 " + std::to_string(kKeyZ) + "\n",
       0, "stage", 1, 1, 1, 1, 1, 1, 1},
      // The clear takes the enemies' manager before the stage script: its "Finalize" makes no
      // enemy then. The late event goes with the clear, not only once the engine ends.
      {"the clear", "", 100, "late event", 1, 1, 1, 1, 1, 1, 0},
      // The retry goes without the enemies' "Finalize" and the stage takes up what it saved;
      // R then ends the second attempt.
      {"a retry, then R",
       "100 100 " + std::to_string(kKeyBack) + "\n200 200 " + std::to_string(kKeyR) + "\n", 0,
       "stage", 2, 2, 2, 1, 2, 2, 1},
      // Once the program ends, the stage script no longer runs its "Finalize": it makes nothing.
      {"the quit", "", 0, "ready", 1, 0, 1, 1, 1, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove(app_dir + "/script/finalize_save.dat");
    Write("script/finalize.txt", StageText(row.clear_at));
    Write("script/late_foe.txt", LateEnemyText());
    Write("keys.txt", row.keys);
    EngineRun run = Start({"QVLAR_STEP=1", "QVLAR_PLAY=script\\finalize.txt",
                           "QVLAR_KEYS=" + app_dir + "/keys.txt"});
    ASSERT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
    ASSERT_TRUE(WaitSaved(run, row.wait_key, row.wait_count)) << run.Err();
    kill(run.Pid(), SIGTERM);
    ASSERT_EQ(run.WaitExit(), 0) << run.Err();
    EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
    EXPECT_EQ(Saved("stage"), row.stage);
    EXPECT_EQ(Saved("event"), row.event);
    EXPECT_EQ(Saved("enemy"), row.enemy);
    EXPECT_EQ(Saved("shot"), row.shot);
    EXPECT_EQ(Saved("late event"), row.late_event);
    EXPECT_EQ(Saved("late enemy"), row.late_enemy);
    if (row.clear_at > 0) EXPECT_NE(run.Err().find(kStageCleared), std::string::npos) << run.Err();
  }
}

}  // namespace
