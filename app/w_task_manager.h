// The game task manager: the one task list of the engine. It follows the task rules of a play
// (the effect manager's layers interleaved with the task priorities, the scene clear) and
// builds the tasks of every layer by their fixed id.
#pragma once

#include <cstdint>
#include <span>

#include "stg/play/play_task_manager.h"

class CWTaskManager : public CPlayTaskManager {
 public:
  int AddTaskByType(int32_t id, int32_t unused) override;
  CTaskWorkSpace* MakeTask(int32_t id) override;
};

// The rows of the task factory.
std::span<const TaskFactoryRow> TaskFactoryTable();
// The screens the play adds with priorities of its own (MakeTask only; AddTaskByType does not
// know them), with the play's priorities (kPlayScreenRows).
std::span<const TaskFactoryRow> PlayScreenTable();
