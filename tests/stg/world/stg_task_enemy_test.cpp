// The enemy manager: slots, ids, look-ups, the mass operations, the snapshot, enemies that leave
// (themselves or others) in the middle of its walks, and a play's end asked for in one.
#include "stg/world/stg_task_enemy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "stg/host/stg_play_state.h"
#include "stg/play/stg_system.h"
#include "stg/support/play_tasks.h"
#include "stg/world/enemy_base.h"

namespace {

std::vector<std::string> g_log;

// An enemy whose Work runs a test's step; it notes its Work, its leaving and its destruction.
class StepEnemy : public CSTGEnemyBase {
 public:
  explicit StepEnemy(std::string name, std::function<void(StepEnemy*)> step = nullptr)
      : name_(std::move(name)), step_(std::move(step)) {}
  ~StepEnemy() override {
    Leave();
    g_log.push_back(name_ + ".dtor");
  }
  void Work() override {
    g_log.push_back(name_ + ".work");
    // The step may destroy this enemy: it runs from a copy, and nothing is touched afterwards.
    if (std::function<void(StepEnemy*)> step = step_) step(this);
  }
  void Render() override { g_log.push_back(name_ + ".render"); }

 protected:
  void LeavePlay() override { g_log.push_back(name_ + ".leave"); }

 private:
  std::string name_;
  std::function<void(StepEnemy*)> step_;
};

class EnemyTaskTest : public testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  StepEnemy* Add(const std::string& name, std::function<void(StepEnemy*)> step = nullptr) {
    auto* e = new StepEnemy(name, std::move(step));
    EXPECT_EQ(enemies_->AddInitialisedEnemy(e, false, false), 1);
    return e;
  }
  StepEnemy* AddBoss(const std::string& name) {
    auto* e = new StepEnemy(name);
    EXPECT_EQ(enemies_->AddInitialisedEnemy(e, true, false), 1);
    return e;
  }
  std::unique_ptr<CSTGTaskEnemy> enemies_ = std::make_unique<CSTGTaskEnemy>();
};

TEST_F(EnemyTaskTest, GlobalFollowsTheManager) {
  EXPECT_EQ(g_pSTGTaskEnemy, enemies_.get());
  enemies_.reset();
  EXPECT_EQ(g_pSTGTaskEnemy, nullptr);
}

// Child ids run 1 .. 256 and wrap to 1; an id a live enemy still holds is passed over, so two
// live enemies never share one.
TEST_F(EnemyTaskTest, ChildIdsWrapAndSkipLiveIds) {
  StepEnemy* first = Add("first");
  EXPECT_EQ(first->m_taskId, 1);
  for (int i = 2; i <= 256; ++i) {
    StepEnemy* e = Add("e");
    EXPECT_EQ(e->m_taskId, i);
    if (i != 256) enemies_->DeleteEnemy(e);
  }
  // 1 and 256 live: the next child takes 2.
  EXPECT_EQ(Add("next")->m_taskId, 2);
  enemies_->DeleteEnemy(first);
  // The counter goes on from 3; id 1 comes again after the wrap.
  for (int i = 3; i <= 255; ++i) enemies_->DeleteEnemy(Add("e"));
  EXPECT_EQ(Add("again")->m_taskId, 1);
}

TEST_F(EnemyTaskTest, FullManagerStoresNothing) {
  std::vector<StepEnemy*> all;
  for (int i = 0; i < CSTGTaskEnemy::kSlotCount; ++i) all.push_back(Add("e"));
  auto* extra = new StepEnemy("extra");
  EXPECT_EQ(enemies_->AddInitialisedEnemy(extra, false, false), 0);
  EXPECT_EQ(enemies_->AddInitialisedEnemy(extra, true, false), 0);
  for (int i = 0; i < CSTGTaskEnemy::kSlotCount; ++i) EXPECT_NE(enemies_->GetSlot(i), extra);
  EXPECT_EQ(enemies_->CountEnemies(), CSTGTaskEnemy::kSlotCount);
  delete extra;  // still the caller's
}

