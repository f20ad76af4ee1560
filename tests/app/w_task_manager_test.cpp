/*
 * Runs the task manager against fake tasks that write their work, render and destructor calls to
 * one shared log, so that each order can be compared as a list of strings. The fixture owns one
 * manager and sets the global graphics pointer before making it; tests that need several fresh
 * managers build their own locally. Tests clear the log just before the step they check, because
 * setting up can write to it too. Other tests put real tasks in through the factory and check the
 * global pointers that the tasks' constructors set and their destructors clear.
 */
#include "app/w_task_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "app/system.h"
#include "base/task_id.h"
#include "fakes.h"
#include "frontend/title.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/play/stg_system.h"

namespace {

using fakes::Log;
using Lines = std::vector<std::string>;

class WTaskManagerTest : public ::testing::Test {
 protected:
  // The log outlives a test, and the tasks deleted in the last TearDown still write to it, so it
  // is emptied before anything else.
  void SetUp() override {
    Log().clear();
    g_pDirectGraphics = &graphics;
    tm = new CWTaskManager;
  }
  // The manager goes first: deleting it runs the destructors of the tasks left in it, and the
  // graphics pointer stays set until they are done.
  void TearDown() override {
    delete tm;
    g_pDirectGraphics = nullptr;
  }
  // Hands the task over to the manager, which frees it; the returned pointer is only for setting
  // hooks while the task lives. A refused task is deleted at once, so after a failed expectation
  // the pointer must not be used.
  fakes::Task* Add(const std::string& name, int id, int work, int draw) {
    auto* t = new fakes::Task(name);
    t->log_after = false;
    EXPECT_EQ(tm->AddTask(t, id, work, draw), 1);
    return t;
  }
  fakes::Graphics graphics;
  CWTaskManager* tm = nullptr;
};

TEST_F(WTaskManagerTest, EachWorkPriorityIsFollowedByItsEffectLayer) {
  // The tasks stand at both ends of the range, 0 and 7. Layers 1 to 6 run between them although no
  // logging task has those priorities, and "b" still comes before layer 7.
  Add("a", 1, 0, 0);
  Add("b", 2, 7, 0);
  tm->AddTask(new fakes::Effects, TASK_EFFECT, 3, 3);
  tm->Work();
  EXPECT_EQ(Log(), (Lines{"a.work", "WL0", "WL1", "WL2", "WL3", "WL4", "WL5", "WL6", "b.work",
                          "WL7"}));
  Log().clear();
  tm->SetWorkEnable(TASK_EFFECT, 0);  // its own counter switches the layers off
  tm->Work();
  EXPECT_EQ(Log(), (Lines{"a.work", "b.work"}));
}

TEST_F(WTaskManagerTest, DrawPrioritiesRunToEightWithTheWholeScreenBeforeEffectLayerEight) {
  // Drawing has one priority more than work. "b" at 8 is drawn before the viewport is widened, and
  // layer 8 after it.
  Add("a", 1, 0, 0);
  Add("b", 2, 0, 8);
  tm->AddTask(new fakes::Effects, TASK_EFFECT, 3, 3);
  tm->Render();
  EXPECT_EQ(Log(), (Lines{"a.render", "RL0", "RL1", "RL2", "RL3", "RL4", "RL5", "RL6", "RL7",
                          "b.render", "viewport 0,0,640,480", "RL8"}));
  Log().clear();
  // Switching the layers off leaves the viewport call in place, since it does not depend on the
  // effect manager.
  tm->SetDrawEnable(TASK_EFFECT, 0);
  tm->Render();
  EXPECT_EQ(Log(), (Lines{"a.render", "b.render", "viewport 0,0,640,480"}));
}

TEST_F(WTaskManagerTest, TheEffectManagerIsFoundAgainAfterEveryTask) {
  fakes::Task* maker = Add("maker", 1, 2, 0);
  maker->on_work = [this] {
    // The null check makes this happen in the first Work only; in the second the manager exists
    // already and nothing is added.
    if (g_pSTGTaskEffect == nullptr) tm->AddTaskByType(TASK_EFFECT, 0);
  };
  tm->Work();
  ASSERT_NE(g_pSTGTaskEffect, nullptr);
  // Priority 4 comes after the maker's 2, so in the second Work the effect manager is still there
  // for layers 0 to 3 and is gone when layer 4 is due.
  fakes::Task* killer = Add("killer", 2, 4, 0);
  killer->on_work = [this] { tm->DeleteTask(TASK_EFFECT); };
  tm->Work();  // deleted in priority 4: layers 4 to 7 are not reached
  EXPECT_EQ(g_pSTGTaskEffect, nullptr);
  EXPECT_EQ(tm->TaskCount(), 2u);
}

TEST_F(WTaskManagerTest, ClearTasksEmptiesTheListsThenTheWorldTasksThenAllButTheKeptOnes) {
  // Mode 1 is the one that keeps the script selection tasks; 5 stands for another value and must
  // act as 0 does.
  for (int mode : {0, 1, 5}) {
    SCOPED_TRACE(mode);
    Log().clear();
    CWTaskManager m;
    m.AddTask(new fakes::System, TASK_SYSTEM, 3, 7);
    m.AddTask(new fakes::Task("list"), TASK_SELECT_SCRIPT_LIST, 3, 3);
    m.AddTask(new fakes::Task("detail"), TASK_SELECT_SCRIPT_DETAIL, 7, 3);
    m.AddTask(new fakes::Task("stg"), TASK_STG_SYSTEM, 0, 7);
    m.AddTask(new fakes::Shots, TASK_SHOT, 3, 4);
    m.AddTask(new fakes::Task("item"), TASK_ITEM, 4, 3);
    m.AddTask(new fakes::Task("hit"), TASK_HIT, 5, 5);
    m.AddTask(new fakes::Effects, TASK_EFFECT, 3, 3);
    m.AddTask(new fakes::Enemies, TASK_ENEMY, 2, 2);
    m.AddTask(new fakes::Task("spellbg"), TASK_SPELL_BACKGROUND, 3, 0);
    m.AddTask(new fakes::Task("stagebg"), TASK_STAGE_BACKGROUND, 3, 0);
    m.AddTask(new fakes::Task("script"), TASK_STAGE_SCRIPT, 4, 8);
    m.AddTask(new fakes::Task("player"), TASK_PLAYER, 1, 3);
    m.AddTask(new fakes::Task("pause"), TASK_PAUSE, 7, 7);
    m.AddTask(new fakes::Task("event"), TASK_EVENT, 0, 6);
    // Drops whatever adding the tasks has logged, so that the list below holds lines of ClearTasks
    // alone.
    Log().clear();
    m.ClearTasks(mode);
    // Each manager's leaving step runs on the whole manager, before it is freed: the enemy
    // manager empties the shot manager before its enemies go, and the effect and shot managers
    // empty their own lists. The event, last in the list, goes first of the world tasks, long
    // before the play.
    Lines expected = {"delete-effects", "delete-shots", "delete-enemies", "event.dtor", "player.dtor",
                      "script.dtor", "stagebg.dtor", "spellbg.dtor",
                      "delete-shots", "enemies.dtor", "delete-effects", "effects.dtor", "hit.dtor",
                      "item.dtor", "delete-shots", "shots.dtor"};
    // Outside mode 1 the two selection tasks go after the world tasks and before the play, in the
    // order they were added.
    if (mode != 1) {
      expected.push_back("list.dtor");
      expected.push_back("detail.dtor");
    }
    expected.push_back("stg.dtor");
    expected.push_back("pause.dtor");
    EXPECT_EQ(Log(), expected);
    std::set<int> survivors;
    // Ids 6 and 7 are the list and detail tasks, which remain in mode 1; 0 is the system task,
    // which remains in each mode. What survives is freed with the local manager, and the next
    // round clears the log again.
    for (int id : {0, 6, 7, 1001, 1014}) {
      if (m.GetTask(id) != nullptr) survivors.insert(id);
    }
    EXPECT_EQ(survivors, mode == 1 ? (std::set<int>{0, 6, 7}) : (std::set<int>{0}));
    EXPECT_EQ(g_pSTGTaskEffect, nullptr);
    EXPECT_EQ(g_pSTGTaskShot, nullptr);
    EXPECT_EQ(g_pSTGTaskEnemy, nullptr);
  }
}

TEST_F(WTaskManagerTest, ClearTasksNullsAnEntryBeforeItsTaskDies) {
  fakes::Task* t = Add("t", 4, 3, 3);
  // The hook looks up its own id while the task is being destroyed. It must find nothing, or code
  // called from a destructor could get hold of a half-destroyed task.
  t->on_dtor = [this] { fakes::Note(tm->GetTask(4) == nullptr ? "gone" : "found"); };
  tm->ClearTasks(0);
  EXPECT_EQ(Log(), (Lines{"t.dtor", "gone"}));
}

TEST_F(WTaskManagerTest, TheFactoryTableHoldsTheFixedIdsAndPriorities) {
  struct Row {
    int id, work, draw;
  };
  const Row expected[] = {{0, 3, 7},    {2, 3, 3},    {3, 3, 5},    {4, 3, 3},
                          {1001, 0, 7}, {1007, 2, 2}, {1008, 3, 4}, {1010, 5, 5},
                          {1011, 3, 3}, {1013, 4, 3}, {1015, 3, 5}, {1016, 3, 6}};
  auto table = TaskFactoryTable();
  // Stops here on a different size, as the loop below indexes both tables by the same number.
  ASSERT_EQ(table.size(), std::size(expected));
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].id, expected[i].id);
    EXPECT_EQ(table[i].work_priority, expected[i].work) << table[i].id;
    EXPECT_EQ(table[i].draw_priority, expected[i].draw) << table[i].id;
  }
  for (int id : {0, 4, 1001, 1007, 1008, 1011}) {
    CWTaskManager m;
    // The 99 must not end up as a priority: the task gets both of its priorities from its table
    // row.
    ASSERT_EQ(m.AddTaskByType(id, 99), 1) << id;
    CTaskWorkSpace* t = m.GetTask(id);
    ASSERT_NE(t, nullptr);
    for (const auto& row : table) {
      if (row.id == id) {
        EXPECT_EQ(t->m_workPriority, row.work_priority);
        EXPECT_EQ(t->m_drawPriority, row.draw_priority);
      }
    }
  }
  // Each manager above was local to its round, so its tasks are gone and have cleared their
  // globals.
  EXPECT_EQ(g_pSystem, nullptr);
  EXPECT_EQ(g_pSTGSystem, nullptr);
}

