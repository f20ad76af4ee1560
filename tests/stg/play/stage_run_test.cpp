// A stage script running in a play started through StartPlay: its events, its clear, its
// errors and the debug key.
#include <gtest/gtest.h>

#include "play_fixture.h"
#include "platform/dik_codes.h"
#include "stg/play/play_start.h"
#include "stg/play/stage_script_kw.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using playtest::Log;
using playtest::StageEntry;
using playtest::TaskRow;

// Each test writes a one-file stage script, starts a play on it and then steps the task list by
// hand, so what a script does can be pinned to an exact frame.
class StageRun : public playtest::PlayFixture {
 protected:
  // The body lands inside the braces of script_stage_main, so a test may close that block early
  // and open another, whose last brace is then the one added here.
  CSTGSystem* Start(const std::string& main) {
    app.Write("script/stage.txt", "#Quillvane[Stage]\nscript_stage_main {\n" + main + "\n}\n");
    return StartPlay(StageEntry(), PlayerInfoRecord{});
  }
  // Looked up by id at each call, not kept, because a retry or the end of the play can replace or
  // remove the task; null when there is none.
  CSTGStageScriptKW* Script() {
    return dynamic_cast<CSTGStageScriptKW*>(tasks->GetTask(TASK_STAGE_SCRIPT));
  }
  void Frame() {
    tasks->Work();
    tasks->AfterFrame();
  }
};

TEST_F(StageRun, MainLoopRunsEveryFrameAndClearStartsTheStageClearInThatFrame) {
  // Initialize sets n to 10 before the first MainLoop, so the passes give 11, 12 and 13, and Clear
  // runs in the third frame.
  CSTGSystem* play = Start(
      "let n = 0;\n"
      "@Initialize { n = 10; }\n"
      "@MainLoop { n++; if (n == 13) { Clear; } }\n"
      "@Finalize { }");
  ASSERT_NE(play, nullptr);
  ASSERT_NE(Script(), nullptr);
  EXPECT_TRUE(Dialogs().empty()) << Dialogs()[0].text;
  Frame();
  Frame();
  EXPECT_EQ(Script()->m_clear, 0);
  EXPECT_EQ(tasks->GetTask(TASK_STAGE_CLEAR), nullptr);
  // Drops the entries of the start and the first two frames, so the comparison below sees the
  // clearing frame alone.
  Log().clear();
  Frame();  // n reaches 13
  EXPECT_EQ(Script()->m_clear, 1);
  // Made and added in the same frame; it works in that frame's priority 7.
  EXPECT_EQ(Log(), (std::vector<std::string>{"make 1016", "1016.work"}));
  EXPECT_EQ(tasks->Rows().back(), (TaskRow{TASK_STAGE_CLEAR, 7, 6}));
  for (int32_t id : {TASK_STAGE_SCRIPT, TASK_ENEMY, TASK_SHOT}) {
    EXPECT_EQ(tasks->GetTask(id)->m_workEnable, 0) << id;
  }
  EXPECT_EQ(tasks->GetTask(TASK_EFFECT)->m_workEnable, 1);  // effects go on
}

TEST_F(StageRun, WithoutAStageClearScreenTheClearEndsTheStageAndThePlay) {
  tasks->make_screens = false;
  CSTGSystem* play = Start("@MainLoop { ClearStage; }");
  ASSERT_NE(play, nullptr);
  Frame();
  EXPECT_EQ(g_pSTGSystem, nullptr);
  EXPECT_EQ(tasks->Rows(), (std::vector<TaskRow>{{TASK_SYSTEM, 3, 7}}));
}

TEST_F(StageRun, ErrorsOfTheScriptEndThePlayAfterTheirBox) {
  struct Case {
    const char* main;
    int frames;  // Work passes until the play is gone
  } cases[] = {
      {"@MainLoop { let = ; }", 1},                  // a compile error
      {"let a = [1]; @Initialize { let b = a[5]; }", 1},  // an error of Initialize
      {"let a = [1]; let n = 0; @MainLoop { n++; if (n == 2) { let b = a[5]; } }", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    plat::ClearRecordedDialogs();
    ASSERT_NE(Start(c.main), nullptr);
    // Compile and Initialize errors show their box during the start itself, yet the play stands
    // until the first Work; the MainLoop error has no box until its second pass.
    ASSERT_EQ(Dialogs().size(), c.frames == 1 ? 1u : 0u);
    for (int i = 0; i < c.frames; ++i) {
      ASSERT_NE(g_pSTGSystem, nullptr) << i;
      Frame();
    }
    EXPECT_EQ(g_pSTGSystem, nullptr);
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0].caption, cp932::FromUtf8("ScriptError「") + app.In("script\\stage.txt") +
                                         cp932::FromUtf8("」"));
  }
}

TEST_F(StageRun, TheDebugKeyTakesATenthOfEveryEnemysMaximumLife) {
  CSTGSystem* play = Start("@MainLoop { }");
  ASSERT_NE(play, nullptr);
  auto* enemy = new CSTGEnemyBase;
  enemy->m_maxLife = 1000.0;
  enemy->m_life = 250.0;
  ASSERT_EQ(g_pSTGTaskEnemy->AddInitialisedEnemy(enemy, false, false), 1);
  // A tenth of 1000 is 100 per press: 250, 150, 50, and then 0 rather than -50.
  for (double want : {150.0, 50.0, 0.0}) {
    Tap(inp::dik::kH);
    tasks->Work();
    EXPECT_NEAR(enemy->m_life, want, 1e-4);
  }
  EXPECT_EQ(play->m_recording, 0);
  EXPECT_EQ(play->m_usedDebugKey, 1);
  // Not while replaying, nor after Expert took the debug keys away.
  enemy->m_life = 500.0;
  // The life was raised from 0 so that a further loss would show. Each bar is tested alone:
  // replaying is switched off again before the debug keys are disallowed.
  play->m_replaying = 1;
  Tap(inp::dik::kH);
  tasks->Work();
  play->m_replaying = 0;
  play->m_debugKeysAllowed = 0;
  Tap(inp::dik::kH);
  tasks->Work();
  EXPECT_EQ(enemy->m_life, 500.0);
}

TEST_F(StageRun, ARetryReadsAndRegistersTheStageFileAgain) {
  // The text closes the main block itself and leaves E open for the brace that Start appends.
  CSTGSystem* play = Start("@MainLoop { }\n}\nscript_enemy E { @MainLoop { }");
  ASSERT_NE(play, nullptr);
  const std::string path = app.In("script\\stage.txt");
  ASSERT_EQ(play->m_compiledScripts.count(path), 1u);
  const auto first = play->m_compiledScripts[path].at("E").engine;
  ASSERT_NE(first, nullptr);
  play->m_retryRequested = 1;
  // Called without a Work before it, so the restart is done by this call alone.
  play->AfterFrame();
  ASSERT_EQ(play->m_compiledScripts.count(path), 1u);
  // A different engine shows that the block was registered anew, not taken from the earlier
  // attempt's cache entry.
  EXPECT_NE(play->m_compiledScripts[path].at("E").engine, first);
  EXPECT_NE(Script(), nullptr);
}

}  // namespace
