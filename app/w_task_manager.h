// The game task manager: the one task list of the engine. It interleaves the effect manager's
// layers with the task priorities, clears the scene and builds tasks by their fixed id.
#pragma once

#include <cstdint>
#include <span>

#include "base/task_manager.h"

class CWTaskManager : public CGameTaskManager {
 public:
  // Becomes the game task manager (g_pTaskManager) until it is deleted.
  CWTaskManager();
  // Empties the effect, shot and enemy lists first, then deletes every task in list order.
  ~CWTaskManager() override;

  void WorkTasks() override;
  void Render() override;
  void ClearTasks(int mode) override;
  int AddTaskByType(int32_t id, int32_t unused) override;
  CTaskWorkSpace* MakeTask(int32_t id) override;

  // Draw priorities of the game's Render pass: one more than the plain manager's, for the
  // stage script's overlay.
  static constexpr int kDrawPriorities = 9;
};

// A row of the task factory: the id, the priorities it is added with, and its maker (null for
// tasks whose classes come with later screens).
struct TaskFactoryRow {
  int32_t id;
  int32_t work_priority;
  int32_t draw_priority;
  CTaskWorkSpace* (*make)();
};
std::span<const TaskFactoryRow> TaskFactoryTable();
// The screens the play adds with priorities of its own (MakeTask only; AddTaskByType does not
// know them). Their priorities here are the ones they are added with.
std::span<const TaskFactoryRow> PlayScreenTable();
