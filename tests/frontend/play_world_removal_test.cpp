// The screens that remove a play's world while the play object stays, over a real play: the
// continue's end (into the replay question, or back to the lists while a replay plays) and the
// last stage's clear. What the scripts leaving there start (an event, a screen effect, a spell
// card's background) goes with the play at once, while it lives, each script running its
// "Finalize" once and never its "MainLoop"; what was there before and the screen keeps stays
// stopped as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/replay_save.h"
#include "frontend/stg_continue.h"
#include "frontend/stg_stage_clear.h"
#include "stg/play/play_end_scripts.h"
#include "stg/world/enemy_script_w.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using stg_test::CountUp;
using stg_test::CountingFinalize;


class PlayWorldRemoval : public playtest::PlayEndFixture {
 protected:
  void SetUp() override {
    PlayEndFixture::SetUp();
    tasks->make_screen = [](int32_t id) -> CTaskWorkSpace* {
      if (id == TASK_STAGE_CLEAR) return new CSTGStageClear;
      if (id == TASK_REPLAY_SAVE) return new CBReplaySave;
      return nullptr;
    };
  }
  // A play of the stage text with the first built-in player; its first frame has run.
  void StartStagePlay(const std::string& stage_text) {
    StartPlayOf(stage_text, PlayerInfoRecord{});
    Frame();
  }
  // The player's last life gone and no continue left: the continue screen ends the play on its
  // fifth Work call, into the replay question.
  void EndAtTheContinue() {
    ASSERT_NE(g_pSTGSystem, nullptr);
    g_pSTGSystem->m_allowedContinues = 0;
    ASSERT_EQ(tasks->AddTask(new CSTGContinue, TASK_CONTINUE, 3, 5), 1);
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(tasks->GetTask(TASK_CONTINUE), nullptr);
  }
};

// The late event's "MainLoop" and "Finalize" count themselves, and so do the enemy's and the
// boss's "Finalize" and the event that the stage starts on its first frame.
const std::string kEvents =
    "script_event talk { @MainLoop { " + CountUp("talk loop") + " }\n " + CountingFinalize("talk") + " }\n"
    "script_event late { @MainLoop { " + CountUp("late loop") + " }\n " + CountingFinalize("late") + " }\n";

std::string Stage(const std::string& first_frame, const std::string& finalize) {
  return "#Quillvane[Stage]\n"
         "script_stage_main { let f = 0;\n"
         " @MainLoop { f++; if (f == 1) { " + first_frame + " } }\n"
         " @Finalize { " + finalize + " } }\n" + kEvents +
         "script_enemy foe { @Initialize { SetLife(1000); } @MainLoop { } }\n"
         "script_enemy starter { @Initialize { SetLife(1000); } @MainLoop { }\n"
         " @Finalize { CreateEventFromScript(\"late\"); } }\n"
         "script_enemy blurrer { @Initialize { SetLife(1000); } @MainLoop { }\n"
         " @Finalize { MotionBlur(ALL, 120, 100); } }\n"
         "script_enemy blurred { @Initialize { SetLife(1000); MotionBlur(ALL, 600, 100); }"
         " @MainLoop { } }\n";
}
std::string Enemy(const char* name) {
  return std::string("CreateEnemyFromScript(\"") + name + "\", 200, 100, 0, 0, 0);";
}

