// The player base in a running play (the first built-in player stands for every player):
// movement and its clamps, invincibility, the body circle, the miss sequence with its border
// window, respawn and continue, the border of life, the boss's last spell and the debug keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "player_fixture.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using player_test::kBomb;
using player_test::kDown;
using player_test::kLeft;
using player_test::kRight;
using player_test::kShot;
using player_test::kSlow;
using player_test::kUp;
using player_test::Log;
using stg_fakes::HitCall;

class PlayerBase : public player_test::PlayerPlay {
 protected:
  void SetUp() override {
    PlayerPlay::SetUp();
    p = Start(0);
    ASSERT_NE(p, nullptr);
  }
  // Back to the start position, the invincibility of the stage start spent.
  void Reset() {
    p->m_x = 224.0f;
    p->m_y = 400.0f;
    p->m_invincibility = 0;
  }
  CSTGPlayerBase* p = nullptr;
};

TEST_F(PlayerBase, StartsAtTheCentreOfThePlayAreaWithThePlaysLives) {
  EXPECT_EQ(p->m_x, 224.0f);
  EXPECT_EQ(p->m_y, 400.0f);
  EXPECT_EQ(p->GetState(), PLAYER_NORMAL);
  EXPECT_EQ(p->m_lives, play->m_initialLives);
  EXPECT_NEAR(p->m_grazeRadius, std::sqrt(360.0), 1e-12);
  EXPECT_EQ(play->m_playerTask, p);
  // The play forgets its player when the player goes, whoever deletes it.
  tasks->DeleteTask(TASK_PLAYER);
  EXPECT_EQ(play->m_playerTask, nullptr);
  p = nullptr;
}

TEST_F(PlayerBase, MovesByTheKeysTheLaterOfTwoOpposedKeysWinning) {
  struct Case {
    std::set<uint8_t> keys;
    double dx, dy;
    int32_t direction, slow;
  };
  const double d = 2.8288543;  // 4.0 x 0.7072136 in single precision
  const Case cases[] = {
      {{}, 0, 0, 0, 0},
      {{kLeft}, -4, 0, 1, 0},
      {{kRight}, 4, 0, 2, 0},
      {{kLeft, kRight}, 4, 0, 2, 0},
      {{kUp}, 0, -4, 0, 0},
      {{kUp, kDown}, 0, 4, 0, 0},
      {{kLeft, kUp}, -d, -d, 1, 0},
      {{kRight, kDown}, d, d, 2, 0},
      {{kSlow, kRight}, 1.6, 0, 2, 1},
      {{kSlow, kLeft, kDown}, -1.6 * 0.7072136, 1.6 * 0.7072136, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx * 10 + c.dy);
    Reset();
    Frame(c.keys);
    // Within the float steps at 224 and 400.
    EXPECT_NEAR(p->m_x - 224.0, c.dx, 2e-5);
    EXPECT_NEAR(p->m_y - 400.0, c.dy, 4e-5);
    EXPECT_EQ(p->m_direction, c.direction);
    EXPECT_EQ(p->m_slowThisFrame, c.slow);
  }
}

TEST_F(PlayerBase, StaysInsideThePlayAreaByWholePixelsKeepingTheFraction) {
  struct Case {
    float x, y;
    float want_x, want_y;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {40.5f, 400.0f, 44.5f, 400.0f},    // 3.5 beyond the left margin (left 32 + 12)
      {410.25f, 400.0f, 403.25f, 400.0f},  // right margin 416 - 12
      {224.0f, 10.75f, 224.0f, 32.75f},    // top 16 + 16
      {224.0f, 460.5f, 224.0f, 447.5f},    // bottom 464 - 16
      // Far out (a script's position) it goes straight to the edge instead of stepping for ever.
      {1e9f, -1e9f, 404.0f, 32.0f},
      {-inf, inf, 44.0f, 448.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    p->m_x = c.x;
    p->m_y = c.y;
    Frame();
    EXPECT_EQ(p->m_x, c.want_x);
    EXPECT_EQ(p->m_y, c.want_y);
  }
}

TEST_F(PlayerBase, SetInvincibilityTakesOnlyALongerSpanAndZeroAlwaysClears) {
  struct Case {
    int32_t current, n, want;
    float step;
  };
  const Case cases[] = {
      {100, 30, 100, 0.5f},         // shorter: ignored, step unchanged
      {100, 0, 0, 0.5f},            // zero clears
      {0, 150, 150, 1.0f / 150},    // longer: taken with its step
      {150, 150, 150, 1.0f / 150},  // equal counts as at least
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    p->m_invincibility = c.current;
    p->m_ringScaleStep = 0.5f;
    p->SetInvincibility(c.n);
    EXPECT_EQ(p->m_invincibility, c.want);
    EXPECT_EQ(p->m_ringScaleStep, c.step);
  }
}

TEST_F(PlayerBase, RegistersItsBodyOnlyWhileItCanBeHit) {
  Reset();
  Frame();
  auto bodies = hit->LastOf(HitCall::kBody);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].x, 224.0f);
  EXPECT_EQ(bodies[0].r, 0.0f);
  EXPECT_EQ(bodies[0].side, 0);
  ASSERT_EQ(p->GetBodyCircles().size(), 1u);
  // The time stop registers the kept circle again.
  p->RegisterHitCircles();
  EXPECT_EQ(hit->Of(HitCall::kBody).size(), 1u);
  hit->DropRecords();

  p->m_invincibility = 5;
  Frame();
  EXPECT_TRUE(hit->LastOf(HitCall::kBody).empty());
  p->RegisterHitCircles();
  EXPECT_TRUE(hit->Of(HitCall::kBody).empty());
}

