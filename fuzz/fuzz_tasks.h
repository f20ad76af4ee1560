// The play's task manager as a fuzz target needs it: it holds the tasks a script adds (a clear
// screen, a dialogue scene, a motion blur) without scenes of its own.
#pragma once

#include <cstdint>

#include "base/task_manager.h"

class FuzzTasks : public CGameTaskManager {
 public:
  FuzzTasks() { g_pTaskManager = this; }
  void ClearTasks(int) override {}
  int AddTaskByType(int32_t, int32_t) override { return 0; }
  void Clear() { DeleteAllTasks(); }
};
