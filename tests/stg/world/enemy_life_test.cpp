// A KW enemy's life: the spell-card bonus, the death timelines of the last boss step and of a
// hand-over, the zero-life effect, children's deaths, damage passed to the master, and enemies
// whose scripts fail (alone, as a child, or ending the play under the manager's own walk).
#include <gtest/gtest.h>

#include "base/system_task.h"
#include "stg/host/stg_play_state.h"
#include "stg/world/world_fixture.h"

namespace {

using world_test::FakePlayer;

class EnemyLife : public world_test::EnemyScriptFixture {
 protected:
  std::vector<EnemyEffectCall> Effects(EnemyEffectCall::Kind kind) const {
    std::vector<EnemyEffectCall> out;
    for (const EnemyEffectCall& c : effects_made) {
      if (c.kind == kind) out.push_back(c);
    }
    return out;
  }
};

const char* const kSpellBoss = R"(
script_enemy_main {
  @Initialize { SetLife(100); SetTimer(60); SetScore(1000); }
  @MainLoop { }
}
)";

// The bonus: (rate factor + 2) x score x the share of the time left, while no miss or bomb
// spoiled the card.
TEST_F(EnemyLife, SpellCardBonus) {
  struct Case {
    const char* name;
    int32_t timer;  // frames left of 3600
    bool durable;
    int32_t misses;
    float rate;
    int32_t bonus;
  } cases[] = {
      {"half the time", 1800, false, 0, 1.0f, 1500},
      {"durable", 1800, true, 0, 1.0f, 3000},
      {"a miss", 1800, false, 1, 1.0f, 0},
      {"rate 2", 1800, false, 0, 2.0f, 2000},
  };
  const std::string path = Write("script/spell.txt", kSpellBoss);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSTGEnemyScriptKW* boss = Boss(path);
    EXPECT_EQ(play->m_spellBonusPending, 1);
    EXPECT_EQ(boss->m_timerMax, 3600);
    boss->m_timer = c.timer;
    boss->m_durableSpellCard = c.durable ? 1 : 0;
    play->m_missCountInSpell = c.misses;
    play->m_rate = c.rate;
    Frame();
    EXPECT_EQ(boss->GetSpellCardBonus(), c.bonus);
    EXPECT_EQ(boss->m_timer, c.timer - 1);
    enemies->DeleteAllEnemies();
    play->m_missCountInSpell = 0;
  }
}

// The last step: the death sequence from 95 down, puffs every sixth frame above 0 and every
// second frame below, the bonus and a big flash at 0, removal and a last flash at -25.
TEST_F(EnemyLife, LastStepDeathTimelinePaysTheBonus) {
  const std::string path = Write("script/spell.txt", kSpellBoss);
  CSTGEnemyScriptKW* boss = Boss(path, 200, 150);
  boss->m_timer = 1800;
  Frame();
  ASSERT_EQ(boss->GetSpellCardBonus(), 1500);
  const int draws_before = DrawsSinceStart();
  boss->m_life = 0;
  int frames = 0;
  while (enemies->GetBoss() != nullptr && frames < 500) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 1 + 95 + 25);  // the frame that starts it, then 94 .. -25
  EXPECT_EQ(Effects(EnemyEffectCall::kExplosion004).size(), 15u + 12u);
  const auto flashes = Effects(EnemyEffectCall::kExplosion003);
  ASSERT_EQ(flashes.size(), 2u);
  EXPECT_EQ(flashes[0].fadeStep, 4.0f);
  EXPECT_EQ(flashes[0].growth, 0.15f);
  EXPECT_EQ(flashes[1].fadeStep, 4.25f);
  EXPECT_EQ(flashes[1].x, 200.0f);
  EXPECT_EQ(DrawsSinceStart() - draws_before, 2 * 27);  // x then y of every puff
  const auto bonus = Effects(EnemyEffectCall::kSpellBonus);
  ASSERT_EQ(bonus.size(), 1u);
  EXPECT_EQ(bonus[0].frames, 1500);
  EXPECT_EQ(play->m_score, 1500);
  EXPECT_EQ(play->m_maxRate, 12.0f);
  EXPECT_EQ(play->m_spellBonusPending, 0);
}