// The boss is id 0 and, as a KW boss, not in the id table; the table holds ids 0 .. 255 for the
// object built-ins and forgets an enemy when it leaves.
TEST_F(EnemyTaskTest, IdTableAndLookUps) {
  StepEnemy* boss = AddBoss("boss");
  StepEnemy* child = Add("child");
  EXPECT_EQ(boss->m_taskId, 0);
  EXPECT_EQ(enemies_->GetBoss(), boss);
  EXPECT_EQ(enemies_->GetIdTableEntry(0), nullptr);
  EXPECT_EQ(enemies_->GetIdTableEntry(1), child);
  EXPECT_EQ(enemies_->GetIdTableEntry(-1), nullptr);
  EXPECT_EQ(enemies_->FindSlotIndex(1), 1);
  EXPECT_EQ(enemies_->FindSlotIndex(7), -1);
  EXPECT_EQ(enemies_->GetEnemy(7), nullptr);
  EXPECT_EQ(enemies_->DeleteEnemyById(7), 0);
  EXPECT_EQ(enemies_->DeleteEnemyById(1), 1);
  EXPECT_EQ(enemies_->GetIdTableEntry(1), nullptr);
  EXPECT_EQ(g_log.back(), "child.dtor");

  // A boss of the other language is entered under 0.
  auto* wboss = new StepEnemy("wboss");
  ASSERT_EQ(enemies_->AddInitialisedEnemy(wboss, true, true), 1);
  EXPECT_EQ(enemies_->GetIdTableEntry(0), wboss);
  // The lookup gives the lower slot; removing the KW boss by identity leaves the other's entry.
  EXPECT_EQ(enemies_->GetBoss(), boss);
  EXPECT_EQ(enemies_->DeleteEnemy(boss), 1);
  EXPECT_EQ(enemies_->GetIdTableEntry(0), wboss);
  EXPECT_EQ(enemies_->GetBoss(), wboss);
  EXPECT_EQ(enemies_->DeleteEnemy(boss), 0);
}

// Id 256 is handed out but the object built-ins do not reach it.
TEST_F(EnemyTaskTest, ChildId256IsOutsideTheObjectIds) {
  for (int i = 1; i < 256; ++i) enemies_->DeleteEnemy(Add("e"));
  StepEnemy* e = Add("e256");
  EXPECT_EQ(e->m_taskId, 256);
  EXPECT_EQ(enemies_->GetIdTableEntry(256), nullptr);
  EXPECT_EQ(enemies_->GetEnemy(256), e);
}

TEST_F(EnemyTaskTest, MassOperations) {
  StepEnemy* boss = AddBoss("boss");
  StepEnemy* a = Add("a");
  Add("b");
  for (CSTGEnemyBase* e : {static_cast<CSTGEnemyBase*>(boss), static_cast<CSTGEnemyBase*>(a)}) {
    e->m_life = 50.0;
  }
  enemies_->SetLifeZeroToAllWithoutBoss();
  EXPECT_EQ(boss->m_life, 50.0);
  EXPECT_EQ(a->m_life, 0.0);
  enemies_->SetLifeZeroToAll();
  EXPECT_EQ(boss->m_life, 0.0);

  enemies_->DeleteAllChildren();
  EXPECT_EQ(enemies_->CountEnemies(), 1);
  EXPECT_EQ(enemies_->GetBoss(), boss);
  enemies_->DeleteAllEnemies();
  EXPECT_EQ(enemies_->CountEnemies(), 0);
}

TEST_F(EnemyTaskTest, EnumerationSnapshot) {
  EXPECT_EQ(enemies_->GetEnumId(0), -1);
  enemies_->BeginEnum();
  EXPECT_EQ(enemies_->GetEnumCount(), 0);
  EXPECT_EQ(enemies_->GetEnumId(-5), -1);
  AddBoss("boss");
  StepEnemy* a = Add("a");
  Add("b");
  enemies_->BeginEnum();
  enemies_->DeleteEnemy(a);  // the snapshot does not follow
  Add("c");
  EXPECT_EQ(enemies_->GetEnumCount(), 3);
  struct Case {
    int32_t index, id;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {1000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(enemies_->GetEnumId(c.index), c.id);
  }
}

// Enemies leave during the walk: themselves, one another, all of them, or the manager with them.
TEST_F(EnemyTaskTest, RemovalsDuringTheWalk) {
  StepEnemy* b = nullptr;
  Add("a", [this](StepEnemy* self) { enemies_->DeleteEnemy(self); });
  b = Add("b");
  Add("c", [&](StepEnemy*) { enemies_->DeleteEnemy(b); });
  Add("d", [this](StepEnemy*) {
    // New enemies in lower slots (a's and b's) work next frame; one in a higher slot this frame.
    Add("low");
    Add("low2");
    Add("high");
  });
  enemies_->Work();
  // Each leaves at once and is freed once the walk is over.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.work", "a.leave", "b.work", "c.work", "b.leave",
                                             "d.work", "high.work", "a.dtor", "b.dtor"}));
  g_log.clear();
  enemies_->Render();
  EXPECT_EQ(g_log, (std::vector<std::string>{"low.render", "low2.render", "c.render",
                                             "d.render", "high.render"}));
}

