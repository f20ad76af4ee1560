// The task manager: the ordered task list and its passes. Deleting a task empties its list entry
// and runs the task's leaving step at once; its memory is freed at once outside the passes, else
// once the outermost pass has ended. Walks skip empty entries and the Work pass unlinks them at
// its end, so tasks may add and delete tasks, themselves included (and go on reading their own
// members), from inside any pass and from their leaving steps, and may delete the manager
// itself from inside its passes.
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

#include "base/owning_walk_list.h"
#include "base/task.h"

class CTaskManager : public CTaskWorkSpace {
 public:
  CTaskManager() = default;
  // Deletes every task in list order.
  ~CTaskManager() override;
  CTaskManager(const CTaskManager&) = delete;
  CTaskManager& operator=(const CTaskManager&) = delete;

  void Work() override;  // runs WorkTasks
  void Render() override;
  // Eight walks over the whole list, each calling AfterFrame of every work-enabled task.
  void AfterFrame() override;
  virtual void WorkTasks();

  // The manager owns the task from here on. A task under an id already present is deleted at
  // once (it was never listed: its destructor runs its leaving step) and 0 is returned; else 1.
  int AddTask(CTaskWorkSpace* task, int32_t id, int32_t work_priority, int32_t draw_priority);
  // The first task with the id in list order, or null.
  CTaskWorkSpace* GetTask(int32_t id) const;
  // Deletes every task with the id.
  void DeleteTask(int32_t id);
  // Counter +1 (on non-zero) or -1 of the first task with the id; 1, or -1 when none has it.
  int SetWorkEnable(int32_t id, int on);
  int SetDrawEnable(int32_t id, int on);
  int SetTaskValue(int32_t id, int32_t value);

  // Number of live tasks (null entries not counted).
  size_t TaskCount() const;

  // Notes every task listed while it is open, for a removal of a group of tasks that must also
  // take what their leaving steps list meanwhile (an event that a leaving script starts): a
  // task of an id that was listed before, and even one at the address of a task that went
  // meanwhile, is told apart. Watches nest, each noting what is listed while it is open; they
  // live on the stack of the removal. A manager deleted under an open watch leaves it empty.
  class ListingWatch {
   public:
    explicit ListingWatch(CTaskManager& tasks);
    ~ListingWatch();
    ListingWatch(const ListingWatch&) = delete;
    ListingWatch& operator=(const ListingWatch&) = delete;

    // Deletes, in the order they were listed, the tasks noted so far that are still listed;
    // what their leaving steps list is noted for the next call. True when one was deleted.
    bool DeleteListed();
    // A task noted is still listed.
    bool AnyListed() const;

   private:
    CTaskManager* m_tasks;
    ListingWatch* m_outer;
    std::vector<CTaskWorkSpace*> m_listed;
    friend class CTaskManager;
  };

  // The walks go no higher than these priorities.
  static constexpr int kWorkPriorities = 8;
  static constexpr int kPlainDrawPriorities = 8;
  // How often AfterFrame runs per frame; kept: the stage-play object's pause and retry
  // thresholds count these calls.
  static constexpr int kAfterFrameWalks = 8;

 protected:
  // Calls fn(task) for every live entry; entries added meanwhile are reached too. False when the
  // manager was deleted under the walk: the caller returns at once.
  template <typename Fn>
  bool Walk(Fn fn) {
    return m_tasks.Walk(fn);
  }
  // Empties the entry, runs the task's leaving step and frees the task once no walk runs (and
  // no other leaving step is under way). Every deletion goes through here.
  void DeleteEntry(size_t slot);
  // Drops the empty entries (not while a walk runs).
  void UnlinkNullEntries();
  // Deletes every task in list order (the destructor's work; a derived manager calls it from
  // its own destructor so that the tasks' leaving steps still see the whole manager).
  void DeleteAllTasks();

  OwningWalkList<CTaskWorkSpace> m_tasks;

 private:
  // Leaving steps under way (one may delete further tasks).
  int m_leaving = 0;
  // The innermost open watch.
  ListingWatch* m_watch = nullptr;
};

// The game's task manager as the layers below the application see it: the plain operations
// plus the scene clear and the task factory, which only the application can build because they
// make tasks of every layer.
class CGameTaskManager : public CTaskManager {
 public:
  // Deletes every task but the system task (mode 1 keeps the script lists, tasks 6 and 7).
  virtual void ClearTasks(int mode) = 0;
  // Creates the task of a fixed id with its fixed priorities; AddTask's result.
  virtual int AddTaskByType(int32_t id, int32_t unused) = 0;
  // A new task of the class a fixed id names, not yet added: for the callers that add it with
  // priorities of their own (the play's pause and stage-clear screens). Null when the factory
  // has no class for the id (always, in a manager without a factory).
  virtual CTaskWorkSpace* MakeTask(int32_t id) { return nullptr; }

 protected:
  // ClearTasks' sweep, in list order: every task but the system task, and with mode 1 but the
  // script lists.
  void DeleteSceneTasks(int mode);
};

// The game task manager while it exists.
extern CGameTaskManager* g_pTaskManager;