TEST_F(PlayerBase, AMissWithoutABombCostsALifeThenRespawnsWithTheRatePenalty) {
  Reset();
  p->m_bombs = 1.0f;
  play->m_rate = 2.0f;
  p->m_x = 100.0f;
  p->Hit();
  EXPECT_EQ(p->GetState(), PLAYER_BORDER);
  EXPECT_EQ(p->m_invincibility, 120);
  EXPECT_EQ(p->m_ringScaleStep, 1.0f / 120);
  EXPECT_EQ(p->m_stateCountdown, 15);
  EXPECT_EQ(p->m_rebirthFrames, 12);
  EXPECT_EQ(world.calls, (std::vector<std::string>{"explosion 100,400"}));
  EXPECT_EQ(world.Count(2), 1);

  Frames(14);
  EXPECT_EQ(p->GetState(), PLAYER_BORDER);
  EXPECT_EQ(p->m_lives, 5);
  Frame();
  EXPECT_EQ(p->GetState(), PLAYER_RESPAWN);
  EXPECT_EQ(p->m_lives, 4);
  EXPECT_EQ(p->m_stateCountdown, 60);

  Frames(59, {kLeft, kShot});  // nothing moves or shoots while it waits
  EXPECT_EQ(p->GetState(), PLAYER_RESPAWN);
  EXPECT_EQ(p->m_x, 100.0f);
  EXPECT_EQ(CountShots<CSTGShotBase>(), 0);
  Frame();
  EXPECT_EQ(p->GetState(), PLAYER_NORMAL);
  EXPECT_EQ(p->m_x, 224.0f);
  EXPECT_EQ(p->m_y, 400.0f);
  EXPECT_EQ(p->m_bombs, 3.0f);
  EXPECT_EQ(p->m_rebirthFrames, 15);
  EXPECT_EQ(p->m_invincibility, 119);  // raised to 120, then this frame's count down
  EXPECT_EQ(play->m_missCount, 1);
  EXPECT_EQ(play->m_missCountInSpell, 1);
  EXPECT_EQ(play->m_rate, 1.5f);
}

TEST_F(PlayerBase, EveryHitShortensTheNextWindowUntilARespawnRestoresIt) {
  Reset();
  p->m_rebirthFrames = 4;
  p->Hit();
  EXPECT_EQ(p->m_stateCountdown, 4);
  EXPECT_EQ(p->m_rebirthFrames, 1);
  p->SetState(PLAYER_NORMAL);
  p->Hit();
  EXPECT_EQ(p->m_rebirthFrames, 0);  // not below 0
}

TEST_F(PlayerBase, TheLastLifeLostWaitsForTheContinueOrEndsAReplay) {
  for (int32_t replaying : {0, 1}) {
    SCOPED_TRACE(replaying);
    if (p == nullptr) {
      p = Start(0);
      ASSERT_NE(p, nullptr);
    }
    Reset();
    play->m_replaying = replaying;
    p->m_lives = 1;
    p->Hit();
    Frames(15);
    EXPECT_EQ(p->GetState(), PLAYER_NO_LIVES);
    EXPECT_EQ(p->m_lives, 0);
    // Nothing but the wait runs: no slow fade, no body, no debug keys.
    Hold(player_test::dik::kF, true);
    Frames(59, {kSlow});
    Hold(player_test::dik::kF, false);
    EXPECT_EQ(p->m_slowFade, 0.0f);
    EXPECT_EQ(p->m_lives, 0);
    EXPECT_TRUE(hit->LastOf(HitCall::kBody).empty());
    Log().clear();
    Frame();
    if (replaying == 0) {
      EXPECT_EQ(Log(), (std::vector<std::string>{"make continue"}));
      CTaskWorkSpace* screen = tasks->GetTask(TASK_CONTINUE);
      ASSERT_NE(screen, nullptr);
      EXPECT_EQ(screen->m_workPriority, 3);
      EXPECT_EQ(screen->m_drawPriority, 5);
      EXPECT_EQ(p->GetState(), PLAYER_NORMAL);
      EXPECT_EQ(play->m_missCount, 1);
      EXPECT_EQ(p->m_x, 224.0f);
      tasks->DeleteTask(TASK_CONTINUE);
      // The play ends so the next round starts its own.
      g_pSystem->EndScene(1);
    } else {
      // The scene ended inside the player's Work: the play and the player are gone.
      EXPECT_EQ(tasks->GetTask(TASK_STG_SYSTEM), nullptr);
      EXPECT_EQ(tasks->GetTask(TASK_PLAYER), nullptr);
      EXPECT_EQ(tasks->GetTask(TASK_CONTINUE), nullptr);
    }
    p = nullptr;
  }
}

