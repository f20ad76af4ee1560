#include "base/task_manager.h"

#include "base/task_id.h"
#include "base/task_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

// A task that logs its passes, its leaving step and its destructor, and runs an optional action
// inside each pass and its leaving step.
class Probe : public CTaskWorkSpace {
 public:
  explicit Probe(std::string name) : name_(std::move(name)) {}
  ~Probe() override {
    Leave();
    g_log.push_back(name_ + ".dtor");
  }
  void Work() override {
    g_log.push_back(name_ + ".work");
    if (on_work) on_work();
  }
  void Render() override {
    g_log.push_back(name_ + ".render");
    if (on_render) on_render();
  }
  void AfterFrame() override {
    g_log.push_back(name_ + ".after");
    if (on_after) on_after();
  }

  const std::string& name() const { return name_; }

  std::function<void()> on_work, on_render, on_after, on_leave;

 protected:
  void LeavePlay() override {
    g_log.push_back(name_ + ".leave");
    if (on_leave) on_leave();
  }

 private:
  std::string name_;
};

class TaskManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  Probe* Add(const std::string& name, int id, int work, int draw) {
    auto* p = new Probe(name);
    EXPECT_EQ(tm.AddTask(p, id, work, draw), 1);
    return p;
  }
  CTaskManager tm;
};

TEST_F(TaskManagerTest, AddWritesIdPrioritiesAndCountersAndADuplicateDeletesTheNewTask) {
  Probe* first = Add("first", 4, 3, 5);
  EXPECT_EQ(first->m_taskId, 4);
  EXPECT_EQ(first->m_workPriority, 3);
  EXPECT_EQ(first->m_drawPriority, 5);
  EXPECT_EQ(first->m_workEnable, 1);
  EXPECT_EQ(first->m_drawEnable, 1);
  EXPECT_EQ(tm.AddTask(new Probe("second"), 4, 3, 3), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"second.leave", "second.dtor"}));
  EXPECT_EQ(tm.GetTask(4), first);
  EXPECT_EQ(tm.GetTask(5), nullptr);
}

TEST_F(TaskManagerTest, WorkRunsByPriorityThenListOrderAndRenderLikewise) {
  Add("a", 1, 2, 0);
  Add("b", 2, 0, 7);
  Add("c", 3, 2, 0);
  Add("d", 4, 7, 3);
  tm.Work();
  tm.Render();
  EXPECT_EQ(g_log, (std::vector<std::string>{"b.work", "a.work", "c.work", "d.work", "a.render",
                                             "c.render", "d.render", "b.render"}));
}

TEST_F(TaskManagerTest, EnableCountersAreCountsNotFlags) {
  Probe* p = Add("p", 9, 0, 0);
  EXPECT_EQ(tm.SetWorkEnable(9, 0), 1);
  EXPECT_EQ(p->m_workEnable, 0);
  tm.SetWorkEnable(9, 0);
  EXPECT_EQ(p->m_workEnable, -1);
  tm.SetWorkEnable(9, 1);
  EXPECT_EQ(p->m_workEnable, 0);
  tm.Work();
  tm.AfterFrame();
  tm.Render();  // the draw counter still lets it draw
  EXPECT_EQ(g_log, (std::vector<std::string>{"p.render"}));
  tm.SetWorkEnable(9, 7);  // any non-zero is "on"
  tm.Work();
  EXPECT_EQ(g_log.back(), "p.work");
  EXPECT_EQ(tm.SetWorkEnable(10, 1), -1);
  EXPECT_EQ(tm.SetDrawEnable(10, 1), -1);
  EXPECT_EQ(tm.SetTaskValue(10, 1), -1);
  EXPECT_EQ(tm.SetTaskValue(9, 2), 1);
  EXPECT_EQ(p->m_taskValue, 2);
  tm.SetDrawEnable(9, 0);
  g_log.clear();
  tm.Render();
  EXPECT_TRUE(g_log.empty());
}

TEST_F(TaskManagerTest, AfterFrameIsEightWalksInListOrderForWorkEnabledTasks) {
  Add("a", 1, 7, 0);
  Add("b", 2, 0, 0);
  Add("off", 3, 0, 0);
  tm.SetWorkEnable(3, 0);
  tm.AfterFrame();
  std::vector<std::string> expected;
  for (int i = 0; i < 8; ++i) {
    expected.push_back("a.after");
    expected.push_back("b.after");
  }
  EXPECT_EQ(g_log, expected);
}

