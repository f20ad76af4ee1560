// An older-language boss and its children as the play sees them: the spell card's bonus at the
// boss's death and while it runs, the commands that move, guard, slow, blur and clear, and the
// values the scripts read of the boss, the player and the play.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "directx/screen_effect.h"
#include "stg/support/play_tasks.h"
#include "stg/world/enemy_script_w.h"
#include "stg/world/world_fixture.h"

namespace world_test {
namespace {

class WScriptRules : public EnemyScriptFixture {
 protected:
  CSTGEnemyScript* BossOf(const std::string& utf8_text) {
    WScriptEnemyCreateInfo info;
    info.scriptPath = Write("script/r" + std::to_string(n++) + ".txt", utf8_text);
    info.x = 224;
    info.y = 100;
    EXPECT_EQ(AddWScriptBoss(new CSTGEnemyScript(info)), 1);
    return dynamic_cast<CSTGEnemyScript*>(enemies->GetBoss());
  }
  // A boss that runs these commands once in its @Initialize.
  CSTGEnemyScript* BossRunning(const std::string& commands) {
    return BossOf("script_enemy_main { @Initialize { SetLife(10); " + commands +
                  " } @MainLoop { } }");
  }
  CSTGEnemyScript* Child() const {
    for (int i = 0; i < CSTGTaskEnemy::kSlotCount; ++i) {
      CSTGEnemyBase* c = enemies->GetSlot(i);
      if (c != nullptr && c->m_taskId != 0) return dynamic_cast<CSTGEnemyScript*>(c);
    }
    return nullptr;
  }
  double Var(CSTGEnemyScript* e, const char* name) {
    double v = std::nan("");
    EXPECT_TRUE(e->GetVariable(name, &v)) << name;
    return v;
  }
  int32_t Bonuses() const { return CountEffects(EnemyEffectCall::kSpellBonus); }
  int32_t BonusShown() const {
    for (const EnemyEffectCall& c : effects_made) {
      if (c.kind == EnemyEffectCall::kSpellBonus) return c.frames;
    }
    return -1;
  }
  int n = 0;
};

// The bonus is the score times the time left (1 for a durable card), paid by the rate after the
// rate grew by 2; the display shows what was paid. The caption's line (GetSpellCardBonus) reads
// the same while the card runs; a card whose time ran out without being durable pays nothing.
TEST_F(WScriptRules, TheSpellCardBonusAtTheBossesDeathAndWhileItRuns) {
  struct Case {
    const char* what;
    const char* commands;
    uint8_t rate_on;
    int lived;             // frames before the test takes the boss's life (-1: its time runs out)
    int32_t running;       // GetSpellCardBonus after `probe` frames
    int probe;
    int64_t paid;          // the score's rise at the death
  } cases[] = {
      // 150 of 600 frames gone: 750; the rate 3 becomes 5.
      {"rate", "SetScore(1000); SetTimer(10);", 1, 150, 3750, 150, 3750},
      {"no rate", "SetScore(1000); SetTimer(10);", 0, 150, 750, 150, 750},
      // Durable: the whole score when its time runs out; the rate 3 becomes 5.
      {"durable", "SetScore(1000); SetTimer(1); SetDurableSpellCard();", 1, -1, 5000, 30, 5000},
      {"timed out", "SetScore(1000); SetTimer(1);", 1, -1, 2500, 30, 0},
      {"no score", "SetTimer(10);", 1, 150, 0, 150, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    effects_made.clear();
    play->m_rateSystemOn = c.rate_on;
    play->m_rate = 3.0f;
    play->m_maxRate = 10.0f;
    play->m_score = 0;
    CSTGEnemyScript* boss = BossRunning(c.commands);
    ASSERT_NE(boss, nullptr);
    Frames(c.probe);
    ASSERT_EQ(enemies->GetBoss(), boss);
    EXPECT_EQ(boss->GetSpellCardBonus(), c.running);
    if (c.lived >= 0) {
      Frames(c.lived - c.probe);
      boss->m_life = 0;
    }
    for (int i = 0; i < 100 && boss->m_deathCounter == 0; ++i) Frame();
    ASSERT_NE(boss->m_deathCounter, 0);
    EXPECT_EQ(play->m_score, c.paid);
    EXPECT_EQ(Bonuses(), c.paid > 0 ? 1 : 0);
    if (c.paid > 0) {
      EXPECT_EQ(BonusShown(), c.paid);
      EXPECT_FLOAT_EQ(play->m_maxRate, 12.0f);  // with the rate system off too
    }
    EXPECT_EQ(play->m_spellBonusPending, 0);
    enemies->DeleteAllEnemies();
    tasks.DeleteTask(TASK_SCREEN_EFFECT);
  }
}

// What a child reads of the boss, the play and its own motion (a timed move of 60 down in 30
// frames: 2 a frame).
TEST_F(WScriptRules, ValuesOfTheBossThePlayAndTheMotion) {
  play->m_missCount = 3;
  play->m_playerInfo.playerKind = 2;
  effects->AddEffect(new CSTGEffectBase, EFFECT_ID_PLAYER_BOMB);
  BossOf(R"(
script_enemy_main {
  @Initialize { SetLife(40); SetX(150); SetY(90); CreateEnemyFromScript(kid, 10, 20, 0, 0, 0); }
  @MainLoop { }
}
script_enemy kid {
  real ex; real ey; real el; real bomb; real miss; real type; real sx; real sy;
  @Initialize { SetLife(1); SetMovePosition02(10, 80, 30); }
  @MainLoop { ex = GetEnemyX; ey = GetEnemyY; el = GetEnemyLife; bomb = OnBomb;
    miss = GetMissCount; type = GetPlayerType; sx = GetSpeedX; sy = GetSpeedY; }
}
)");
  Frames(2);
  CSTGEnemyScript* kid = Child();
  ASSERT_NE(kid, nullptr);
  struct Case {
    const char* name;
    double value;
  } cases[] = {{"ex", 150}, {"ey", 90}, {"el", 40}, {"bomb", 1},
               {"miss", 3}, {"type", 2}, {"sy", 2}};
  for (const Case& c : cases) EXPECT_NEAR(Var(kid, c.name), c.value, 1e-5) << c.name;
  EXPECT_NEAR(Var(kid, "sx"), 0.0, 1e-5);
  // The bomb over, the boss hurt: the next frame reads so.
  effects->DeleteEffect(EFFECT_ID_PLAYER_BOMB);
  enemies->GetBoss()->m_life = 25;
  Frame();
  EXPECT_EQ(Var(kid, "bomb"), 0);
  EXPECT_EQ(Var(kid, "el"), 25);
}

// SetX and SetY put the enemy there and stop the move it was on.
TEST_F(WScriptRules, SetXAndSetYStopTheMove) {
  CSTGEnemyScript* e = BossRunning("SetMovePosition02(300, 300, 60); SetX(50); SetY(60);");
  Frames(5);
  EXPECT_EQ(e->m_x, 50.0f);
  EXPECT_EQ(e->m_y, 60.0f);
  enemies->DeleteAllEnemies();
  // Without them the move goes on.
  e = BossRunning("SetMovePosition02(300, 300, 60);");
  Frames(5);
  EXPECT_GT(e->m_x, 224.0f);
}

// The player's position, the enemy's guard, the slow motion and the bullets cleared by name.
TEST_F(WScriptRules, CommandsOnThePlayerTheGuardTheSlowMotionAndTheBullets) {
  stg_fakes::SystemTask system;
  FakePlayer* p = AddPlayer(200, 400, 0);
  CSTGEnemyScript* e = BossRunning("SetPlayerX(70); SetPlayerY(80); SetInvincibility(30); Slow(7); Slow(2);");
  EXPECT_EQ(p->m_x, 70.0f);
  EXPECT_EQ(p->m_y, 80.0f);
  EXPECT_EQ(e->m_invincibility, 30);
  Frame();
  EXPECT_EQ(e->m_invincibility, 29);
  ASSERT_GE(system.slow.size(), 2u);
  EXPECT_EQ(system.slow[0], (std::pair<int, int>{1, 3}));  // at most 3, the enemies' side
  EXPECT_EQ(system.slow[1], (std::pair<int, int>{1, 2}));
  enemies->DeleteAllEnemies();

  struct Case {
    const char* mode;
    int32_t fading;
    int32_t hit;  // weakened as by a hit
  } cases[] = {{"ALL", 1, 0}, {"SHOT", 0, 1}, {"NONE", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CSTGShotBase* bullet = AddBullet(10, 10, kOwnerEnemy);
    bullet->m_life = 300;
    BossRunning(std::string("DeleteEnemyShot(") + c.mode + ");");
    EXPECT_EQ(bullet->m_fading, c.fading);
    EXPECT_EQ(bullet->m_hitFlag, c.hit);
    EXPECT_EQ(bullet->m_life, c.hit ? 300 - 256 : 300);
    enemies->DeleteAllEnemies();
    shots->DeleteAllShots();
  }
}

// MotionBlur01 blurs the bullets' layer (draw priority 3) or everything (1) with the alpha
// clamped to 244 and taken as a share of 255; other targets blur nothing.
TEST_F(WScriptRules, MotionBlurByItsTarget) {
  struct Case {
    const char* commands;
    int32_t draw_priority;  // 0: no blur
    float alpha;
  } cases[] = {{"MotionBlur01(SHOT, 30, 300);", 3, 244.0f / 255.0f},
               {"MotionBlur01(ALL, 30, 100);", 1, 100.0f / 255.0f},
               {"MotionBlur01(NONE, 30, 100);", 0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    BossRunning(c.commands);
    auto* blur = dynamic_cast<CScreenEffect_MotionBlurA*>(tasks.GetTask(TASK_SCREEN_EFFECT));
    if (c.draw_priority == 0) {
      EXPECT_EQ(blur, nullptr);
    } else {
      ASSERT_NE(blur, nullptr);
      EXPECT_EQ(blur->m_drawPriority, c.draw_priority);
      EXPECT_FLOAT_EQ(blur->GetBlurAlpha(), c.alpha);
    }
    tasks.DeleteTask(TASK_SCREEN_EFFECT);
    enemies->DeleteAllEnemies();
  }
}

// SetCollisionB is an attack circle of the enemies' side: it hits the player it lies on.
TEST_F(WScriptRules, AnAttackCircleHitsThePlayer) {
  FakePlayer* p = AddPlayer(200, 300, 0);
  BossOf("script_enemy_main { @Initialize { SetLife(10); } @MainLoop { SetCollisionB(200, 302, 3); } }");
  hit->AddBodyCircle(200, 300, 1, CSTGTaskHit::kSidePlayer, 0);
  Frame();
  EXPECT_EQ(p->hits, 1);
  // Out of reach: no hit.
  enemies->DeleteAllEnemies();
  BossOf("script_enemy_main { @Initialize { SetLife(10); } @MainLoop { SetCollisionB(200, 310, 3); } }");
  hit->AddBodyCircle(200, 300, 1, CSTGTaskHit::kSidePlayer, 0);
  Frame();
  EXPECT_EQ(p->hits, 1);
}

// The enemy's own "@DrawLoop" runs at every draw; a failing one clears the field.
TEST_F(WScriptRules, TheDrawLoopRunsAtEveryDrawAndItsFailureClearsTheField) {
  CSTGEnemyScript* e = BossOf(R"(
script_enemy_main {
  real drawn; real worked;
  @Initialize { SetLife(10); CreateEnemyFromScript(kid, 0, 0, 0, 0, 0); }
  @MainLoop { worked++; }
  @DrawLoop { drawn++; }
}
script_enemy kid {
  real drawn;
  @Initialize { SetLife(10); }
  @MainLoop { }
  @DrawLoop { drawn = drawn + 10; }
}
)");
  Frame();
  for (int i = 0; i < 3; ++i) enemies->Render();
  EXPECT_EQ(Var(e, "drawn"), 3);
  EXPECT_EQ(Var(e, "worked"), 1);
  ASSERT_NE(Child(), nullptr);
  EXPECT_EQ(Var(Child(), "drawn"), 30);
  enemies->DeleteAllEnemies();

  // A boss's failing drawing ends its play instead; the field clears for any other enemy.
  play->m_recording = 1;
  BossOf(R"(
script_enemy_main {
  @Initialize { SetLife(10); CreateShot01(0, 0, 1, 0, RED01, 0); CreateEnemyFromScript(kid, 0, 0, 0, 0, 0); }
  @MainLoop { }
}
script_enemy kid {
  real drawn;
  @Initialize { SetLife(10); }
  @MainLoop { }
  @DrawLoop { drawn++; if (drawn == 2) { SetAlpha(1, 2); } }
}
)");
  ASSERT_EQ(shots->CountShots(), 1u);
  enemies->Render();
  EXPECT_EQ(enemies->CountEnemies(), 2);
  EXPECT_EQ(play->m_recording, 1);
  enemies->Render();
  EXPECT_EQ(enemies->CountEnemies(), 0);
  EXPECT_EQ(shots->CountShots(), 0u);
  EXPECT_EQ(play->m_recording, 0);
  Frame();
}

}  // namespace
}  // namespace world_test
