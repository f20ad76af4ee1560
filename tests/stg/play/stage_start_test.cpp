// The stage start's order of deletions and creations, its resets, and the stage end.
#include <gtest/gtest.h>

#include "play_fixture.h"
#include "stg/play/stage_script_kw.h"

namespace {

using playtest::Log;
using playtest::NoteTask;
using playtest::TaskRow;

class StageStart : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    app.Write("stage/stage0.txt", "script_stage_main { }");
    play = AddPlay();
    const int32_t present[CSTGSystem::kStageCount] = {1, 0, 0, 0, 0, 0, 0};
    play->SetStagesPresent(present);
  }
  CSTGSystem* play = nullptr;
};

TEST_F(StageStart, RemovesThePreviousAttemptThenBuildsTheStageInOrder) {
  // Listed in another order than they go.
  for (int32_t id : {TASK_SHOT, TASK_ITEM, TASK_HIT, TASK_EFFECT, TASK_ENEMY, TASK_SPELL_BACKGROUND,
                     TASK_STAGE_BACKGROUND, TASK_STAGE_SCRIPT, TASK_EVENT}) {
    tasks->AddTask(new NoteTask(std::to_string(id)), id, 0, 0);
  }
  Log().clear();
  play->StartStage();
  // Then both slow-motion sources end.
  EXPECT_EQ(Log(), (std::vector<std::string>{"1012.dtor", "1009.dtor", "1002.dtor", "1003.dtor",
                                             "1007.dtor", "1011.dtor", "1010.dtor", "1013.dtor",
                                             "1008.dtor", "slow 0 0", "slow 1 0"}));
  // The stage script first, then its background (the Default one); then the managers the
  // factory has classes for, in the factory order enemies, shots, collisions, items, effects;
  // then the player (kind 0 by default).
  EXPECT_EQ(tasks->Rows(), (std::vector<TaskRow>{{TASK_SYSTEM, 3, 7},
                                                 {TASK_STG_SYSTEM, 0, 7},
                                                 {TASK_STAGE_SCRIPT, 4, 8},
                                                 {TASK_STAGE_BACKGROUND, 3, 0},
                                                 {TASK_ENEMY, 2, 2},
                                                 {TASK_SHOT, 3, 4},
                                                 {TASK_HIT, 5, 5},
                                                 {TASK_ITEM, 4, 3},
                                                 {TASK_EFFECT, 3, 3},
                                                 {TASK_PLAYER, 1, 3}}));
  EXPECT_EQ(play->m_stageRunning, 1);
  EXPECT_EQ(play->m_stageStartTime, clock.NowMs());
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(StageStart, FindsTheFirstPresentStageAndEndsThePlayAfterTheLast) {
  const int32_t present[CSTGSystem::kStageCount] = {0, 0, 1, 0, 1, 0, 0};
  play->SetStagesPresent(present);
  play->StartStage();
  EXPECT_EQ(play->m_stageIndex, 2);
  EXPECT_EQ(play->EndStage(1), 0);  // stage 4 follows
  EXPECT_EQ(play->m_stageResult, 1);
  EXPECT_EQ(play->m_stageRunning, 0);
  EXPECT_EQ(play->m_stageIndex, 3);
  play->StartStage();
  EXPECT_EQ(play->m_stageIndex, 4);
  EXPECT_EQ(play->EndStage(0), 1);
  EXPECT_EQ(play->m_stageIndex, 5);
  // With no stage present from the index on, the stage runs at the index it has.
  play->StartStage();
  EXPECT_EQ(play->m_stageIndex, 5);
}

TEST_F(StageStart, ARecordingStageSeedsFromTheTimerAndNotesItsStart) {
  play->StartRecording();
  play->m_score = 0x180000000LL;
  play->m_rate = 2.5f;
  play->m_grazeCount = 12;
  clock.Set(123456);
  play->StartStage();
  EXPECT_EQ(play->m_randomSeed, 123456u);
  const ReplayStageRecord& r = play->m_stageRecords[0];
  EXPECT_EQ(r.present, 1);
  EXPECT_EQ(r.scoreAtStart, static_cast<int32_t>(0x80000000u));  // its low 32 bits
  EXPECT_EQ(r.rateAtStart, 2.5f);
  EXPECT_EQ(r.maxRateAtStart, 10.0f);
  EXPECT_EQ(r.grazeAtStart, 12);
  EXPECT_EQ(r.randomSeed, 123456u);

  // 120 frames: two samples, a count of three with the last 0, the mean over the two taken.
  for (int i = 0; i < 120; ++i) play->Work();
  play->EndStage(1);
  EXPECT_EQ(r.stageIndex, 0);
  EXPECT_EQ(r.frameCount, 120);
  EXPECT_EQ(r.fpsSampleCount, 3);
  EXPECT_EQ(r.fpsSamples, (std::vector<int32_t>{60, 60, 0}));
  EXPECT_EQ(r.averageFps, 60.0f);
  EXPECT_EQ(r.keyDataSize, static_cast<int32_t>(r.keyData.size()));
  EXPECT_GE(r.keyDataSize, 19);
}

TEST_F(StageStart, BackgroundKindsAndTheirCreatedFlag) {
  struct Case {
    int32_t kind;
    int32_t script_draws;
    int32_t created;
  } cases[] = {{0, 0, 1}, {1, 0, 0}, {256, 0, 0}, {7, 0, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    StageBackgroundSetting setting;
    setting.Set(c.kind, "img\\bg.png", 1.5f, 2.0f);
    play->SetStageBackground(setting);
    EXPECT_EQ(play->m_defaultSpellBackground, 0);
    play->CreateStageBackground(c.script_draws);
    EXPECT_EQ(play->m_defaultSpellBackground, c.created) << c.kind << " " << c.script_draws;
  }
}

TEST_F(StageStart, AScriptPlayerPathIsResolvedAndKeptInTheFolder) {
  struct Case {
    const char* main;
    const char* player;
    const char* expected;  // relative to the application folder; null: refused
  } cases[] = {
      {"script\\a\\s.txt", ".\\p.txt", "script\\a\\p.txt"},
      {"script\\a\\s.txt", "player\\p.txt", "player\\p.txt"},
      {"script\\a\\s.txt", "..\\p.txt", "script\\a\\p.txt"},  // ".\" inside ".." too
      {"script\\a\\s.txt", "..\\..\\p.txt", "script\\p.txt"},
      {"script\\a\\s.txt", "a/../../../x.txt", nullptr},
      {"script\\a\\s.txt", "/etc/passwd", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player);
    play->SetMainScriptPath(c.main);
    PlayerInfoRecord p;
    p.scriptPath = c.player;
    p.playerKind = 5;
    play->SetPlayerInfo(p);
    std::optional<std::string> path = play->PlayerScriptPath();
    if (c.expected == nullptr) {
      EXPECT_FALSE(path.has_value());
    } else {
      ASSERT_TRUE(path.has_value());
      EXPECT_EQ(*path, app.Internal() + c.expected);
    }
  }
  // A refused player path ends the play with the missing file's box before anything runs.
  plat::ClearRecordedDialogs();
  play->StartStage();
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].caption, "ScriptError");
  EXPECT_TRUE(play->IsEndAsked());
  EXPECT_EQ(tasks->GetTask(TASK_PLAYER), nullptr);
}

}  // namespace