// Tasks that add and delete tasks while a walk runs, each row one situation.
TEST_F(TaskManagerTest, TasksChangeTheListDuringWalks) {
  struct Row {
    const char* what;
    std::function<void(CTaskManager&)> build;
    std::vector<std::string> expected;
    size_t tasks_after;
  };
  std::vector<Row> rows = {
      {"deletes itself in its Work; the walk goes on",
       [](CTaskManager& m) {
         auto* a = new Probe("a");
         a->on_work = [&m] { m.DeleteTask(1); };
         m.AddTask(a, 1, 0, 0);
         m.AddTask(new Probe("b"), 2, 0, 0);
       },
       {"a.work", "a.leave", "b.work", "a.dtor"}, 1},
      {"adds a task of a later priority: worked in the same pass",
       [](CTaskManager& m) {
         auto* a = new Probe("a");
         a->on_work = [&m] {
           if (m.GetTask(2) == nullptr) m.AddTask(new Probe("late"), 2, 5, 0);
         };
         m.AddTask(a, 1, 3, 0);
       },
       {"a.work", "late.work"}, 2},
      {"adds a task of a passed priority: not worked in this pass",
       [](CTaskManager& m) {
         auto* a = new Probe("a");
         a->on_work = [&m] {
           if (m.GetTask(2) == nullptr) m.AddTask(new Probe("early"), 2, 1, 0);
         };
         m.AddTask(a, 1, 3, 0);
       },
       {"a.work"}, 2},
      {"deletes a later task of its own priority: that one is not worked",
       [](CTaskManager& m) {
         auto* a = new Probe("a");
         a->on_work = [&m] { m.DeleteTask(2); };
         m.AddTask(a, 1, 0, 0);
         m.AddTask(new Probe("b"), 2, 0, 0);
       },
       {"a.work", "b.leave", "b.dtor"}, 1},
      {"a leaving step deletes another task and adds one",
       [](CTaskManager& m) {
         auto* a = new Probe("a");
         auto* b = new Probe("b");
         b->on_leave = [&m] {
           m.DeleteTask(3);
           m.AddTask(new Probe("heir"), 4, 0, 0);
         };
         a->on_work = [&m] { m.DeleteTask(2); };
         m.AddTask(a, 1, 0, 0);
         m.AddTask(b, 2, 0, 0);
         m.AddTask(new Probe("c"), 3, 0, 0);
       },
       {"a.work", "b.leave", "c.leave", "heir.work", "b.dtor", "c.dtor"}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    g_log.clear();
    {
      CTaskManager m;
      row.build(m);
      m.Work();
      EXPECT_EQ(g_log, row.expected);
      EXPECT_EQ(m.TaskCount(), row.tasks_after);
      g_log.clear();
      m.Work();  // null entries are gone: nothing deleted runs again
      for (const std::string& line : g_log) {
        EXPECT_EQ(line.find(".leave"), std::string::npos);
        EXPECT_EQ(line.find(".dtor"), std::string::npos);
      }
    }
  }
}

// A task may delete the manager from inside any of its passes: the tasks leave at once in list
// order (the running one too, and one that a leaving step adds), the pass stops without touching
// the manager again, and each task is freed once, after the pass has returned.
TEST_F(TaskManagerTest, TheManagerDeletedFromInsideEachOfItsPasses) {
  struct Row {
    const char* pass;
    std::function<void(Probe*, CTaskManager*)> arm;
    void (CTaskManager::*run)();
  };
  const Row rows[] = {
      {"work", [](Probe* p, CTaskManager* m) { p->on_work = [m] { delete m; }; },
       &CTaskManager::Work},
      {"render", [](Probe* p, CTaskManager* m) { p->on_render = [m] { delete m; }; },
       &CTaskManager::Render},
      {"after", [](Probe* p, CTaskManager* m) { p->on_after = [m] { delete m; }; },
       &CTaskManager::AfterFrame},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pass);
    g_log.clear();
    auto* m = new CTaskManager;
    m->AddTask(new Probe("a"), 1, 0, 0);
    auto* killer = new Probe("killer");
    row.arm(killer, m);
    m->AddTask(killer, 2, 0, 0);
    auto* b = new Probe("b");
    b->on_leave = [m] { m->AddTask(new Probe("heir"), 4, 0, 0); };
    m->AddTask(b, 3, 0, 0);
    (m->*row.run)();
    const std::string p = std::string(".") + row.pass;
    EXPECT_EQ(g_log, (std::vector<std::string>{"a" + p, "killer" + p, "a.leave", "killer.leave",
                                               "b.leave", "heir.leave", "a.dtor", "killer.dtor",
                                               "b.dtor", "heir.dtor"}));
  }
}

