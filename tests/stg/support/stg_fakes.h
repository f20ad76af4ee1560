// Small stand-ins the game folders' tests share: a game task manager of the plain kind, set as
// the process's one while it lives.
#pragma once

#include "base/task_manager.h"

namespace stg_fakes {

class TaskManager : public CGameTaskManager {
 public:
  TaskManager() { g_pTaskManager = this; }
  ~TaskManager() override {
    DeleteAllTasks();
    if (g_pTaskManager == this) g_pTaskManager = nullptr;
  }
  void ClearTasks(int) override {}
  int AddTaskByType(int32_t, int32_t) override { return 0; }
};

}  // namespace stg_fakes
