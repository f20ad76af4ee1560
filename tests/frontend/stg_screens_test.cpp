// The screens over a play: the pause and its four ways out, the continue menu with and without
// continues left, and the stage clear with and without its picture, each with every enable
// counter of the play's tasks as it was.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "frontend/stg_continue.h"
#include "frontend/stg_pause.h"
#include "frontend/stg_stage_clear.h"
#include "play_screens_fixture.h"
#include "stg/player/player_base.h"
#include "stg/player/player_characters.h"

namespace {

// A player that notes the enable counters it had when the continue screen reset it.
class ResetPlayer : public CSTGPlayerBase {
 public:
  void ContinueReset() override {
    ++resets;
    counters_at_reset = {m_workEnable, m_drawEnable};
    CSTGPlayerBase::ContinueReset();
  }
  int resets = 0;
  std::pair<int32_t, int32_t> counters_at_reset;
};

class PlayScreensTest : public PlayScreensFixture {
 protected:
  using Counters = std::map<int32_t, std::pair<int32_t, int32_t>>;
  // Work and draw counters of the play and its tasks (and of the stage script when there is
  // one).
  Counters Read() {
    Counters out;
    for (int32_t id : {TASK_STG_SYSTEM, TASK_STAGE_SCRIPT}) {
      if (CTaskWorkSpace* t = tasks->GetTask(id)) out[id] = {t->m_workEnable, t->m_drawEnable};
    }
    for (int32_t id : kPlayTasks) {
      if (CTaskWorkSpace* t = tasks->GetTask(id)) out[id] = {t->m_workEnable, t->m_drawEnable};
    }
    return out;
  }
  // Only the screen's own Work and Render, as the play's tasks are all stopped meanwhile.
  CSTGPause* Pause() { return Task<CSTGPause>(TASK_PAUSE); }
  CSTGContinue* Continue() { return Task<CSTGContinue>(TASK_CONTINUE); }
  CSTGStageClear* Clear() { return Task<CSTGStageClear>(TASK_STAGE_CLEAR); }
  // A player in place of the plain player task, known to the play as its player.
  ResetPlayer* AddPlayer() {
    tasks->DeleteTask(TASK_PLAYER);
    auto* player = new ResetPlayer;
    tasks->AddTask(player, TASK_PLAYER, 3, 3);
    play->m_playerTask = player;
    return player;
  }
};

TEST_F(PlayScreensTest, ThePauseStopsThePlayHidesItFromItsFourthFrameAndGivesEverythingBack) {
  const Counters before = Read();
  tasks->AddTask(new CSTGPause, TASK_PAUSE, 7, 7);
  EXPECT_NE(list->LookupTexture("STGPause"), nullptr);
  EXPECT_EQ(graphics->GetFrameRedrawCount(), 5);
  Counters stopped = before;
  for (auto& [id, c] : stopped) {
    if (id != TASK_STAGE_TOP && id != TASK_STAGE_BOTTOM) --c.first;  // their Work is empty
  }
  EXPECT_EQ(Read(), stopped);
  Idle(3);
  EXPECT_EQ(Read(), stopped);
  Idle(1);  // the fourth Work hides the play
  Counters hidden = stopped;
  for (auto& [id, c] : hidden) {
    if (id != TASK_HIT && id != TASK_STG_SYSTEM) --c.second;
  }
  EXPECT_EQ(Read(), hidden);
  for (int i = 0; i < 12; ++i) Frame();
  EXPECT_FLOAT_EQ(Pause()->m_dim, 0.4f);
  device->ClearLog();
  Pause()->Render();
  const auto quads = QuadsOf("STGPause");
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].diffuse, 0xFF666666u);

  Tap({kDecide});  // row 0: resume
  EXPECT_EQ(Pause(), nullptr);
  EXPECT_EQ(Read(), before);
  EXPECT_EQ(list->LookupTexture("STGPause"), nullptr);
}

TEST_F(PlayScreensTest, KeysCountFromThePausesFifthFrameAndThePauseKeyResumes) {
  const Counters before = Read();
  tasks->AddTask(new CSTGPause, TASK_PAUSE, 7, 7);
  Frame({kCancel});
  Frame();  // released on the second frame: too early
  Frame({kEscape});
  Frame();  // and on the fourth
  ASSERT_NE(Pause(), nullptr);
  Tap({kEscape});
  EXPECT_EQ(Pause(), nullptr);
  EXPECT_EQ(Read(), before);
}