// A timed-out card pays nothing and ends the boss.
TEST_F(EnemyLife, TimeOutEndsTheCardWithoutBonus) {
  const std::string path = Write("script/spell.txt", kSpellBoss);
  CSTGEnemyScriptKW* boss = Boss(path);
  boss->m_timer = 0;
  Frame();  // the timer falls below 0
  Frame();  // time out: life 0, the card is lost
  EXPECT_EQ(boss->m_life, 0.0);
  EXPECT_EQ(play->m_spellBonusPending, 0);
  Frames(200);
  EXPECT_EQ(enemies->CountEnemies(), 0);
  EXPECT_TRUE(Effects(EnemyEffectCall::kSpellBonus).empty());
  EXPECT_EQ(play->m_score, 0);
}

// With a step after it, the boss hands over: it goes in the next frame and the next step's
// boss starts there, at its place.
TEST_F(EnemyLife, HandOverStartsTheNextStepAtTheSamePlace) {
  const std::string first = Write("script/first.txt", kSpellBoss);
  const std::string second = Write("script/second.txt", R"(
script_enemy_main {
  @Initialize { SetLife(300); SetCommonData("second", 1); }
  @MainLoop { }
})");
  play->m_bossSteps.AddStep(0, 100, first);
  play->m_bossSteps.AddStep(0, 300, second);
  play->m_bossSteps.m_currentIndex = 0;
  CSTGEnemyScriptKW* boss = Boss(first, 180, 90);
  boss->m_timer = 1800;
  Frame();
  boss->m_life = 0;
  Frame();  // the death: the hand-over is prepared, the bonus paid at once
  EXPECT_EQ(enemies->GetBoss(), boss);
  EXPECT_EQ(boss->m_zeroLifeCounter, CSTGEnemyScriptKW::kZeroLifeEnd);
  EXPECT_EQ(play->m_score, 1500);
  EXPECT_FALSE(HasData("second"));
  Frame();  // one frame later: the next boss at the same place
  CSTGEnemyBase* next = enemies->GetBoss();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Data("second"), 1.0);
  EXPECT_EQ(next->m_x, 180.0f);
  EXPECT_EQ(next->m_y, 90.0f);
  EXPECT_EQ(next->m_moveSpeed, 0.0f);
  EXPECT_EQ(next->m_life, 300.0);
  EXPECT_EQ(Effects(EnemyEffectCall::kExplosion003).size(), 1u);  // no final flash
}

// SetEffectForZeroLife keeps "MainLoop" running into the death sequence, through the frame in
// which the counter reaches -2.
TEST_F(EnemyLife, ZeroLifeEffectKeepsTheScriptRunning) {
  const std::string path = Write("script/zero.txt", R"(
script_enemy_main {
  let n = 0;
  @Initialize { SetLife(10); SetEffectForZeroLife(120, 300, 7); }
  @MainLoop { if (GetLife <= 0) { n++; SetCommonData("after", n); } }
})");
  CSTGEnemyScriptKW* boss = Boss(path);
  EXPECT_EQ(boss->m_zeroLifeCounter, 120);
  EXPECT_FLOAT_EQ(boss->m_blurAlpha, 244 * 0.003921569f);
  EXPECT_EQ(boss->m_slowType, 3);
  boss->m_life = 0;
  Frames(130);
  EXPECT_NE(tasks.GetTask(TASK_SCREEN_EFFECT), nullptr);  // the death's blur
  EXPECT_EQ(Data("after"), 1 + 122);  // the death frame, then 119 .. -2
  Frames(40);
  EXPECT_EQ(enemies->CountEnemies(), 0);
}

const char* const kChildren = R"(
script_enemy_main {
  @Initialize {
    SetLife(100);
    CreateEnemyFromScript("kid", 0, 0, 0, 0, 0);
    CreateEnemyFromScript("kid", 0, 0, 0, 0, 0);
  }
  @MainLoop { }
}
script_enemy kid {
  @Initialize { SetLife(20); SetScore(500); SetDamageRateEx(100, 100, 50, 25); }
  @MainLoop { }
}
)";