// A second task under a taken id is refused before it is built: its constructor would repoint
// the global, and its destructor would clear it and undo its predecessor's work.
TEST_F(WTaskManagerTest, TheFactoryRefusesATakenIdBeforeBuildingAnything) {
  // The globals have different types, so they are returned as void pointers to be compared with
  // the task found by id.
  auto global_of = [](int id) -> void* {
    switch (id) {
      case TASK_SYSTEM: return g_pSystem;
      case TASK_STG_SYSTEM: return g_pSTGSystem;
      case TASK_ENEMY: return g_pSTGTaskEnemy;
      case TASK_SHOT: return g_pSTGTaskShot;
      default: return g_pSTGTaskEffect;
    }
  };
  for (int id : {0, 1001, 1007, 1008, 1011}) {
    CWTaskManager m;
    ASSERT_EQ(m.AddTaskByType(id, 0), 1);
    CTaskWorkSpace* first = m.GetTask(id);
    EXPECT_EQ(global_of(id), static_cast<void*>(first)) << id;
    EXPECT_EQ(m.AddTaskByType(id, 0), 0);
    EXPECT_EQ(m.GetTask(id), first);
    EXPECT_EQ(global_of(id), static_cast<void*>(first)) << id;
  }
  // Plain AddTask keeps its rule: the new task is deleted, the old title runs on.
  CWTaskManager m;
  m.AddTaskByType(TASK_TITLE, 0);
  CTaskWorkSpace* title = m.GetTask(TASK_TITLE);
  EXPECT_EQ(m.AddTask(new CTitle, TASK_TITLE, 3, 3), 0);
  EXPECT_EQ(m.GetTask(TASK_TITLE), title);
}

