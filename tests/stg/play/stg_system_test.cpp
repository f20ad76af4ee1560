// The stage-play object's own rules: score, rate, norm point, the pause and retry triggers, the
// retry's reset, the fatal error and what the end of a play gives back.
#include "stg/play/stg_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "directx/text_texture.h"
#include "play_fixture.h"
#include "platform/dik_codes.h"

namespace {

using playtest::Log;
using playtest::PlayFixture;

// A stage file whose stage runs and does nothing.
const char* const kQuietStage = "script_stage_main { @MainLoop { } }";

// Only the row 10 + (-3 x 1.5) shows what gets truncated: the sum 5.5 gives 5, while truncating
// the product to -4 first would give 6. With the rate system off the points go in unmultiplied,
// but the cap of 1999999999 still holds. In the last row the product, about 6e47, is beyond a
// float yet finite in a double, so it must reach the cap and not be dropped like the infinite
// rate.
TEST(STGSystemRules, AddScoreByRate) {
  struct Case {
    int64_t score;
    int32_t n;
    float rate;
    uint8_t rate_system;
    int64_t expected;
  } cases[] = {
      {0, 100, 2.5f, 1, 250},
      {0, 100, 2.5f, 0, 100},
      {1999999990, 100, 1.0f, 1, 1999999999},
      {1999999990, 100, 1.0f, 0, 1999999999},
      {0, -50, 1.0f, 1, -50},
      {10, 3, 1.5f, 1, 14},     // 14.5 truncated
      {10, -3, 1.5f, 1, 5},     // 5.5 truncated toward zero
      {-10, -3, 1.5f, 1, -14},  // -14.5 truncated toward zero
      // A rate that is no number leaves the score as it was.
      {77, 100, std::numeric_limits<float>::quiet_NaN(), 1, 77},
      {77, 100, std::numeric_limits<float>::infinity(), 1, 77},
      {77, 2000000000, 3.0e38f, 1, 1999999999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.score << " + " << c.n << " x " << c.rate);
    // Constructing a play sets g_pSTGSystem and destroying it clears it, so each case builds its
    // own inside the loop body and the previous one is gone before the next begins.
    CSTGSystem play;
    play.m_score = c.score;
    play.m_rate = c.rate;
    play.m_rateSystemOn = c.rate_system;
    play.AddScoreByRate(c.n);
    EXPECT_EQ(play.m_score, c.expected);
  }
}

// The sum is clamped, not refused: 2 - 5 = -3 becomes 1, and 2 + 20 = 22 becomes the object's own
// m_maxRate, here 10. With the rate system off the delta is ignored and the rate stays at 2.
TEST(STGSystemRules, AddRateStaysBetweenOneAndTheMaximum) {
  struct Case {
    float rate, max, delta;
    uint8_t rate_system;
    float expected;
  } cases[] = {
      {2.0f, 10.0f, -5.0f, 1, 1.0f},
      {2.0f, 10.0f, 20.0f, 1, 10.0f},
      {2.0f, 12.0f, 0.5f, 1, 2.5f},
      {2.0f, 10.0f, 5.0f, 0, 2.0f},
  };
  for (const Case& c : cases) {
    CSTGSystem play;
    play.m_rate = c.rate;
    play.m_maxRate = c.max;
    play.m_rateSystemOn = c.rate_system;
    play.AddRate(c.delta);
    EXPECT_EQ(play.m_rate, c.expected) << c.rate << " + " << c.delta;
  }
}

TEST(STGSystemRules, WorkForcesTheRateCapsTheNormPointAndCounts) {
  CSTGSystem play;
  play.m_rateSystemOn = 0;
  play.m_rate = 3.0f;
  play.m_normPoint = 12345;
  // GetRateFactor looks at the switch itself: it gives 1 while m_rate still holds 3, before Work
  // has forced the field down.
  EXPECT_DOUBLE_EQ(play.GetRateFactor(), 1.0);
  play.Work();
  EXPECT_EQ(play.m_rate, 1.0f);
  EXPECT_EQ(play.m_normPoint, 9999);
  EXPECT_EQ(play.m_frameCount, 1);
  EXPECT_EQ(play.m_stageFrameCount, 1);
  play.m_rateSystemOn = 1;
  play.m_rate = 2.5f;
  EXPECT_DOUBLE_EQ(play.GetRateFactor(), 2.5);
  // The norm point is capped from above only. -1, the value a retry also leaves there, must pass
  // through Work unchanged.
  play.m_normPoint = -1;
  play.Work();
  EXPECT_EQ(play.m_normPoint, -1);
}

// Unlike the score, the graze count has no cap: 2147483647 + 1 becomes -2147483648. Signed
// overflow is undefined in C++, so the addition must not be a plain int32_t one if this result is
// to be relied on.
TEST(STGSystemRules, GrazeWrapsInThirtyTwoBits) {
  CSTGSystem play;
  play.m_grazeCount = std::numeric_limits<int32_t>::max();
  play.AddGrazeCount(1);
  EXPECT_EQ(play.m_grazeCount, std::numeric_limits<int32_t>::min());
}

// The identity is a fixed prefix, the file name after the last backslash and the title, with
// nothing between them. The second case would be 10 + 8 + 600 = 618 characters and is cut to the
// field's size.
TEST(STGSystemRules, ReplayIdentityIsTheFileNameAndTitleCutToItsField) {
  CSTGSystem play;
  play.SetReplayIdentity("script\\sub\\boss.txt", "Title");
  EXPECT_EQ(play.GetReplayIdentity(), "qv_lar010vboss.txtTitle");
  play.SetReplayIdentity("boss.txt", std::string(600, 'x'));
  EXPECT_EQ(play.GetReplayIdentity().size(), CSTGSystem::kReplayIdentityBytes);
}

TEST(STGSystemRules, OneObjectAtATimeIsThePlay) {
  EXPECT_FALSE(STGSystemExists());
  {
    CSTGSystem play;
    EXPECT_EQ(g_pSTGSystem, &play);
  }
  EXPECT_EQ(g_pSTGSystem, nullptr);
}

class STGSystemTest : public PlayFixture {
 protected:
  // The stage file is written before StartStage, and only the first entry of the presence table is
  // set, to match that one file. The task list holds the play, so the play pointer must not be
  // used once TASK_STG_SYSTEM has been deleted.
  void SetUp() override {
    PlayFixture::SetUp();
    app.Write("stage/stage0.txt", kQuietStage);
    play = AddPlay();
    const int32_t present[CSTGSystem::kStageCount] = {1, 0, 0, 0, 0, 0, 0};
    play->SetStagesPresent(present);
    play->StartRecording();
    play->StartStage();
  }
  CSTGSystem* play = nullptr;
};

TEST_F(STGSystemTest, PauseOpensOnTheReleaseAfterThirtyCalls) {
  // The pause key released at call 30 does nothing; at call 31 the pause screen opens.
  for (int i = 0; i < 29; ++i) play->AfterFrame();
  // AfterFrame does not move the key state on, so this one tap is still seen as a release at call
  // 31.
  Tap(kPauseKey);
  play->AfterFrame();
  EXPECT_EQ(tasks->GetTask(TASK_PAUSE), nullptr);
  play->AfterFrame();
  ASSERT_NE(tasks->GetTask(TASK_PAUSE), nullptr);
  EXPECT_EQ(tasks->Rows().back(), (playtest::TaskRow{TASK_PAUSE, 7, 7}));
  // Opening the pause sets the count back to 0, so after the pause closes the wait of thirty calls
  // starts over.
  EXPECT_EQ(play->m_afterFrameCount, 0);
  // The count stands still while the pause screen exists.
  for (int i = 0; i < 50; ++i) play->AfterFrame();
  EXPECT_EQ(play->m_afterFrameCount, 0);
  tasks->DeleteTask(TASK_PAUSE);
  play->AfterFrame();
  EXPECT_EQ(play->m_afterFrameCount, 1);
}

TEST_F(STGSystemTest, BackspaceRetriesAfterTenCallsAndNeverDuringAReplay) {
  play->m_score = 500;
  for (int i = 0; i < 9; ++i) play->AfterFrame();
  Tap(inp::dik::kBack);
  play->AfterFrame();  // call 10
  EXPECT_EQ(play->m_score, 500);
  play->AfterFrame();  // call 11, BACKSPACE still in its pulled state
  EXPECT_EQ(play->m_score, 0);
  EXPECT_EQ(play->m_afterFrameCount, 0);

  // A retry already requested is held back as well, not just the key; forty calls are well past
  // the ten that a retry by key waits for.
  play->m_replaying = 1;
  play->m_score = 500;
  play->m_retryRequested = 1;
  for (int i = 0; i < 40; ++i) play->AfterFrame();
  EXPECT_EQ(play->m_score, 500);
  // The pause still opens while a replay plays.
  Tap(kPauseKey);
  // The forty calls above also carried the count past thirty, so the pause opens on the first call
  // after the tap.
  play->AfterFrame();
  EXPECT_NE(tasks->GetTask(TASK_PAUSE), nullptr);
}

// Nearly every field is first moved away from the value expected after the retry, so a reset that
// skips one shows up. Player, script path, replay identity and the list of steps must survive.
TEST_F(STGSystemTest, ARetryResetsThePlayAndKeepsWhatThePlayIs) {
  PlayerInfoRecord player;
  player.scriptPath = "SORAN";
  player.playerKind = 1;
  play->SetPlayerInfo(player);
  play->SetMainScriptPath("script\\a.txt");
  play->SetReplayIdentity("script\\a.txt", "A");
  play->m_bossSteps.AddStep(0, 1000, "a");
  play->m_bossSteps.AddStep(1, 2000, "b");
  play->m_bossSteps.m_currentIndex = 1;
  // The returned path is dropped; the call stands for a play that has reached step 1, in group 1,
  // before the retry.
  play->m_bossSteps.GetCurrentPath();
  play->m_score = 1234;
  play->m_rate = 3.0f;
  play->m_maxRate = 14.0f;
  play->m_grazeCount = 7;
  play->m_pointCount = 8;
  play->m_normPoint = 300;
  play->m_stageIndex = 0;
  play->m_missCount = 2;
  play->m_missCountInSpell = 1;
  play->m_bombCount = 3;
  play->m_bombCountInSpell = 1;
  play->m_usedDebugKey = 1;
  play->m_continued = 1;
  // These two go the other way from the counters: the retry must switch them back on, not clear
  // them.
  play->m_debugKeysAllowed = 0;
  play->m_recording = 0;
  // A request set directly needs neither the key nor the ten-call wait, so the very first
  // AfterFrame carries out the retry.
  play->m_retryRequested = 1;
  // The stage start made a built-in player; one that notes its end stands in its place.
  tasks->DeleteTask(TASK_PLAYER);
  tasks->AddTask(new playtest::NoteTask("player"), TASK_PLAYER, 1, 3);
  // Cleared after the player swap, so that the first entry in the log comes from the retry itself.
  playtest::Log().clear();
  play->AfterFrame();

  EXPECT_EQ(play->m_score, 0);
  EXPECT_EQ(play->m_rate, 1.0f);
  EXPECT_EQ(play->m_maxRate, 10.0f);
  EXPECT_EQ(play->m_grazeCount, 0);
  EXPECT_EQ(play->m_pointCount, 0);
  EXPECT_EQ(play->m_normPoint, -1);
  EXPECT_EQ(play->m_stageIndex, 0);
  EXPECT_EQ(play->m_missCount, 0);
  EXPECT_EQ(play->m_missCountInSpell, 0);
  EXPECT_EQ(play->m_bombCount, 0);
  EXPECT_EQ(play->m_bombCountInSpell, 0);
  EXPECT_EQ(play->m_usedDebugKey, 0);
  EXPECT_EQ(play->m_continued, 0);
  EXPECT_EQ(play->m_debugKeysAllowed, 1);
  EXPECT_EQ(play->m_recording, 1);
  EXPECT_EQ(play->m_retryRequested, 0);
  EXPECT_EQ(play->m_retryInProgress, 0);
  EXPECT_EQ(play->m_afterFrameCount, 0);
  EXPECT_EQ(play->m_stageRunning, 1);
  // The retry rewinds the position in the step list but keeps the list, so both steps are still
  // there to be played again.
  EXPECT_EQ(play->m_bossSteps.m_currentIndex, 0);
  EXPECT_EQ(play->m_bossSteps.m_highestGroup, 0);
  EXPECT_EQ(play->m_bossSteps.StepCount(), 2);
  EXPECT_EQ(play->GetPlayerInfo(), player);
  EXPECT_EQ(play->GetMainScriptPath(), "script\\a.txt");
  EXPECT_EQ(play->GetReplayIdentity(), "qv_lar010va.txtA");
  // The old player went before the new stage began.
  EXPECT_EQ(playtest::Log().front(), "player.dtor");
  EXPECT_EQ(playtest::Log()[1], "slow 0 0");
}

// The dialog comes up during the call, but the play is removed only by the next Work, so the code
// that raised the error can still return through a living object. The stage script goes with the
// play, while TASK_SYSTEM stays.
TEST_F(STGSystemTest, AFatalErrorEndsThePlayAtTheNextWork) {
  play->RaiseFatalError("text", "caption");
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].caption, "caption");
  EXPECT_EQ(Dialogs()[0].text, "text");
  EXPECT_NE(g_pSTGSystem, nullptr);
  tasks->Work();
  EXPECT_EQ(g_pSTGSystem, nullptr);
  EXPECT_EQ(tasks->GetTask(TASK_STG_SYSTEM), nullptr);
  EXPECT_EQ(tasks->GetTask(TASK_STAGE_SCRIPT), nullptr);
  EXPECT_NE(tasks->GetTask(TASK_SYSTEM), nullptr);
}