// A child that dies pays its score by the rate, raises the rate and explodes; damage to a
// block child passes to the master by the master rates, and counts a hit there.
TEST_F(EnemyLife, ChildrenDieAndPassDamage) {
  const std::string path = Write("script/kids.txt", kChildren);
  CSTGEnemyScriptKW* master = Enemy(path);
  auto* kid = static_cast<CSTGEnemyScriptKW*>(enemies->GetEnemy(2));
  ASSERT_NE(kid, nullptr);
  kid->AddShotDamage(10);
  EXPECT_EQ(kid->m_life, 10.0);
  EXPECT_EQ(master->m_life, 95.0);
  EXPECT_EQ(master->m_hitsThisFrame, 1);
  kid->AddBombDamage(8);
  EXPECT_EQ(master->m_life, 93.0);
  // The master, its own master, keeps its damage.
  master->AddShotDamage(3);
  EXPECT_EQ(master->m_life, 90.0);

  kid->m_life = 0;
  Frame();
  EXPECT_EQ(enemies->GetEnemy(2), nullptr);
  EXPECT_EQ(play->m_score, 500);
  EXPECT_FLOAT_EQ(play->m_rate, 1.02f);
  EXPECT_EQ(Effects(EnemyEffectCall::kExplosion001).size(), 1u);
  // The master's death takes its children in the same frame (they stand in higher slots),
  // each paying by the rate as it is then.
  master->m_life = 0;
  Frame();
  EXPECT_EQ(enemies->CountEnemies(), 0);
  EXPECT_NEAR(play->m_score, 500 + 520, 1);  // the master's own score is 0; 500 x 1.04
}

// A failing instance of a file leaves the other instances of the file running, also after the
// cache lost the file; a failing block child leaves its master.
TEST_F(EnemyLife, FailingInstancesLeaveTheOthersRunning) {
  const std::string path = Write("script/fail.txt", R"(
script_enemy_main {
  let frames = 0;
  @Initialize {
    SetLife(100);
    if (GetArgument == 1) { let a = [1]; let b = a[5]; }
    if (GetArgument == 2) { CreateEnemyFromScript("bad", 0, 0, 0, 0, 0); }
  }
  @MainLoop {
    frames++;
    if (GetArgument == 0) { SetCommonData("frames0", frames); }
    if (GetArgument == 2) { SetCommonData("frames2", frames); }
  }
}
script_enemy bad { @Initialize { SetLife(1); let a = [1]; let b = a[9]; } @MainLoop { } }
)");
  auto make = [&](double argument) {
    EnemyCreateInfo info = Info(path);
    info.argument = kw::value(play->m_scriptTypeManager.get_real_type(), argument);
    auto* e = new CSTGEnemyScriptKW(info);
    EXPECT_EQ(enemies->AddEnemy(e), 1);
    return e;
  };
  make(0);
  CSTGEnemyScriptKW* failing = make(1);
  make(2);
  EXPECT_TRUE(failing->HasError());
  EXPECT_EQ(Boxes().size(), 2u);  // the instance and the block child
  AddBullet(10, 10, kOwnerEnemy);
  Frames(3);
  // The failing one went with the bullets of the play; the cache forgot the file.
  EXPECT_EQ(play->m_compiledScripts.count(path), 0u);
  EXPECT_EQ(enemies->CountEnemies(), 2);
  EXPECT_EQ(Data("frames0"), 3.0);
  EXPECT_EQ(Data("frames2"), 3.0);
  EXPECT_EQ(shots->CountShots(), 0u);
  // A new instance reads and compiles the file again.
  make(0);
  EXPECT_EQ(play->m_compiledScripts.count(path), 1u);
  EXPECT_TRUE(Boxes().empty());
}

