// What an older-language script's failure ends, by the kind of script and the place: what the
// field and the play then do with real enemies and shots (the object leaves, the field clears,
// the play ends), in which frame, and whether the play goes on unrecorded.
#include <gtest/gtest.h>

#include <string>

#include "stg/host/script_kw_base.h"
#include "stg/host/stg_play_state.h"
#include "stg/support/play_tasks.h"
#include "stg/world/dialogue_event_w.h"
#include "stg/world/enemy_script_w.h"
#include "stg/world/world_fixture.h"

namespace world_test {
namespace {

class WScriptErrorRules : public EnemyScriptFixture {
 protected:
  // One frame as the play's task manager runs it: each manager's walk, then the end of a play
  // that asked for it; then the drawing.
  void PlayFrame() {
    enemies->Work();
    EndAskedPlay();
    shots->Work();
    EndAskedPlay();
    enemies->Render();
    EndAskedPlay();
    shots->Render();
    EndAskedPlay();
  }
  stg_fakes::SystemTask system;
  int n = 0;
};

TEST_F(WScriptErrorRules, EveryKindAndPlaceOfAFailureEndsWhatThePlayShows) {
  const std::string bad = "SetAlpha(1, 2);";  // a wrong argument count stops the body
  const std::string maker =
      "script_enemy_main { @Initialize { SetLife(10); CreateShotFromScript(s, 0, 0, 0, 0, 0, 0); }"
      " @MainLoop { } }\n";
  enum End { kObjectLeaves, kFieldClears, kBackToList };
  struct Case {
    const char* name;
    bool boss;
    bool shot;  // the watched object is the enemy's shot (the enemy that made it stays)
    std::string text;  // the enemy's file; empty: no file
    End end;
    int frame;  // the frame in which the play ends or the object (the field) is gone
    bool stops_recording;  // the play goes on unrecorded
  } cases[] = {
      {"enemy load", false, false, "", kObjectLeaves, 1, true},
      {"enemy Initialize", false, false,
       "script_enemy_main { @Initialize { " + bad + " } @MainLoop { } }", kObjectLeaves, 1, true},
      {"enemy loop", false, false,
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { " + bad + " } }",
       kObjectLeaves, 1, true},
      {"enemy loop, a failing command", false, false,
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { CreateEnemyFromScript(none, 0, 0, 0, 0, 0); } }",
       kObjectLeaves, 1, true},
      {"enemy draw", false, false,
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { } @DrawLoop { " + bad + " } }",
       kFieldClears, 1, true},
      {"boss load", true, false, "", kBackToList, 1, false},
      {"boss without its main block", true, false,
       "script_enemy_mian { @Initialize { SetLife(10); } @MainLoop { } }", kBackToList, 1, false},
      {"boss Initialize", true, false,
       "script_enemy_main { @Initialize { " + bad + " } @MainLoop { } }", kBackToList, 1, false},
      {"boss loop", true, false,
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { " + bad + " } }",
       kBackToList, 1, false},
      {"boss loop, a failing command", true, false,
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { CreateShotFromScript(none, 0, 0, 0, 0, 0, 0); } }",
       kBackToList, 1, false},
      {"boss loop, a later frame", true, false,
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { Wait(2); " + bad + " } }",
       kBackToList, 4, false},
      {"boss draw", true, false,
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { } @DrawLoop { " + bad + " } }",
       kBackToList, 1, false},
      // No error: the boss only leaves, and its stage goes on without it.
      {"boss End", true, false,
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { End; } }", kObjectLeaves, 1,
       true},
      {"shot Initialize", false, true,
       maker + "script_shot s { @Initialize { " + bad + " } @MainLoop { } }", kObjectLeaves, 1,
       false},
      {"shot loop", false, true, maker + "script_shot s { @MainLoop { " + bad + " } }",
       kObjectLeaves, 1, false},
      {"shot draw", false, true,
       maker + "script_shot s { @Initialize { } @MainLoop { } @DrawLoop { " + bad + " } }",
       kFieldClears, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enemies->DeleteAllEnemies();
    shots->DeleteAllShots();
    system.scene_ends.clear();
    play->m_recording = 1;
    WScriptEnemyCreateInfo info;
    info.scriptPath = c.text.empty() ? app.In("script\\none.txt")
                                     : Write("script/w" + std::to_string(n++) + ".txt", c.text);
    auto* e = new CSTGEnemyScript(info);
    ASSERT_EQ(c.boss ? AddWScriptBoss(e) : AddWScriptEnemy(e), 1);
    // The watched object; a cleared field takes both.
    auto there = [&] {
      if (c.end == kFieldClears) return enemies->CountEnemies() > 0 || shots->CountShots() > 0;
      return c.shot ? shots->CountShots() > 0 : enemies->CountEnemies() > 0;
    };
    ASSERT_TRUE(there());
    const bool play_ends = c.end == kBackToList;
    int ended = 0;
    for (int frame = 1; frame <= 5 && ended == 0; ++frame) {
      PlayFrame();
      if (play_ends ? !system.scene_ends.empty() : !there()) ended = frame;
    }
    EXPECT_EQ(ended, c.frame);
    if (play_ends) {
      EXPECT_EQ(system.scene_ends, std::vector<int>{1});
    } else {
      EXPECT_TRUE(system.scene_ends.empty());
      EXPECT_EQ(play->m_recording == 0, c.stops_recording);
    }
    const size_t boxes = Boxes().size();
    if (c.text.empty() || c.name == std::string("boss End")) {
      EXPECT_EQ(boxes, 0u);  // a missing file, and an end without an error, show nothing
    } else {
      EXPECT_EQ(boxes, 1u);
    }
  }
}

// An older-language event's failure ends only the event: one that could not load in its first
// Work, one whose body stopped in that very frame (its body runs after its opening wait).
TEST_F(WScriptErrorRules, AnEventsFailureEndsTheEvent) {
  struct Case {
    const char* name;
    std::string body;  // the event block's text; empty: a file that is not there
    int frame;         // the frame in which the event is gone
  } cases[] = {
      {"load", "", 1},
      {"loop", "@MainLoop { SetAlpha(1, 2); }", CSTGEventScript::kStartWait + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head = "script_enemy_main { @MainLoop { } }\nscript_event talk {";
    const std::string text = head + c.body + "}\n";
    auto* e = c.body.empty() ? new CSTGEventScript("script\\none.txt", "", 0, 0)
                             : new CSTGEventScript("0", text, head.size(), text.size() - 2);
    tasks.AddTask(e, TASK_EVENT, 0, 6);
    int ended = 0;
    for (int frame = 1; frame <= 30 && ended == 0; ++frame) {
      tasks.Work();
      if (tasks.GetTask(TASK_EVENT) == nullptr) ended = frame;
    }
    EXPECT_EQ(ended, c.frame);
    EXPECT_TRUE(system.scene_ends.empty());
    Boxes();
  }
}

}  // namespace
}  // namespace world_test