TEST_F(STGSystemTest, TheEndOfAPlayGivesBackOnlyTheArchivesItHeld) {
  // The length 14, nine letters and five zero bytes, has to be given, because a string built from
  // the bare literal would stop at the first zero.
  app.Write("qv_lar.dat", std::string("PACK_FILE\0\0\0\0\0", 14));
  app.Write("script.dat", std::string("PACK_FILE\0\0\0\0\0", 14));
  ASSERT_TRUE(GetArchiveList().Add("qv_lar.dat"));  // the engine's own hold
  play->SetScriptArchivePath("script.dat");
  // A script and the player name the engine's archive too; their holds are the play's (the
  // player's taken by the play itself).
  ASSERT_TRUE(GetArchiveList().Add("qv_lar.dat"));
  // AddArchivePath only records a hold the caller has already taken, hence the Add just before it,
  // whereas SetPlayerInfo takes its own. With the engine's that makes 1 + 1 + 1 = 3, and the end
  // of the play must give back exactly two.
  play->AddArchivePath("qv_lar.dat");
  PlayerInfoRecord player;
  player.archivePath = "qv_lar.dat";
  play->SetPlayerInfo(player);
  EXPECT_EQ(GetArchiveList().Holds("qv_lar.dat"), 3);
  tasks->DeleteTask(TASK_STG_SYSTEM);
  EXPECT_EQ(GetArchiveList().Names(), (std::vector<std::string>{"qv_lar.dat"}));
  EXPECT_EQ(GetArchiveList().Holds("qv_lar.dat"), 1);
}