// A run-time error in "MainLoop" ends the play: the enemies after the failing one get no frame,
// and once the manager's walk has returned the system ends the scene, which deletes the manager.
TEST_F(EnemyLife, MainLoopErrorEndsThePlayAfterTheWalk) {
  class System : public CSystemTask {
   public:
    int SetSlow(int, int) override { return 1; }
    bool IsSlowSkipFrame() override { return false; }
    void DrawNumber(float, float, int64_t, int32_t, int32_t, int32_t, uint32_t) override {}
    void EndScene(int mode) override {
      ++ended;
      g_pTaskManager->DeleteTask(TASK_ENEMY);
    }
    std::string GetPlayerList() const override { return ""; }
    SavedSelection& GetSavedSelection() override { return selection; }
    const OptionRecord& GetOptionRecord() const override { return option; }
    int LoadScriptIndex() override { return 0; }
    const ScriptIndexEntry* FindScriptIndex(const ScriptIndexEntry&, ScriptIndexList&) override {
      return nullptr;
    }
    int AddScriptIndex(const ScriptIndexEntry&) override { return 0; }
    int SaveScriptIndex() override { return 0; }
    bool RequestSnapShot(const std::string&, int32_t, int32_t, int32_t, int32_t) override {
      return false;
    }
    void QueueKeySnapShots() override {}
    void SaveQueuedSnapShots() override {}
    void ClearSnapShots() override {}
    bool HasQueuedSnapShots() const override { return false; }
    int ended = 0;
    SavedSelection selection;
    OptionRecord option;
  };
  System system;
  g_pSystem = &system;
  const std::string path = Write("script/late.txt", R"(
script_enemy_main {
  @Initialize { SetLife(10); }
  @MainLoop { let a = [1]; let b = a[3]; }
  @Finalize { SetCommonData("finalized", 1); }
})");
  const std::string quiet = Write("script/quiet.txt", R"(
script_enemy_main { @Initialize { SetLife(10); } @MainLoop { } @Finalize { SetCommonData("quiet", 1); } })");
  CSTGTaskEnemy* manager = enemies.release();
  tasks.AddTask(manager, TASK_ENEMY, 2, 2);
  auto* first = new CSTGEnemyScriptKW(Info(quiet));
  manager->AddEnemy(first);
  manager->AddEnemy(new CSTGEnemyScriptKW(Info(path)));
  manager->AddEnemy(new CSTGEnemyScriptKW(Info(quiet)));
  manager->Work();
  EXPECT_EQ(system.ended, 0);  // asked for, not yet carried out
  EndAskedPlay();              // what the play's task manager does after the manager's Work
  EXPECT_EQ(system.ended, 1);
  EXPECT_EQ(g_pSTGTaskEnemy, nullptr);
  EXPECT_EQ(Data("quiet"), 1.0);       // the others had their last event
  EXPECT_FALSE(HasData("finalized"));  // the failed one had none
  EXPECT_EQ(Boxes().size(), 1u);
  g_pSystem = nullptr;
}

// Vanishing leaves without a death: no explosion, no score; the children learn of it.
TEST_F(EnemyLife, VanishLeavesWithoutDying) {
  const std::string path = Write("script/vanish.txt", R"(
script_enemy_main {
  let f = 0;
  @Initialize { SetLife(10); SetScore(100); CreateEnemyFromScript("kid", 0, 0, 0, 0, 0); }
  @MainLoop { f++; if (f == 2) { VanishEnemy; } }
}
script_enemy kid { @Initialize { SetLife(5); } @MainLoop { SetCommonData("told", BeParentVanished); } }
)");
  Enemy(path);
  Frames(3);
  EXPECT_EQ(enemies->GetEnemy(1), nullptr);
  EXPECT_NE(enemies->GetEnemy(2), nullptr);
  EXPECT_EQ(play->m_score, 0);
  EXPECT_TRUE(Effects(EnemyEffectCall::kExplosion001).empty());
  const kw::value* told = play->m_commonData.GetDefaultArea().FindValue("told");
  ASSERT_NE(told, nullptr);
  EXPECT_TRUE(told->as_boolean());
}

}  // namespace