TEST_F(WTaskManagerTest, UnknownIdsShowTheFactorysBox) {
  // The recorded boxes are shared state, and the count of four below needs an empty start.
  plat::ClearRecordedDialogs();
  // 9999 and 1 get a text with the number in it, while 6 and 1006 get a box with an empty text.
  // All four return 0 and add nothing.
  for (int id : {9999, 6, 1006, 1}) EXPECT_EQ(tm->AddTaskByType(id, 0), 0);
  auto boxes = plat::RecordedDialogs();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, cp932::Lit("不明なタスク9999"));
  EXPECT_EQ(boxes[1].text, "");
  EXPECT_EQ(boxes[2].text, "");
  EXPECT_EQ(boxes[3].text, cp932::Lit("不明なタスク1"));
  for (const auto& b : boxes) EXPECT_EQ(b.caption, "ERROR(STGTaskManager)");
  EXPECT_EQ(tm->TaskCount(), 0u);
}

TEST_F(WTaskManagerTest, TheDestructorEndsThePlaysWorldFirstThenDeletesInListOrder) {
  Add("a", 1, 0, 0);
  Add("stg", TASK_STG_SYSTEM, 0, 7);
  tm->AddTask(new fakes::Effects, TASK_EFFECT, 3, 3);
  tm->AddTask(new fakes::System, TASK_SYSTEM, 3, 7);
  Add("player", TASK_PLAYER, 1, 3);
  Add("event", TASK_EVENT, 0, 6);
  Add("b", 2, 0, 0);
  Log().clear();
  delete tm;
  // TearDown deletes tm again, which does nothing on a null pointer.
  tm = nullptr;
  // As at a scene clear: the object lists, then the play's world tasks by id, all before the
  // play; then the rest in list order. The effect manager's leaving step empties its list once
  // more as it goes.
  EXPECT_EQ(Log(), (Lines{"delete-effects", "event.dtor", "player.dtor", "delete-effects",
                          "effects.dtor", "a.dtor", "stg.dtor", "system.dtor", "b.dtor"}));
  EXPECT_EQ(g_pSystem, nullptr);
}

}  // namespace