TEST_F(PlayScreensTest, ThePausesOtherWaysOut) {
  struct Case {
    int row;
    bool play_left, title, retry;
  } cases[] = {{3, true, false, true}, {2, false, false, false}, {1, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const Counters before = Read();
    tasks->AddTask(new CSTGPause, TASK_PAUSE, 7, 7);
    Idle(5);
    Pause()->m_cursorRow = c.row;
    Tap({kDecide});
    EXPECT_EQ(Pause(), nullptr);
    EXPECT_EQ(tasks->GetTask(TASK_STG_SYSTEM) != nullptr, c.play_left);
    EXPECT_EQ(Task<CTitle>(TASK_TITLE) != nullptr, c.title);
    if (c.retry) {
      EXPECT_EQ(play->m_retryRequested, 1);
      EXPECT_EQ(Read(), before);
    }
  }
  EXPECT_EQ(system->scene_ends, (std::vector<int>{1, 0}));
}

TEST_F(PlayScreensTest, APauseEndedBeforeItHidTheGameShowsNothingExtra) {
  const Counters before = Read();
  tasks->AddTask(new CSTGPause, TASK_PAUSE, 7, 7);
  Idle(2);
  tasks->DeleteTask(TASK_PAUSE);
  EXPECT_EQ(Read(), before);
}

TEST_F(PlayScreensTest, ContinuingGivesThePlayBackWithItsCountsClearedAndNoReplay) {
  play->m_allowedContinues = 3;
  play->m_score = 12345;
  play->m_rate = 4.5f;
  play->m_grazeCount = 77;
  play->m_pointCount = 9;
  play->m_recording = 1;
  play->m_initialLives = 3;
  ResetPlayer* player = AddPlayer();
  player->m_lives = 0;
  player->SetState(PLAYER_NO_LIVES);
  const Counters before = Read();
  tasks->AddTask(new CSTGContinue, TASK_CONTINUE, 3, 5);
  EXPECT_EQ(tasks->GetTask(TASK_PLAYER)->m_workEnable, before.at(TASK_PLAYER).first - 2);
  EXPECT_EQ(tasks->GetTask(TASK_PLAYER)->m_drawEnable, before.at(TASK_PLAYER).second - 1);
  Idle(4);
  EXPECT_EQ(tasks->GetTask(TASK_PLAYER)->m_drawEnable, before.at(TASK_PLAYER).second - 2);
  ASSERT_NE(Continue(), nullptr);
  Press({kDecide});
  EXPECT_EQ(Continue(), nullptr);
  EXPECT_EQ(Read(), before);
  EXPECT_EQ(play->m_allowedContinues, 2);
  EXPECT_EQ(play->m_score, 0);
  EXPECT_EQ(play->m_rate, 1.0f);
  EXPECT_EQ(play->m_grazeCount, 0);
  EXPECT_EQ(play->m_pointCount, 0);
  EXPECT_EQ(play->m_continued, 1);
  EXPECT_EQ(play->m_recording, 0);
  // The player starts over once, with its counters already given back.
  EXPECT_EQ(player->resets, 1);
  EXPECT_EQ(player->counters_at_reset, before.at(TASK_PLAYER));
  EXPECT_EQ(player->m_lives, 3);
  EXPECT_EQ(player->GetState(), PLAYER_NORMAL);
}

// The player waiting with no lives gets its lives, bombs and state back and the respawn's
// invincibility.
TEST_F(PlayScreensTest, ContinuingResetsThePlayer) {
  play->m_allowedContinues = 1;
  tasks->DeleteTask(TASK_PLAYER);
  tasks->AddTask(MakeBuiltInPlayer(kPlayerTelviaA), TASK_PLAYER, 1, 3);
  CSTGPlayerBase* player = FindPlayer();
  ASSERT_NE(player, nullptr);
  player->m_lives = 0;
  player->m_bombs = 0.0f;
  player->m_invincibility = 0;
  player->SetState(PLAYER_NO_LIVES);
  tasks->AddTask(new CSTGContinue, TASK_CONTINUE, 3, 5);
  Idle(4);
  Press({kDecide});
  ASSERT_EQ(Continue(), nullptr);
  ASSERT_EQ(FindPlayer(), player);
  EXPECT_EQ(player->GetState(), PLAYER_NORMAL);
  EXPECT_EQ(player->m_lives, player->m_initialLives);
  EXPECT_EQ(player->m_bombs, static_cast<float>(player->m_initialBombs));
  EXPECT_EQ(player->m_invincibility, CSTGPlayerBase::kMissInvincibility);
}

TEST_F(PlayScreensTest, WithNoContinueLeftThePlayEndsOnTheFifthFrameIntoTheReplayQuestion) {
  struct Case {
    bool replaying, question_exists;
  } cases[] = {{false, true}, {true, false}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.replaying) + std::to_string(c.question_exists));
    system->scene_ends.clear();
    if (tasks->GetTask(TASK_STG_SYSTEM) == nullptr) {
      play = new CSTGSystem;
      tasks->AddTask(play, TASK_STG_SYSTEM, 0, 7);
    }
    for (int32_t id : kPlayTasks) {
      if (tasks->GetTask(id) == nullptr) tasks->AddTask(new PlayTask, id, 3, 3);
    }
    tasks->DeleteTask(TASK_REPLAY_SAVE);
    if (!c.question_exists) tasks->makers.erase(TASK_REPLAY_SAVE);
    play->m_allowedContinues = 0;
    play->m_replaying = c.replaying ? 1 : 0;
    AddPlayer();
    tasks->AddTask(new CSTGContinue, TASK_CONTINUE, 3, 5);
    Idle(4);
    ASSERT_NE(Continue(), nullptr);
    Idle(1);
    EXPECT_EQ(Continue(), nullptr);
    EXPECT_EQ(tasks->GetTask(TASK_PLAYER), nullptr);
    // The question is asked over the stopped play; without it the scene ends, and the play
    // with it. The play that stays holds no gone player.
    CSTGSystem* const stays = Task<CSTGSystem>(TASK_STG_SYSTEM);
    ASSERT_EQ(stays != nullptr, c.question_exists);
    if (stays != nullptr) EXPECT_EQ(stays->m_playerTask, nullptr);
    EXPECT_EQ(tasks->GetTask(TASK_ENEMY), nullptr);
    EXPECT_EQ(tasks->GetTask(TASK_REPLAY_SAVE) != nullptr, c.question_exists);
    EXPECT_EQ(system->scene_ends, c.question_exists ? std::vector<int>{} : std::vector<int>{1});
    tasks->makers[TASK_REPLAY_SAVE] = {3, 3, [] { return new PlayTask; }};
  }
}