TEST_F(TaskManagerTest, ATaskAddedDuringTheRenderWalkIsDrawnInTheSameFrame) {
  Probe* a = Add("a", 1, 0, 3);
  a->on_render = [this] {
    if (tm.GetTask(2) == nullptr) tm.AddTask(new Probe("b"), 2, 0, 5);
  };
  tm.Render();
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.render", "b.render"}));
}

// Outside the passes a deleted task is freed at once, right after its leaving step.
TEST_F(TaskManagerTest, TheDestructorDeletesInListOrderAndALeavingTaskNeverFindsItself) {
  auto* m = new CTaskManager;
  for (int id = 1; id <= 3; ++id) {
    auto* p = new Probe("t" + std::to_string(id));
    p->on_leave = [m, id] { g_log.push_back(m->GetTask(id) == nullptr ? "gone" : "found"); };
    m->AddTask(p, id, 0, 0);
  }
  delete m;
  EXPECT_EQ(g_log, (std::vector<std::string>{"t1.leave", "gone", "t1.dtor", "t2.leave", "gone",
                                             "t2.dtor", "t3.leave", "gone", "t3.dtor"}));
}

// A task that deletes itself in its Work goes on reading its own members: it has left (once, and
// no lookup finds it) but is freed only after the walk. ASan watches the reads.
TEST_F(TaskManagerTest, ATaskThatDeletesItselfInItsWorkMayStillReadItsMembers) {
  Probe* self = Add("self", 1, 0, 0);
  std::vector<std::string> seen;
  self->on_work = [&, self] {
    tm.DeleteTask(1);
    seen.push_back(self->name() + (self->HasLeft() ? " left" : " here"));
    seen.push_back(tm.GetTask(1) == nullptr ? "unlisted" : "listed");
    seen.push_back(std::to_string(tm.TaskCount()));
  };
  tm.Work();
  EXPECT_EQ(seen, (std::vector<std::string>{"self left", "unlisted", "0"}));
  EXPECT_EQ(g_log, (std::vector<std::string>{"self.work", "self.leave", "self.dtor"}));
}

// A game manager with no scenes and no factory, as g_pTaskManager.
class GameTasks : public CGameTaskManager {
 public:
  GameTasks() { g_pTaskManager = this; }
  ~GameTasks() override {
    DeleteAllTasks();
    if (g_pTaskManager == this) g_pTaskManager = nullptr;
  }
  void ClearTasks(int mode) override { DeleteSceneTasks(mode); }
  int AddTaskByType(int32_t, int32_t) override { return 0; }
};

// A leaving step that deletes another task (whose own step deletes the first back) and adds a
// task, at each end a task meets: deleted by a task's Work, swept by the scene clear outside and
// inside a walk, and deleted with the manager. Every step runs once, every task is freed once,
// and the added task is reached: worked in the same walk, or swept with the rest.
TEST_F(TaskManagerTest, LeavingStepsThatDeleteAndAddTasksRunOnceAtEveryEnd) {
  struct Row {
    const char* end;
    std::function<void(GameTasks*&)> run;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"deleted by a task's Work",
       [](GameTasks*& m) {
         m->Work();
         delete m;
       },
       {"killer.work", "leaver.leave", "other.leave", "heir.work", "leaver.dtor", "other.dtor",
        "killer.leave", "killer.dtor", "heir.leave", "heir.dtor"}},
      {"the scene clear outside the passes",
       [](GameTasks*& m) {
         m->ClearTasks(0);
         g_log.push_back("cleared " + std::to_string(m->TaskCount()));
         delete m;
       },
       {"leaver.leave", "other.leave", "leaver.dtor", "other.dtor", "heir.leave", "heir.dtor",
        "cleared 1", "killer.leave", "killer.dtor"}},
      {"the scene clear inside the Work walk",
       [](GameTasks*& m) {
         GameTasks* tasks = m;
         dynamic_cast<Probe*>(m->GetTask(TASK_SYSTEM))->on_work = [tasks] {
           tasks->ClearTasks(0);
         };
         m->Work();
         g_log.push_back("cleared " + std::to_string(m->TaskCount()));
         delete m;
       },
       {"killer.work", "leaver.leave", "other.leave", "heir.leave", "leaver.dtor", "other.dtor",
        "heir.dtor", "cleared 1", "killer.leave", "killer.dtor"}},
      {"the manager's destructor",
       [](GameTasks*& m) { delete m; },
       {"killer.leave", "killer.dtor", "leaver.leave", "other.leave", "leaver.dtor",
        "other.dtor", "heir.leave", "heir.dtor"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.end);
    g_log.clear();
    auto* m = new GameTasks;
    auto* killer = new Probe("killer");
    killer->on_work = [m] { m->DeleteTask(2); };
    m->AddTask(killer, TASK_SYSTEM, 0, 0);
    auto* leaver = new Probe("leaver");
    leaver->on_leave = [m] {
      m->DeleteTask(3);
      m->AddTask(new Probe("heir"), 4, 0, 0);
    };
    m->AddTask(leaver, 2, 0, 0);
    auto* other = new Probe("other");
    other->on_leave = [m] { m->DeleteTask(2); };
    m->AddTask(other, 3, 0, 0);
    row.run(m);
    EXPECT_EQ(g_log, row.expected);
    for (const char* name : {"killer", "leaver", "other", "heir"}) {
      for (const char* what : {".leave", ".dtor"}) {
        EXPECT_EQ(std::count(g_log.begin(), g_log.end(), std::string(name) + what), 1)
            << name << what;
      }
    }
    EXPECT_EQ(g_pTaskManager, nullptr);
  }
}