TEST_F(PlayerBase, ABombOnTheWindowsLastFrameStillSaves) {
  Reset();
  play->m_rate = 3.0f;
  p->Hit();
  world.calls.clear();
  Frames(14);
  Frame({kBomb});
  EXPECT_EQ(p->GetState(), PLAYER_NORMAL);
  EXPECT_EQ(p->m_lives, 5);
  EXPECT_EQ(p->m_bombs, 2.0f);
  EXPECT_EQ(play->m_bombCount, 1);
  EXPECT_EQ(play->m_bombCountInSpell, 1);
  EXPECT_FLOAT_EQ(play->m_rate, 1.8f);  // (3.0 - 1.0) x 0.9
  EXPECT_EQ(world.calls.size(), 3u);
  EXPECT_EQ(world.calls[0], "bomb 0 normal");
  EXPECT_EQ(world.calls[2], "flash 224,400");
}

TEST_F(PlayerBase, AForbiddenOrRunningBombDoesNotSaveAndTheRateNeverFallsBelowOne) {
  struct Case {
    int32_t forbidden;
    int32_t running;
    float rate_before, rate_after;
    int32_t state_after;
  };
  const Case cases[] = {
      {1, 0, 3.0f, 3.0f, PLAYER_RESPAWN},
      {0, 1, 3.0f, 3.0f, PLAYER_RESPAWN},
      {0, 0, 1.5f, 1.0f, PLAYER_NORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate_before);
    Reset();
    p->SetState(PLAYER_NORMAL);
    p->m_bombs = 2.0f;
    p->m_bombForbidden = c.forbidden;
    play->m_rate = c.rate_before;
    if (c.running == 1) g_pSTGTaskEffect->AddEffect(new player_test::RunningBomb(100), EFFECT_ID_PLAYER_BOMB);
    p->Hit();
    Frames(p->m_stateCountdown - 1);
    Frame({kBomb});
    EXPECT_EQ(p->GetState(), c.state_after);
    EXPECT_EQ(play->m_rate, c.rate_after);
    g_pSTGTaskEffect->DeleteAllEffects();
    p->m_lives = 5;
  }
}

TEST_F(PlayerBase, AHitBreaksAStandingBorderOnceAndNothingMore) {
  Reset();
  world.border = CSTGPlayerWorld::kBorderUp;
  play->m_spellBonusPending = 1;
  p->Hit();
  EXPECT_EQ(p->GetState(), PLAYER_NORMAL);
  EXPECT_EQ(p->m_invincibility, 0);
  EXPECT_EQ(play->m_bombCount, 1);
  EXPECT_EQ(play->m_bombCountInSpell, 1);
  EXPECT_EQ(play->m_spellBonusPending, 0);
  p->Hit();
  EXPECT_EQ(world.calls, (std::vector<std::string>{"break"}));
  EXPECT_EQ(play->m_bombCount, 1);
  // A bomb with the border broken does nothing either; one with it up breaks it for free.
  p->Bomb();
  EXPECT_EQ(p->m_bombs, 3.0f);
  world.border = CSTGPlayerWorld::kBorderUp;
  p->Bomb();
  EXPECT_EQ(p->m_bombs, 3.0f);
  EXPECT_EQ(play->m_bombCount, 2);
}

