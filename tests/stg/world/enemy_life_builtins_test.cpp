// The KW enemy's life built-ins at their edges: SetLife's clamp, AddLife's cap, the damage
// rates that cannot go below 0, IsTimeOut and the hits counted since the last frame.
#include <gtest/gtest.h>

#include <string>

#include "stg/world/world_fixture.h"

namespace {

class EnemyLifeBuiltins : public world_test::EnemyScriptFixture {
 protected:
  CSTGEnemyScriptKW* EnemyRunning(const std::string& initialize, const std::string& main_loop = "") {
    const std::string path = Write("script/e" + std::to_string(n++) + ".txt",
                                   "script_enemy_main { @Initialize { " + initialize +
                                       " } @MainLoop { " + main_loop + " } }");
    return Enemy(path);
  }
  int n = 0;
};

TEST_F(EnemyLifeBuiltins, LifeAndRatesStayInTheirRanges) {
  struct Case {
    const char* commands;
    double life, max_life;
    double shot, bomb, master_shot, master_bomb;
  } cases[] = {
      {"SetLife(1000000000);", 6553600, 6553600, 1, 1, 0, 0},
      {"SetLife(-5);", 0, 0, 1, 1, 0, 0},
      {"SetLife(99.9);", 99, 99, 1, 1, 0, 0},
      {"SetLife(100); AddLife(50);", 100, 100, 1, 1, 0, 0},
      {"SetLife(100); AddLife(-30); AddLife(10);", 80, 100, 1, 1, 0, 0},
      {"SetLife(100); AddLife(-500);", 0, 100, 1, 1, 0, 0},
      {"SetLife(10); SetDamageRate(-30, 40);", 10, 10, 0, 0.4, 0, 0},
      {"SetLife(10); SetDamageRateEx(50, 20, -10, 100);", 10, 10, 0.5, 0.2, 0, 1},
      {"SetLife(10); SetDamageRateEx(-1, -2, 150, -3);", 10, 10, 0, 0, 1.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    CSTGEnemyScriptKW* e = EnemyRunning(c.commands);
    EXPECT_EQ(e->m_life, c.life);
    EXPECT_EQ(e->m_maxLife, c.max_life);
    EXPECT_DOUBLE_EQ(e->m_shotDamageRate, c.shot);
    EXPECT_DOUBLE_EQ(e->m_bombDamageRate, c.bomb);
    EXPECT_DOUBLE_EQ(e->m_masterShotRate, c.master_shot);
    EXPECT_DOUBLE_EQ(e->m_masterBombRate, c.master_bomb);
    enemies->DeleteAllEnemies();
  }
}

// IsTimeOut turns true once the timer has gone below 0, one frame after it reached 0 (the boss's
// zero-life effect keeps its "MainLoop" running past the time out).
TEST_F(EnemyLifeBuiltins, IsTimeOutOnceTheTimerIsBelowZero) {
  CSTGEnemyScriptKW* e = Boss(Write("script/timed.txt",
                                    "script_enemy_main { @Initialize { SetLife(10); SetTimer(1); "
                                    "SetEffectForZeroLife(60, 0, 0); } "
                                    "@MainLoop { SetCommonData(\"out\", IsTimeOut); } }"));
  EXPECT_EQ(e->m_timer, 60);
  Frames(60);
  EXPECT_EQ(e->m_timer, 0);
  EXPECT_EQ(Data("out"), 0.0);
  Frame();  // it reads 0, then falls below
  EXPECT_EQ(Data("out"), 0.0);
  Frame();
  EXPECT_EQ(Data("out"), 1.0);
  EXPECT_EQ(e->m_life, 0.0);  // timed out
}

// GetHitCount: the hits of the collision pass since the enemy's last frame, counted anew after
// every "MainLoop".
TEST_F(EnemyLifeBuiltins, GetHitCountIsTheHitsSinceTheLastFrame) {
  CSTGEnemyScriptKW* e = EnemyRunning(
      "SetLife(100);", "SetCollisionA(GetX, GetY, 10); SetCommonData(\"hits\", GetHitCount);");
  enemies->Work();
  CSTGShotBase* a = AddBullet(100, 100, kOwnerPlayer, 0x10000);
  CSTGShotBase* b = AddBullet(100, 100, kOwnerPlayer, 0x10000);
  hit->AddAttackCircleWithDamage(100, 100, 3, 1.0, 0, a);
  hit->AddAttackCircleWithDamage(100, 100, 3, 1.0, 0, b);
  hit->Work();
  hit->AfterFrame();
  EXPECT_EQ(Data("hits"), 0.0);
  EXPECT_EQ(e->m_life, 98.0);
  enemies->Work();
  EXPECT_EQ(Data("hits"), 2.0);
  hit->Work();
  hit->AfterFrame();
  enemies->Work();
  EXPECT_EQ(Data("hits"), 0.0);
}

}  // namespace