// A task of the same size as a probe that is no probe: a lookup must never take one for the
// other, even when it comes back at the address of a deleted probe.
class NotAProbe : public CTaskWorkSpace {
  std::function<void()> a_, b_, c_;
  std::string d_;
};

// The kept answer is always what GetTask and a dynamic_cast give at that moment: across adds,
// deletes and replacements, inside a walk, in the leaving task's step and across managers.
TEST_F(TaskManagerTest, TheTypedLookupAlwaysAnswersAsTheListStands) {
  constexpr int32_t kId = 7;
  auto expect_fresh = [](const char* step) {
    SCOPED_TRACE(step);
    Probe* fresh = g_pTaskManager != nullptr
                       ? dynamic_cast<Probe*>(g_pTaskManager->GetTask(kId))
                       : nullptr;
    EXPECT_EQ((FindTaskAs<Probe, kId>()), fresh);
    EXPECT_EQ((FindTaskAs<Probe, kId>()), fresh);
  };
  expect_fresh("no manager");
  auto* tasks = new GameTasks;
  expect_fresh("nothing listed");
  tasks->AddTask(new NotAProbe, kId, 0, 0);
  expect_fresh("a task of another class");
  tasks->DeleteTask(kId);
  expect_fresh("deleted");
  auto* first = new Probe("first");
  tasks->AddTask(first, kId, 0, 0);
  ASSERT_EQ((FindTaskAs<Probe, kId>()), first);
  tasks->DeleteTask(kId);
  tasks->AddTask(new NotAProbe, kId, 0, 0);
  expect_fresh("replaced by another class, perhaps at the same address");
  tasks->DeleteTask(kId);
  tasks->AddTask(new Probe("second"), kId, 0, 0);
  expect_fresh("replaced by a probe");

  // Mid-walk: a task before it deletes the probe and lists a new one; the dying probe asks too.
  auto* swapper = new Probe("swapper");
  tasks->AddTask(swapper, 1, 0, 0);
  std::vector<Probe*> seen;
  dynamic_cast<Probe*>(tasks->GetTask(kId))->on_leave = [&] {
    seen.push_back(FindTaskAs<Probe, kId>());
  };
  swapper->on_work = [&] {
    seen.push_back(FindTaskAs<Probe, kId>());
    tasks->DeleteTask(kId);
    seen.push_back(FindTaskAs<Probe, kId>());
    tasks->AddTask(new Probe("third"), kId, 0, 0);
    seen.push_back(FindTaskAs<Probe, kId>());
  };
  tasks->Work();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[1], nullptr);  // in the leaving step
  EXPECT_EQ(seen[2], nullptr);
  EXPECT_EQ(seen[3], tasks->GetTask(kId));
  swapper->on_work = nullptr;
  expect_fresh("after the walk");

  // A new manager, perhaps at the old one's address, is never answered for by the old.
  delete tasks;
  expect_fresh("manager gone");
  tasks = new GameTasks;
  expect_fresh("a new manager, nothing listed");
  tasks->AddTask(new Probe("fourth"), kId, 0, 0);
  expect_fresh("a new manager's probe");
  delete tasks;
}

}  // namespace