TEST_F(PlayerBase, TheBossesLastSpellForgivesTheMiss) {
  auto* boss = new CSTGEnemyBase;
  boss->m_life = 500.0;
  boss->m_lastSpell = 1;
  ASSERT_EQ(g_pSTGTaskEnemy->AddInitialisedEnemy(boss, true, false), 1);
  Reset();
  p->m_bombs = 1.0f;
  play->m_spellBonusPending = 1;
  p->Hit();
  Frame();
  EXPECT_EQ(boss->m_life, 0.0);
  EXPECT_EQ(p->GetState(), PLAYER_RESPAWN);
  EXPECT_EQ(p->m_stateCountdown, 60);
  EXPECT_EQ(p->m_borderFlag, 1);
  EXPECT_EQ(play->m_spellBonusPending, 0);
  // No bomb in the last spell.
  p->Bomb();
  EXPECT_EQ(p->m_bombs, 1.0f);
  Frames(60);
  EXPECT_EQ(p->GetState(), PLAYER_NORMAL);
  EXPECT_EQ(p->m_lives, 5);
  EXPECT_EQ(p->m_bombs, 1.0f);
  EXPECT_EQ(play->m_missCount, 0);
  Frame();
  EXPECT_EQ(p->m_borderFlag, 0);  // cleared by the next normal frame
}

TEST_F(PlayerBase, DebugKeysActOnlyWhenAllowedAndNeverInAReplay) {
  struct Case {
    uint8_t key;
    int32_t allowed, replaying;
    int32_t want_invincibility, want_lives;
    float want_bombs;
  };
  namespace dik = player_test::dik;
  const Case cases[] = {
      {dik::kI, 1, 0, 0x400000, 2, 1.0f},  // on its release
      {dik::kU, 1, 0, 0, 2, 1.0f},
      {dik::kF, 1, 0, 0, 5, 5.0f},  // on its press
      {dik::kF, 0, 0, 0, 2, 1.0f},
      {dik::kI, 1, 1, 0, 2, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    Reset();
    p->m_lives = 2;
    p->m_bombs = 1.0f;
    p->m_invincibility = c.key == dik::kU ? 500 : 0;
    play->m_debugKeysAllowed = c.allowed;
    play->m_replaying = c.replaying;
    play->m_usedDebugKey = 0;
    play->m_recording = 1;
    Hold(c.key, true);
    Frame();
    Hold(c.key, false);
    if (c.key != dik::kF) Frame();
    EXPECT_EQ(p->m_invincibility, c.want_invincibility);
    EXPECT_EQ(p->m_lives, c.want_lives);
    EXPECT_EQ(p->m_bombs, c.want_bombs);
    const bool used = c.allowed == 1 && c.replaying == 0;
    EXPECT_EQ(play->m_usedDebugKey, used ? 1 : 0);
    EXPECT_EQ(play->m_recording, used ? 0 : 1);
    Frame();  // the release of F
  }
}

TEST_F(PlayerBase, AContinueRestoresLivesBombsAndTheWindow) {
  p->m_lives = 0;
  p->m_bombs = 0.0f;
  p->m_rebirthFrames = 3;
  p->m_invincibility = 7;
  p->SetState(PLAYER_NO_LIVES);
  p->ContinueReset();
  EXPECT_EQ(p->m_lives, play->m_initialLives);
  EXPECT_EQ(p->m_bombs, 3.0f);
  EXPECT_EQ(p->GetState(), PLAYER_NORMAL);
  EXPECT_EQ(p->m_invincibility, 120);
  EXPECT_EQ(p->m_ringScaleStep, 1.0f / 120);
  EXPECT_EQ(p->m_rebirthFrames, 15);
}

TEST_F(PlayerBase, TheEventStateMovesButNeitherShootsNorBombs) {
  Reset();
  tasks->SetTaskValue(TASK_PLAYER, PLAYER_EVENT);
  Frames(10, {kRight, kShot, kBomb});
  EXPECT_EQ(p->m_x, 264.0f);
  EXPECT_EQ(CountShots<CSTGShotBase>(), 0);
  EXPECT_EQ(p->m_bombs, 3.0f);
  EXPECT_EQ(p->m_shotCounter, -1);
}

// The base's own border window, which no concrete player uses: the explosions come at its end.
TEST_F(PlayerBase, TheBasesOwnWindowEndsWithAnExplosion) {
  for (int32_t lives : {2, 1}) {
    SCOPED_TRACE(lives);
    auto* plain = new CSTGPlayerBase;
    tasks->DeleteTask(TASK_PLAYER);
    tasks->AddTask(plain, TASK_PLAYER, 1, 3);
    play->m_playerTask = plain;
    plain->m_lives = lives;
    plain->m_x = 100.0f;
    plain->Hit();
    world.calls.clear();
    Frames(15);
    EXPECT_EQ(plain->GetState(), lives > 1 ? PLAYER_RESPAWN : PLAYER_NO_LIVES);
    EXPECT_EQ(world.calls,
              (std::vector<std::string>{lives > 1 ? "explosion 100,400" : "last 100,400"}));
  }
}

}  // namespace
