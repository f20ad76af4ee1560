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

  // The leaving step runs once: the moment the object leaves its manager's list, or from the
  // destructor of an object that never had one. What an object does when it goes that others can
  // see (globals that name it, tasks or objects it takes along, a script's "Finalize", textures,
  // sounds, holds, listener registrations) belongs in LeavePlay, and each class that overrides
  // LeavePlay calls Leave() from its own destructor. The memory is the manager's to free, after
  // the walk that saw the object leave, so an object that made itself leave may still read its
  // members.
  void Leave() {
    if (m_hasLeft) return;
    m_hasLeft = true;
    LeavePlay();
  }
  bool HasLeft() const { return m_hasLeft; }
  // For an object freed without ever having been part of the play's work: no leaving step will
  // run.
  void MarkLeft() { m_hasLeft = true; }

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

 protected:
  virtual void LeavePlay() {}

 private:
  bool m_hasLeft = false;
};