// An enemy that asks for the play's end (a script error) stops the walk: the enemies after it
// get no Work. The end comes once the walk has returned and deletes the manager with them.
TEST_F(EnemyTaskTest, APlayEndAskedInTheWalkStopsItAndDeletesTheManagerAfterIt) {
  class System : public stg_fakes::QuietSystemTask {
   public:
    explicit System(std::function<void()> end) : end_(std::move(end)) {}
    int SetSlow(int, int) override { return 1; }
    void DrawNumber(float, float, int64_t, int32_t, int32_t, int32_t, uint32_t) override {}
    void EndScene(int) override { end_(); }
    SavedSelection& GetSavedSelection() override { return saved_; }
    int AddScriptIndex(const ScriptIndexEntry&) override { return 0; }
    int SaveScriptIndex() override { return 0; }

   private:
    std::function<void()> end_;
    SavedSelection saved_;
  };
  CSTGSystem play;
  System system([this] { enemies_.reset(); });
  Add("a");
  Add("killer", [](StepEnemy*) { g_pSTGSystem->EndPlay(); });
  Add("c");
  enemies_->Work();
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.work", "killer.work"}));
  EndAskedPlay();  // what the play's task manager does after the manager's Work
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.work", "killer.work", "a.leave", "a.dtor",
                                             "killer.leave", "killer.dtor", "c.leave", "c.dtor"}));
  EXPECT_EQ(g_pSTGTaskEnemy, nullptr);
}

// An enemy made by a leaving enemy while the manager is destroyed is refused, not leaked.
TEST_F(EnemyTaskTest, AddsRefusedWhileClosing) {
  class Maker : public StepEnemy {
   public:
    Maker() : StepEnemy("maker") {}

   protected:
    void LeavePlay() override {
      auto* e = new StepEnemy("late");
      if (g_pSTGTaskEnemy->AddInitialisedEnemy(e, false, false) == 0) {
        g_log.push_back("refused");
        delete e;
      }
    }
  };
  ASSERT_EQ(enemies_->AddInitialisedEnemy(new Maker, false, false), 1);
  enemies_.reset();
  EXPECT_EQ(g_log, (std::vector<std::string>{"refused", "late.leave", "late.dtor", "maker.dtor"}));
}

// A leaving step that makes others leave (a boss its children) finishes before any of them is
// freed.
TEST_F(EnemyTaskTest, LeavingStepsNestAndTheEnemiesAreFreedAfterTheOutermost) {
  class Boss : public StepEnemy {
   public:
    Boss() : StepEnemy("boss") {}

   protected:
    void LeavePlay() override {
      g_log.push_back("boss.leave");
      g_pSTGTaskEnemy->DeleteAllChildren();
      g_log.push_back("boss.left");
    }
  };
  ASSERT_EQ(enemies_->AddInitialisedEnemy(new Boss, true, true), 1);
  Add("child");
  EXPECT_EQ(enemies_->DeleteEnemyById(0), 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"boss.leave", "child.leave", "boss.left",
                                             "boss.dtor", "child.dtor"}));
  EXPECT_EQ(enemies_->CountEnemies(), 0);
}

TEST_F(EnemyTaskTest, ShotDamageAndBombDamage) {
  struct Case {
    double life, shot_rate, bomb_rate, damage;
    int32_t invincibility;
    double after_shot, after_bomb;
  } cases[] = {
      {2.0, 0.5, 1.0, 5.0, 0, 0.0, 0.0},       // 2 - 2.5 floors at exactly 0
      {100.0, 1.0, 0.25, 8.0, 0, 92.0, 91.5},  // the bomb rate applies to bombs only
      {100.0, 1.0, 1.0, 8.0, 3, 100.0, 100.0},  // invincible: no damage
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.life);
    CSTGEnemyBase e;
    e.m_life = c.life;
    e.m_shotDamageRate = c.shot_rate;
    e.m_bombDamageRate = c.bomb_rate;
    e.m_invincibility = c.invincibility;
    e.AddShotDamage(c.damage);
    EXPECT_EQ(e.m_life, c.after_shot);
    EXPECT_EQ(e.m_hitsThisFrame, 1);  // counted also while invincible
    e.AddBombDamage(c.damage / 4);
    EXPECT_EQ(e.m_life, c.after_bomb);
    EXPECT_EQ(e.m_hitsThisFrame, 1);  // bombs count no hit
  }
}

TEST_F(EnemyTaskTest, FreshEnemy) {
  CSTGEnemyBase e;
  EXPECT_EQ(e.m_objectKind, OBJ_ENEMY);
  EXPECT_EQ(e.m_size, 0.5f);
  EXPECT_EQ(e.m_timer, CSTGEnemyBase::kNoTimeLimit);
  EXPECT_EQ(e.m_shotDamageRate, 1.0);
  EXPECT_EQ(e.m_masterShotRate, 0.0);
  EXPECT_EQ(e.m_speed, 0.0f);
  EXPECT_EQ(e.m_angle, 0.0f);
  EXPECT_EQ(e.GetSpellCardBonus(), 0);
}

}  // namespace