TEST_F(PlayScreensTest, WithoutItsEffectTheStageClearRemovesThePlayAtOnceAndEndsOnItsSixtiethWork) {
  AddStageScript(0);
  AddPlayer();
  tasks->SetWorkEnable(TASK_STG_SYSTEM, 0);  // as the stage script does before
  tasks->AddTask(new CSTGStageClear, TASK_STAGE_CLEAR, 7, 6);
  EXPECT_EQ(Clear()->m_lastStage, 1);
  EXPECT_EQ(Clear()->m_frameCounter, 2);
  EXPECT_EQ(list->LookupTexture("STGStageClear"), nullptr);
  EXPECT_EQ(play->m_stageResult, 1);
  Frame();
  EXPECT_EQ(tasks->GetTask(TASK_PLAYER), nullptr);
  EXPECT_EQ(play->m_playerTask, nullptr);  // the play still draws its display, without one
  EXPECT_EQ(tasks->GetTask(TASK_STAGE_SCRIPT), nullptr);
  EXPECT_NE(tasks->GetTask(TASK_SPELL_BACKGROUND), nullptr);  // not among the removed
  Idle(58);
  ASSERT_NE(Clear(), nullptr);
  Idle(1);
  EXPECT_EQ(Clear(), nullptr);
  EXPECT_NE(tasks->GetTask(TASK_REPLAY_SAVE), nullptr);
}

TEST_F(PlayScreensTest, TheStageClearPictureShrinksSlidesAndFadesThenWaitsForDecide) {
  AddStageScript(1);
  tasks->SetWorkEnable(TASK_STG_SYSTEM, 0);
  tasks->AddTask(new CSTGStageClear, TASK_STAGE_CLEAR, 7, 6);
  CSTGStageClear* clear = Clear();
  EXPECT_EQ(clear->m_centreX, 224.0f);
  EXPECT_NE(list->LookupTexture("STGStageClear"), nullptr);
  Idle(3);
  EXPECT_EQ(clear->m_frameCounter, 3);
  EXPECT_EQ(clear->m_scale, 1.0f);
  Idle(1);
  EXPECT_FLOAT_EQ(clear->m_centreX, 224.0f - 1.3333334f);
  Idle(60);
  EXPECT_NEAR(clear->m_centreX, 224.0f - 57 * 1.3333334f, 1e-3);
  EXPECT_NEAR(clear->m_scale, 1.0f - 57 * 0.008333334f, 1e-5);
  EXPECT_NEAR(clear->m_alpha, clear->m_scale, 1e-6);
  device->ClearLog();
  clear->Render();
  // The picture: the play area at its scale, centred at the slid x, alpha in the top byte.
  const auto quads = QuadsOf("STGStageClear");
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].diffuse >> 24, static_cast<uint32_t>(clear->m_alpha * 255.0f));
  EXPECT_LT(quads[0].r - quads[0].l, 384 * 3 / 4);
  // It waits for the decide key.
  Idle(30);
  ASSERT_NE(Clear(), nullptr);
  Press({kDecide});
  EXPECT_EQ(Clear(), nullptr);
  EXPECT_NE(tasks->GetTask(TASK_REPLAY_SAVE), nullptr);
  EXPECT_EQ(list->LookupTexture("STGStageClear"), nullptr);
}

TEST_F(PlayScreensTest, AReplayClearedWaitsForARealDecideAndGoesBackToTheList) {
  AddStageScript(1);
  play->m_replaying = 1;
  tasks->SetWorkEnable(TASK_STG_SYSTEM, 0);
  tasks->AddTask(new CSTGStageClear, TASK_STAGE_CLEAR, 7, 6);
  EXPECT_EQ(play->m_replaying, 0);
  EXPECT_EQ(Clear()->m_replayingAtStart, 1);
  Idle(70);
  ASSERT_NE(Clear(), nullptr);
  Press({kDecide});
  EXPECT_EQ(Clear(), nullptr);
  EXPECT_EQ(system->scene_ends, (std::vector<int>{1}));
  EXPECT_EQ(tasks->GetTask(TASK_REPLAY_SAVE), nullptr);
}

}  // namespace