TEST_F(PlayWorldRemoval, WhatLeavingScriptsStartAtTheContinuesEndGoesWithThePlay) {
  app.Write("script/boss.txt", "script_enemy_main { @Initialize { SetLife(1000); } @MainLoop { } }\n");
  const std::string late = "CreateEventFromScript(\"late\");";
  struct Row {
    const char* what;
    std::string stage;
    // The counts saved by the time the replay question has stood for a while, and once the
    // scene has ended.
    int talk_at_question, talk, late;
    // The stopped event (and screen effect) that stays until the scene ends.
    bool event_stays, effect_stays;
  } rows[] = {
      {"the stage script's Finalize starts an event", Stage("", late), 0, 0, 1, false, false},
      {"an enemy's Finalize starts it", Stage(Enemy("starter"), ""), 0, 0, 1, false, false},
      // The boss takes the event that was there as it leaves (its Finalize runs then): the one
      // the stage script starts afterwards, under the same id, is new.
      {"a leaving boss takes the event that was there, the stage starts another",
       Stage("CreateEventFromScript(\"talk\");"
             " CreateEnemyBossFromFile(\"script\\\\boss.txt\", 200, 100, 0, 0, 0);",
             late),
       1, 1, 1, false, false},
      // The stage script's event is refused while one runs.
      {"the event that was there stays stopped", Stage("CreateEventFromScript(\"talk\");", late),
       0, 1, 0, true, false},
      {"a leaving enemy starts a screen effect", Stage(Enemy("blurrer"), ""), 0, 0, 0, false,
       false},
      {"the screen effect that was there stays stopped", Stage(Enemy("blurred"), ""), 0, 0, 0,
       false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StartStagePlay(row.stage);
    const int talk_loops = Saved("talk loop");
    EndAtTheContinue();
    ASSERT_NE(tasks->GetTask(TASK_REPLAY_SAVE), nullptr);
    ASSERT_NE(g_pSTGSystem, nullptr);
    // Under the question, for longer than an event waits before its first "MainLoop".
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(Saved("late loop"), 0);
    EXPECT_EQ(Saved("late"), row.late);
    EXPECT_EQ(Saved("talk loop"), talk_loops);
    EXPECT_EQ(Saved("talk"), row.talk_at_question);
    CTaskWorkSpace* event = tasks->GetTask(TASK_EVENT);
    EXPECT_EQ(event != nullptr, row.event_stays);
    if (event != nullptr) EXPECT_LE(event->m_workEnable, 0);
    CTaskWorkSpace* effect = tasks->GetTask(TASK_SCREEN_EFFECT);
    EXPECT_EQ(effect != nullptr, row.effect_stays);
    EXPECT_EQ(tasks->GetTask(TASK_SCREEN_EFFECT_2) != nullptr, row.effect_stays);
    if (effect != nullptr) EXPECT_LE(effect->m_workEnable, 0);
    g_pSystem->EndScene(1);
    EXPECT_EQ(g_pSTGSystem, nullptr);
    EXPECT_EQ(Saved("late"), row.late);
    EXPECT_EQ(Saved("talk"), row.talk);
    EXPECT_EQ(Saved("late loop"), 0);
    EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
  }
}

// The older language's event, which only an older enemy's Event starts: one started by a
// leaving enemy's "@Finalize" runs its own once, with its play, at the continue's end, whether
// the replay question follows or the scene ends at once (a replay playing).
TEST_F(PlayWorldRemoval, AnOlderEventALeavingEnemyStartsAtTheContinuesEndGoesWithThePlay) {
  app.Write("script/w.txt",
            "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { }"
            " @Finalize { Event(talk); } }\n"
            "script_event talk { @MainLoop { PlaySE(loop.wav); } @Finalize { PlaySE(late.wav); } }\n");
  for (const bool replaying : {false, true}) {
    SCOPED_TRACE(replaying ? "a replay playing" : "the replay question");
    StartStagePlay("#Quillvane[Stage]\nscript_stage_main { @MainLoop { } }\n");
    WScriptEnemyCreateInfo info;
    info.scriptPath = app.In("script\\w.txt");
    ASSERT_EQ(AddWScriptEnemy(new CSTGEnemyScript(info)), 1);
    Frame();
    g_pSTGSystem->m_replaying = replaying ? 1 : 0;
    EndAtTheContinue();
    EXPECT_EQ(tasks->GetTask(TASK_EVENT), nullptr);
    EXPECT_EQ(g_pSTGSystem != nullptr, !replaying);
    for (int i = 0; i < 60; ++i) Frame();
    if (g_pSystem != nullptr && g_pSTGSystem != nullptr) g_pSystem->EndScene(1);
    EXPECT_EQ(services.played, std::vector<std::string>{"late.wav"});
    EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
  }
}

// The last stage's clear removes the play's world in its third Work call but keeps the spell
// card's background and the screen effect: one that a leaving enemy starts there goes with
// the world all the same.
TEST_F(PlayWorldRemoval, WhatLeavingEnemiesStartAtTheLastStagesClearGoesWithThePlay) {
  app.Write("script/boss.txt",
            "script_enemy_main { @Initialize { SetLife(1000); } @MainLoop { } @BackGround { }\n"
            " @Finalize { SetScore(1000); } }\n");
  const struct {
    const char* what;
    std::string first_frame;
  } rows[] = {
      {"a screen effect", Enemy("blurrer")},
      {"a spell card's background",
       "CreateEnemyBossFromFile(\"script\\\\boss.txt\", 200, 100, 0, 0, 0);"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    StartStagePlay("#Quillvane[Stage]\n"
                   "script_stage_main { let f = 0; @Initialize { SetClearFrameEffectEnable(false); }\n"
                   " @MainLoop { f++; if (f == 1) { " + row.first_frame + " } if (f == 3) { Clear; } } }\n" +
                   kEvents +
                   "script_enemy blurrer { @Initialize { SetLife(1000); } @MainLoop { }\n"
                   " @Finalize { MotionBlur(ALL, 120, 100); } }\n");
    // Without the clear effect the screen removes the world in the Work pass that made it.
    for (int i = 0; i < 4 && tasks->GetTask(TASK_STAGE_CLEAR) == nullptr; ++i) Frame();
    ASSERT_NE(tasks->GetTask(TASK_STAGE_CLEAR), nullptr);
    ASSERT_EQ(tasks->GetTask(TASK_ENEMY), nullptr);
    EXPECT_EQ(tasks->GetTask(TASK_SCREEN_EFFECT), nullptr);
    EXPECT_EQ(tasks->GetTask(TASK_SCREEN_EFFECT_2), nullptr);
    EXPECT_EQ(tasks->GetTask(TASK_SPELL_BACKGROUND), nullptr);
    for (int i = 0; i < 80 && tasks->GetTask(TASK_REPLAY_SAVE) == nullptr; ++i) Frame();
    EXPECT_NE(tasks->GetTask(TASK_REPLAY_SAVE), nullptr);
    g_pSystem->EndScene(1);
    EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
  }
}

// A stage that a later one follows: the stage clear hands the play back after its sixtieth
// Work call and the next stage starts, taking the previous stage's tasks first. A screen effect
// that an enemy leaving there starts goes with them.
TEST_F(PlayWorldRemoval, AScreenEffectALeavingEnemyStartsAtTheNextStagesStartGoesWithTheStage) {
  StartStagePlay("#Quillvane[Stage]\n"
                 "script_stage_main { let f = 0; @Initialize { SetClearFrameEffectEnable(false); }\n"
                 " @MainLoop { f++; if (f == 1) { " + Enemy("blurrer") + " } if (f == 3) { Clear; } } }\n"
                 "script_enemy blurrer { @Initialize { SetLife(1000); } @MainLoop { }\n"
                 " @Finalize { " + CountUp("blurrer") + " MotionBlur(ALL, 120, 100); } }\n");
  const int32_t present[CSTGSystem::kStageCount] = {1, 1, 0, 0, 0, 0, 0};
  STGSystem()->SetStagesPresent(present);
  for (int i = 0; i < 4 && tasks->GetTask(TASK_STAGE_CLEAR) == nullptr; ++i) Frame();
  ASSERT_NE(tasks->GetTask(TASK_STAGE_CLEAR), nullptr);
  for (int i = 0; i < 80 && tasks->GetTask(TASK_STAGE_CLEAR) != nullptr; ++i) Frame();
  ASSERT_EQ(tasks->GetTask(TASK_STAGE_CLEAR), nullptr);
  ASSERT_NE(g_pSTGSystem, nullptr);
  EXPECT_EQ(STGSystem()->m_stageIndex, 1);
  EXPECT_EQ(Saved("blurrer"), 1);
  EXPECT_EQ(tasks->GetTask(TASK_SCREEN_EFFECT), nullptr);
  EXPECT_EQ(tasks->GetTask(TASK_SCREEN_EFFECT_2), nullptr);
  g_pSystem->EndScene(1);
  EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
}

}  // namespace
