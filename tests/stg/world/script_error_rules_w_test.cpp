// What an older-language script's failure ends, by the kind of script and the place: the rule
// the table gives, and what the field and the play then do with real enemies and shots.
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

TEST_F(WScriptErrorRules, EveryKindAndPlaceEndsWhatItsRuleSays) {
  const std::string bad = "SetAlpha(1, 2);";  // a wrong argument count stops the body
  const std::string maker =
      "script_enemy_main { @Initialize { SetLife(10); CreateShotFromScript(s, 0, 0, 0, 0, 0, 0); }"
      " @MainLoop { } }\n";
  struct Case {
    const char* name;
    ScriptHost host;
    ScriptPlace place;
    std::string text;  // the enemy's file; empty: no file
    ErrorEnd want;
    int frame;  // the frame in which the play ends or the object (the field) is gone
  } cases[] = {
      {"enemy load", ScriptHost::kWEnemy, ScriptPlace::kLoad, "", ErrorEnd::kObjectNextWork, 1},
      {"enemy Initialize", ScriptHost::kWEnemy, ScriptPlace::kInitialize,
       "script_enemy_main { @Initialize { " + bad + " } @MainLoop { } }",
       ErrorEnd::kObjectNextWork, 1},
      {"enemy loop", ScriptHost::kWEnemy, ScriptPlace::kLoop,
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { " + bad + " } }",
       ErrorEnd::kObjectNow, 1},
      {"enemy draw", ScriptHost::kWEnemy, ScriptPlace::kDraw,
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { } @DrawLoop { " + bad + " } }",
       ErrorEnd::kFieldNow, 1},
      {"boss load", ScriptHost::kWBoss, ScriptPlace::kLoad, "", ErrorEnd::kPlayNextWork, 1},
      {"boss Initialize", ScriptHost::kWBoss, ScriptPlace::kInitialize,
       "script_enemy_main { @Initialize { " + bad + " } @MainLoop { } }", ErrorEnd::kPlayNextWork,
       1},
      {"boss loop", ScriptHost::kWBoss, ScriptPlace::kLoop,
       "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { " + bad + " } }",
       ErrorEnd::kObjectNow, 1},
      {"shot Initialize", ScriptHost::kWShot, ScriptPlace::kInitialize,
       maker + "script_shot s { @Initialize { " + bad + " } @MainLoop { } }",
       ErrorEnd::kObjectNextWork, 1},
      {"shot loop", ScriptHost::kWShot, ScriptPlace::kLoop,
       maker + "script_shot s { @MainLoop { " + bad + " } }", ErrorEnd::kObjectNow, 1},
      {"shot draw", ScriptHost::kWShot, ScriptPlace::kDraw,
       maker + "script_shot s { @Initialize { } @MainLoop { } @DrawLoop { " + bad + " } }", ErrorEnd::kFieldNow,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ScriptErrorAt(c.host, c.place), c.want);
    EXPECT_EQ(ScriptErrorRowOf(c.host).shows, ErrorShows::kInterpreterBox);
    enemies->DeleteAllEnemies();
    shots->DeleteAllShots();
    system.scene_ends.clear();
    play->m_recording = 1;
    WScriptEnemyCreateInfo info;
    info.scriptPath = c.text.empty() ? app.In("script\\none.txt")
                                     : Write("script/w" + std::to_string(n++) + ".txt", c.text);
    const bool boss = c.host == ScriptHost::kWBoss;
    auto* e = new CSTGEnemyScript(info);
    ASSERT_EQ(boss ? AddWScriptBoss(e) : AddWScriptEnemy(e), 1);
    const bool shot = c.host == ScriptHost::kWShot;
    // The watched object: the shot of a shot's case (the enemy that made it stays), else the
    // enemy; a cleared field takes both.
    auto there = [&] {
      if (c.want == ErrorEnd::kFieldNow) return enemies->CountEnemies() > 0 || shots->CountShots() > 0;
      return shot ? shots->CountShots() > 0 : enemies->CountEnemies() > 0;
    };
    ASSERT_TRUE(there());
    const bool play_ends = c.want == ErrorEnd::kPlayNextWork;
    int ended = 0;
    for (int frame = 1; frame <= 3 && ended == 0; ++frame) {
      PlayFrame();
      if (play_ends ? !system.scene_ends.empty() : !there()) ended = frame;
    }
    EXPECT_EQ(ended, c.frame);
    if (play_ends) {
      EXPECT_EQ(system.scene_ends, std::vector<int>{1});
    } else {
      EXPECT_TRUE(system.scene_ends.empty());
      // A broken enemy and a cleared field stop the recording; a shot's own end does not.
      const bool stops = c.want == ErrorEnd::kFieldNow || ScriptErrorRowOf(c.host).stopsRecording;
      EXPECT_EQ(play->m_recording == 0, stops);
    }
    Boxes();
  }
}

// An older-language event's failure ends only the event: one that could not load in its first
// Work, one whose body stopped in that very frame (its body runs after its opening wait).
TEST_F(WScriptErrorRules, AnEventsFailureEndsTheEvent) {
  struct Case {
    const char* name;
    ScriptPlace place;
    std::string body;  // the event block's text; empty: a file that is not there
    ErrorEnd want;
    int frame;
  } cases[] = {
      {"load", ScriptPlace::kLoad, "", ErrorEnd::kObjectNextWork, 1},
      {"loop", ScriptPlace::kLoop, "@MainLoop { SetAlpha(1, 2); }", ErrorEnd::kObjectNow,
       CSTGEventScript::kStartWait + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ScriptErrorAt(ScriptHost::kWEvent, c.place), c.want);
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