namespace {

// A watch tells the tasks listed while it was open from those listed before: under an id the
// list held before, in a task that took the place (and, the manager's memory reused, perhaps
// the address) of one that went meanwhile, and round after round of leaving steps that list
// more. What was listed before it opened is never taken, nor what is listed once it closed.
TEST_F(TaskManagerTest, AListingWatchDeletesWhatWasListedWhileItWasOpen) {
  Add("before", 1, 0, 0);
  Add("replaced", 2, 0, 0);
  Probe* maker = Add("maker", 3, 0, 0);
  maker->on_leave = [this] {
    auto* next = new Probe("made by maker");
    next->on_leave = [this] { tm.AddTask(new Probe("made in turn"), 5, 0, 0); };
    tm.AddTask(next, 4, 0, 0);
  };
  {
    CTaskManager::ListingWatch outer(tm);
    tm.DeleteTask(2);  // its memory waits for no walk: freed at once
    Add("in place", 2, 0, 0);
    {
      CTaskManager::ListingWatch inner(tm);
      EXPECT_FALSE(inner.AnyListed());
      tm.DeleteTask(3);
      EXPECT_TRUE(inner.AnyListed());
      EXPECT_TRUE(inner.DeleteListed());
      // The task it listed, left for the next round.
      EXPECT_TRUE(inner.AnyListed());
      EXPECT_TRUE(inner.DeleteListed());
      EXPECT_FALSE(inner.AnyListed());
      EXPECT_FALSE(inner.DeleteListed());
    }
    EXPECT_TRUE(outer.AnyListed());
    EXPECT_TRUE(outer.DeleteListed());
    EXPECT_FALSE(outer.AnyListed());
  }
  Add("after", 6, 0, 0);
  std::vector<std::string> leaves;
  for (const std::string& line : g_log) {
    if (line.ends_with(".leave")) leaves.push_back(line);
  }
  EXPECT_EQ(leaves, (std::vector<std::string>{"replaced.leave", "maker.leave",
                                              "made by maker.leave", "made in turn.leave",
                                              "in place.leave"}));
  ASSERT_NE(tm.GetTask(1), nullptr);
  EXPECT_EQ(dynamic_cast<Probe*>(tm.GetTask(1))->name(), "before");
  EXPECT_NE(tm.GetTask(6), nullptr);
  EXPECT_EQ(tm.TaskCount(), 2u);
}

// A probe whose storage is one slot, handed out again as soon as it is freed: the next one made
// after a delete stands at the address of the one that went, whatever the allocator (a
// sanitizer's quarantine never reuses memory so soon).
class SlotProbe : public Probe {
 public:
  using Probe::Probe;
  static void* operator new(size_t size) {
    if (size > sizeof(slot_) || taken_) throw std::bad_alloc();
    taken_ = true;
    return slot_;
  }
  static void operator delete(void* p) {
    if (p == slot_) taken_ = false;
  }

 private:
  alignas(std::max_align_t) static inline unsigned char slot_[sizeof(Probe)];
  static inline bool taken_ = false;
};

// A task listed while a watch is open, its memory freed and a new task listed in its place at
// the same address, is taken once; a task listed before the watch keeps its place.
TEST_F(TaskManagerTest, AListingWatchTakesATaskBornAtTheAddressOfOneThatWent) {
  Add("kept", 1, 0, 0);
  CTaskManager::ListingWatch watch(tm);
  auto* first = new SlotProbe("first");
  ASSERT_EQ(tm.AddTask(first, 2, 0, 0), 1);
  tm.DeleteTask(2);  // freed at once outside the passes
  auto* second = new SlotProbe("second");
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first)) << "the address was not reused";
  ASSERT_EQ(tm.AddTask(second, 2, 0, 0), 1);
  // Noted twice at one address; the task there now is taken once, and only it.
  EXPECT_TRUE(watch.AnyListed());
  EXPECT_TRUE(watch.DeleteListed());
  EXPECT_FALSE(watch.AnyListed());
  EXPECT_EQ(tm.GetTask(2), nullptr);
  ASSERT_NE(tm.GetTask(1), nullptr);
  EXPECT_EQ(dynamic_cast<Probe*>(tm.GetTask(1))->name(), "kept");
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "second.leave"), 1);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "second.dtor"), 1);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "kept.leave"), 0);
}

// The manager deleted under an open watch (a task's leaving step may end the application's
// manager) leaves the watch empty and harmless.
TEST_F(TaskManagerTest, AWatchOutlivingItsManagerTakesNothing) {
  auto* m = new CTaskManager;
  CTaskManager::ListingWatch watch(*m);
  m->AddTask(new Probe("listed"), 1, 0, 0);
  delete m;
  EXPECT_FALSE(watch.AnyListed());
  EXPECT_FALSE(watch.DeleteListed());
}

}  // namespace
