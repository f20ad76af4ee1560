// What a script error ends, by the kind of script and the place of the error, through real
// scripts in a play: what the play then shows (the object leaves and the play goes on, with its
// recording stopped or not, or the play ends back to the lists), in which frame, with one box
// each.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "play_fixture.h"
#include "stg/host/script_kw_base.h"
#include "stg/play/stage_script_kw.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/background_stage.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using playtest::Log;

class ScriptErrorRules : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    play = AddPlay();
    for (int32_t id : {TASK_ENEMY, TASK_SHOT, TASK_HIT, TASK_EFFECT, TASK_ITEM}) {
      tasks->AddTaskByType(id, 0);
    }
  }
  // A stage script given whole (stage_text), or one whose "MainLoop" runs `once` on its first
  // frame, with `blocks` after its main block.
  void Stage(const std::string& stage_text, const std::string& once, const std::string& blocks) {
    const std::string text =
        !stage_text.empty()
            ? stage_text
            : "script_stage_main {\n let once = true;\n @MainLoop {\n if (once) { once = false;\n" +
                  once + "\n }\n }\n}\n" + blocks;
    app.Write("script/stage.txt", text);
    tasks->AddTask(new CSTGStageScriptKW(app.In("script\\stage.txt")), TASK_STAGE_SCRIPT, 4, 8);
  }
  CSTGSystem* play = nullptr;
};

// The object a case watches: true while it is there.
bool AnEnemy() { return g_pSTGTaskEnemy != nullptr && g_pSTGTaskEnemy->CountEnemies() > 0; }
bool AShot() { return g_pSTGTaskShot != nullptr && g_pSTGTaskShot->CountShots() > 0; }
bool AnEvent() { return g_pTaskManager->GetTask(TASK_EVENT) != nullptr; }

constexpr const char* kFail = "let fa = [1]; let fb = fa[3];";

TEST_F(ScriptErrorRules, EveryKindAndPlaceOfAnErrorEndsWhatThePlayShows) {
  const std::string enemy_file = "script\\e.txt";
  const std::string create_enemy = "CreateEnemyFromFile(\"" + enemy_file + "\", 100, 100, 0, 0, 0);";
  const std::string create_boss = "CreateEnemyBossFromFile(\"" + enemy_file + "\", 100, 100, 0, 0, 0);";
  const std::string shot_maker =
      "script_enemy_main { @Initialize { SetLife(10); "
      "CreateShotFromScript(\"s\", 100, 100, 0, 0, 0, 0); } @MainLoop { } }\n";
  const std::string f = kFail;
  enum End { kObjectLeaves, kBackToList };
  struct Case {
    const char* name;
    std::string stage;         // a whole stage file, or empty
    std::string once;          // what the stage's first "MainLoop" does
    std::string blocks;        // blocks of the stage file
    std::string enemy;         // the text of script\e.txt, or empty for none
    std::function<bool()> object;  // the watched object is there (null: the play only)
    End end;
    int frame;                 // the frame in which the play ends or the object leaves
    bool stops_recording;      // the play goes on unrecorded (the object's end only)
  } cases[] = {
      {"enemy load", "", create_enemy, "", "",
       AnEnemy, kObjectLeaves, 2, true},
      {"enemy top", "", create_enemy, "",
       "script_enemy_main { " + f + " @MainLoop { } }", AnEnemy, kObjectLeaves, 2, true},
      {"enemy Initialize", "", create_enemy, "",
       "script_enemy_main { @Initialize { " + f + " } @MainLoop { } }", AnEnemy,
       kObjectLeaves, 2, true},
      {"enemy loop", "", create_enemy, "",
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { " + f + " } }", nullptr,
       kBackToList, 2, false},
      {"enemy draw", "", create_enemy, "",
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { } @DrawLoop { " + f + " } }",
       AnEnemy, kObjectLeaves, 2, true},
      {"boss compile", "", create_boss, "",
       "script_enemy_main { @MainLoop { let = ; } }", nullptr, kBackToList, 2, false},
      {"boss Initialize", "", create_boss, "",
       "script_enemy_main { @Initialize { " + f + " } @MainLoop { } }", nullptr,
       kBackToList, 2, false},
      {"boss loop", "", create_boss, "",
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { " + f + " } }", nullptr,
       kBackToList, 2, false},
      // A boss that can no longer be fought ends its play.
      {"boss draw", "", create_boss, "",
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { } @DrawLoop { " + f + " } }",
       nullptr, kBackToList, 1, false},
      {"stage load", "script_stage_main { @MainLoop { let = ; } }", "", "", "", nullptr,
       kBackToList, 1, false},
      {"stage Initialize", "script_stage_main { @Initialize { " + f + " } @MainLoop { } }", "", "", "", nullptr,
       kBackToList, 1, false},
      {"stage loop", "", f, "", "", nullptr,
       kBackToList, 1, false},
      // Drawn by the stage background's task.
      {"stage BackGround", "script_stage_main { @MainLoop { } @BackGround { " + f + " } }", "", "", "", nullptr,
       kBackToList, 1, false},
      {"shot top", "", create_enemy, "",
       shot_maker + "script_shot s { " + f + " @MainLoop { } }", AShot,
       kObjectLeaves, 2, false},
      {"shot Initialize", "", create_enemy, "",
       shot_maker + "script_shot s { @Initialize { " + f + " } @MainLoop { } }", AShot,
       kObjectLeaves, 2, false},
      {"shot loop", "", create_enemy, "",
       shot_maker + "script_shot s { @MainLoop { " + f + " } }", nullptr, kBackToList, 2, false},
      {"shot draw", "", create_enemy, "",
       shot_maker + "script_shot s { @MainLoop { } @DrawLoop { " + f + " } }", nullptr,
       kBackToList, 1, false},
      {"event Initialize", "",
       "CreateEventFromScript(\"ev\");", "script_event ev { @Initialize { " + f + " } @MainLoop { } }",
       "", AnEvent, kObjectLeaves, 2, false},
      {"event loop", "", "CreateEventFromScript(\"ev\");",
       "script_event ev { @MainLoop { " + f + " } }", "", AnEvent, kObjectLeaves, 22, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play->m_recording = 1;
    if (!c.enemy.empty()) app.Write("script/e.txt", c.enemy);
    Stage(c.stage, c.once, c.blocks);
    if (c.stage.find("@BackGround") != std::string::npos) {
      tasks->AddTask(new CSTGBackGround_Script, TASK_STAGE_BACKGROUND, 3, 0);
    }
    const bool play_ends = c.end == kBackToList;
    int ended = 0;
    for (int frame = 1; frame <= 30 && ended == 0; ++frame) {
      Frame();
      if (play_ends ? g_pSTGSystem == nullptr : !c.object()) ended = frame;
    }
    EXPECT_EQ(ended, c.frame);
    if (play_ends) {
      EXPECT_EQ(std::count(Log().begin(), Log().end(), "endscene 1"), 1);
    } else {
      EXPECT_NE(g_pSTGSystem, nullptr);
      EXPECT_EQ(play->m_recording == 0, c.stops_recording);
    }
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0].caption.rfind(cp932::FromUtf8("ScriptError"), 0), 0u);
    TearDown();
    SetUp();
  }
}

}  // namespace
