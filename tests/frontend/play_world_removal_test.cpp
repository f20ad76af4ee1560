// The screens that remove a play's world while the play object stays, over a real play: the
// continue's end (into the replay question, or back to the lists while a replay plays) and the
// last stage's clear. What the scripts leaving there start (an event, a screen effect, a spell
// card's background) goes with the play at once, while it lives, each script running its
// "Finalize" once and never its "MainLoop"; what was there before and the screen keeps stays
// stopped as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "frontend/replay_save.h"
#include "frontend/stg_continue.h"
#include "frontend/stg_pause.h"
#include "frontend/stg_stage_clear.h"
#include "platform/dik_codes.h"
#include "stg/play/play_end_scripts.h"
#include "stg/play/replay_file.h"
#include "stg/world/enemy_script_w.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using stg_test::CountUp;
using stg_test::CountingFinalize;


class PlayWorldRemoval : public playtest::PlayEndFixture {
 protected:
  void SetUp() override {
    PlayEndFixture::SetUp();
    MakeRealScreens();
    for (const auto& [id, code] : {std::pair{VK_DOWN, inp::dik::kDown}, {VK_DECIDE, inp::dik::kZ}}) {
      g_pDirectInput->AddVirtualKey(id, code, CDirectInput::kNoBinding, CDirectInput::kNoBinding);
    }
  }
  // The front end's screens over the play are the real ones.
  void MakeRealScreens() {
    tasks->make_screen = [](int32_t id) -> CTaskWorkSpace* {
      switch (id) {
        case TASK_PAUSE: return new CSTGPause;
        case TASK_CONTINUE: return new CSTGContinue;
        case TASK_STAGE_CLEAR: return new CSTGStageClear;
        case TASK_REPLAY_SAVE: return new CBReplaySave;
        default: return nullptr;
      }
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
// the replay question follows or the screen ends the scene at once, as it does over a replay
// (which the engine itself ends before a continue: EveryWayOut below plays that end).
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

// Every way out of a play or a stage, each with an older enemy that starts an event and a screen
// effect as it leaves (the older language's "@Finalize" runs on every one of them, a retry
// included). The event runs its "@Finalize" once, while its play lives, and never its
// "@MainLoop"; neither it nor the effect is left running afterwards.
class EveryWayOut : public PlayWorldRemoval {
 protected:
  void SetUp() override {
    PlayWorldRemoval::SetUp();
    app.Write("script/w.txt",
              "script_enemy_main { @Initialize { SetLife(10); } @MainLoop { }"
              " @Finalize { Event(talk); MotionBlur01(ALL, 120, 100); } }\n"
              "script_event talk { @MainLoop { PlaySE(loop.wav); }"
              " @Finalize { PlaySE(late.wav); } }\n");
  }
  // The play of the stage text, replayed from the file when one is given, and the older enemy.
  void StartWithTheEnemy(const std::string& stage, const std::string* replay = nullptr) {
    services.played.clear();
    app.Write("script/stage.txt", stage);
    ASSERT_NE(StartPlay(playtest::StageEntry(), PlayerInfoRecord{}, replay), nullptr);
    WScriptEnemyCreateInfo info;
    info.scriptPath = app.In("script\\w.txt");
    ASSERT_EQ(AddWScriptEnemy(new CSTGEnemyScript(info)), 1);
    Frame();
  }
  // Frames until the condition holds (false if it never did).
  bool RunUntil(const std::function<bool()>& done, int frames = 3000) {
    for (int i = 0; i < frames && !done(); ++i) Frame();
    return done();
  }
  // The key pushed for a frame and released for the next, then free (a state stays until the
  // next input update).
  void TapKey(uint8_t code) {
    Key(code, true);
    Frame();
    Key(code, false);
    Frame();
    Key(code, false);
  }
  // The pause opened with the key, its cursor moved down `rows` and the row chosen.
  void ChooseInThePause(int rows) {
    for (int i = 0; i < 5; ++i) Frame();
    Tap(kPauseKey);
    Frame();
    Key(kPauseKey, false);
    ASSERT_NE(tasks->GetTask(TASK_PAUSE), nullptr);
    for (int i = 0; i < 5; ++i) Frame();
    for (int i = 0; i < rows; ++i) TapKey(inp::dik::kDown);
    TapKey(inp::dik::kZ);
  }
  bool ThePlayLeftNothingRunning() const {
    return tasks->GetTask(TASK_EVENT) == nullptr && tasks->GetTask(TASK_SCREEN_EFFECT) == nullptr &&
           tasks->GetTask(TASK_SCREEN_EFFECT_2) == nullptr;
  }
};

// No continue and one life; the stage fires a still bullet onto the player every frame.
constexpr char kDyingStage[] =
    "#Quillvane[Stage]\nscript_stage_main { @Initialize { ExpertEx(false, 0, 1); }\n"
    " @MainLoop { CreateShot01(GetPlayerX, GetPlayerY, 0, 0, RED01, 0); } }\n";
constexpr char kClearingStage[] =
    "#Quillvane[Stage]\nscript_stage_main { let f = 0;"
    " @Initialize { SetClearFrameEffectEnable(false); }\n"
    " @MainLoop { f++; if (f == 5) { Clear; } } }\n";
constexpr char kQuietStage[] = "#Quillvane[Stage]\nscript_stage_main { @MainLoop { } }\n";

TEST_F(EveryWayOut, WhatALeavingEnemyStartsGoesWithThePlayOnEveryWayOut) {
  bool play_lives = false;
  auto gone = [] { return g_pSTGSystem == nullptr; };
  auto asked = [this] { return tasks->GetTask(TASK_REPLAY_SAVE) != nullptr; };
  const struct Row {
    const char* what;
    const char* stage;
    std::function<void()> leave;
    // The play lives on after it: another attempt, or the replay question over the play.
    bool lives;
    int boxes;
  } rows[] = {
      {"R", kQuietStage, [this] { tasks->ClearTasks(0); }, false, 0},
      {"the pause's way to the title", kQuietStage, [this] { ChooseInThePause(1); }, false, 0},
      {"the pause's way to the lists", kQuietStage, [this] { ChooseInThePause(2); }, false, 0},
      {"the pause's retry", kQuietStage, [this] { ChooseInThePause(3); }, true, 0},
      {"Backspace", kQuietStage,
       [this] {
         for (int i = 0; i < 5; ++i) Frame();
         TapKey(inp::dik::kBack);
       },
       true, 0},
      {"a script error of the stage",
       "#Quillvane[Stage]\nscript_stage_main { let f = 0;"
       " @MainLoop { f++; if (f == 3) { let fa = [1]; let fb = fa[3]; } } }\n",
       [&] { EXPECT_TRUE(RunUntil(gone)); }, false, 1},
      {"the quit", kQuietStage,
       [this] {
         Quit();
         MakeRealScreens();
       },
       false, 0},
      // The player's last life opens the continue screen; with no continue left it ends the
      // play into the replay question.
      {"the continue's end", kDyingStage, [&] { EXPECT_TRUE(RunUntil(asked)); }, true, 0},
      {"the last stage's clear", kClearingStage, [&] { EXPECT_TRUE(RunUntil(asked)); }, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    plat::ClearRecordedDialogs();
    StartWithTheEnemy(row.stage);
    row.leave();
    play_lives = g_pSTGSystem != nullptr;
    EXPECT_EQ(play_lives, row.lives);
    EXPECT_TRUE(ThePlayLeftNothingRunning());
    EXPECT_EQ(services.played, std::vector<std::string>{"late.wav"});
    if (play_lives) {
      for (int i = 0; i < 60; ++i) Frame();
      EXPECT_TRUE(ThePlayLeftNothingRunning());
      g_pSystem->EndScene(1);
    }
    EXPECT_EQ(services.played, std::vector<std::string>{"late.wav"});
    EXPECT_EQ(Dialogs().size(), static_cast<size_t>(row.boxes));
  }
}

// A replay ends the scene by itself at the player's last life and at the last stage's clear:
// what the leaving enemy starts there goes too, with the play, as in the play recorded.
TEST_F(EveryWayOut, WhatALeavingEnemyStartsGoesWithTheReplayAtItsEnd) {
  const struct {
    const char* what;
    const char* stage;
  } rows[] = {{"the player's last life", kDyingStage}, {"the last stage's clear", kClearingStage}};
  const std::string path = app.In("replay\\stage_replay00.dat");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    StartWithTheEnemy(row.stage);
    ASSERT_TRUE(RunUntil([this] { return tasks->GetTask(TASK_REPLAY_SAVE) != nullptr; }));
    EXPECT_EQ(services.played, std::vector<std::string>{"late.wav"});
    ASSERT_TRUE(STGSystem()->SaveReplay(ReplaySlotPath(playtest::StageEntry().path, 0), "T"));
    g_pSystem->EndScene(1);

    StartWithTheEnemy(row.stage, &path);
    ASSERT_EQ(STGSystem()->m_replaying, 1);
    EXPECT_TRUE(RunUntil([] { return g_pSTGSystem == nullptr; }));
    EXPECT_TRUE(ThePlayLeftNothingRunning());
    EXPECT_EQ(services.played, std::vector<std::string>{"late.wav"});
    EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
  }
}

}  // namespace
