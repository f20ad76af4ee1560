// The task: the base of every per-frame object (top-level tasks in the game task manager, and
// game objects in the lists of their manager tasks).
#pragma once

#include <cstdint>

class CTaskWorkSpace {
 public:
  virtual ~CTaskWorkSpace() = default;
  virtual void Work() {}
  virtual void Render() {}
  // A third pass after the frame's wait.
  virtual void AfterFrame() {}
  virtual void Suspend() {}
  virtual void Resume() {}

  // The manager writes these when the task is added and changes them by id. The counters are
  // counts, not flags: above 0 the pass runs, and two offs need two ons.
  int32_t m_workEnable = 0;
  int32_t m_drawEnable = 0;
  int32_t m_workPriority = 0;
  int32_t m_drawPriority = 0;
  // The TaskId it was added under; game objects keep their object id here.
  int32_t m_taskId = 0;
  // Meaning belongs to the task (SetTaskValue).
  int32_t m_taskValue = 0;
};
