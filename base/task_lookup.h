// A typed lookup of one task by its id for callers that ask once per object per frame (every
// enemy bullet asks for the player): the answer of GetTask and a dynamic_cast, kept until a task
// list changes. It stays exact because a listed task keeps its id (only AddTask sets it, before
// the task is listed) and its class (an entry is emptied before its task is deleted, and a task
// is listed only once it is made).
#pragma once

#include <cstdint>

#include "base/task_manager.h"

// Moves on whenever any task manager lists a task, empties an entry or is destroyed (so that a
// later manager at the same address is never taken for it). The game's tasks live on one thread.
extern uint64_t g_taskListVersion;

template <typename T, int32_t kId>
T* FindTaskAs() {
  struct Memo {
    const CTaskManager* tasks = nullptr;
    uint64_t version = 0;
    T* found = nullptr;
  };
  static Memo memo;
  CTaskManager* tasks = g_pTaskManager;
  if (tasks == nullptr) return nullptr;
  if (tasks != memo.tasks || g_taskListVersion != memo.version) {
    memo.found = dynamic_cast<T*>(tasks->GetTask(kId));
    memo.tasks = tasks;
    memo.version = g_taskListVersion;
  }
  return memo.found;
}