TEST_F(STGSystemTest, AScriptArchiveThatCannotBeOpenedIsNeverGivenBack) {
  app.Write("qv_lar.dat", std::string("PACK_FILE\0\0\0\0\0", 14));
  ASSERT_TRUE(GetArchiveList().Add("qv_lar.dat"));
  // The path is remembered even though no hold was gained. The end of the play must therefore go
  // by the holds it took, not by the paths it knows, and leave the engine's single hold alone.
  play->SetScriptArchivePath("missing.dat");
  EXPECT_EQ(play->GetScriptArchivePath(), "missing.dat");
  tasks->DeleteTask(TASK_STG_SYSTEM);
  EXPECT_EQ(GetArchiveList().Holds("qv_lar.dat"), 1);
}

// Both pacing objects outlive the play, so a skip or target set during it would otherwise carry on
// after it.
TEST_F(STGSystemTest, TheEndSetsThePacingBack) {
  g_pFrameRate->SetWorkSkip(3);
  g_pFrameRateAuto->SetTargetFps(120);
  tasks->DeleteTask(TASK_STG_SYSTEM);
  EXPECT_EQ(g_pFrameRate->GetWorkSkip(), 0);
  EXPECT_EQ(g_pFrameRateAuto->GetTargetFps(), 60);
}

TEST_F(STGSystemTest, FpsSamplesAreTakenEverySixtyStageFrames) {
  // The sample is taken before the stage frame is counted, so the first Work samples frame 0 and
  // the 121st samples frame 120.
  for (int i = 0; i < 121; ++i) play->Work();
  EXPECT_EQ(play->m_fpsSamples.size(), 3u);  // at stage frames 0, 60 and 120
  tasks->AddTask(new playtest::NoteTask("pause"), TASK_PAUSE, 7, 7);
  // While the pause task exists Work advances no stage frame. Without it these calls would pass
  // frame 180 and add a fourth sample.
  for (int i = 0; i < 100; ++i) play->Work();
  EXPECT_EQ(play->m_stageFrameCount, 121);
  EXPECT_EQ(play->m_fpsSamples.size(), 3u);
}

}  // namespace
