/*
 * Keeps the play's record of the running event's language, and reads the step straight from the
 * event task by trying both classes.
 */
#include "stg/world/dialogue_events.h"

#include "base/task_id.h"
#include "base/task_manager.h"
#include "stg/host/stg_play_state.h"
#include "stg/world/dialogue_event_kw.h"
#include "stg/world/dialogue_event_w.h"

void SetRunningEventKind(int32_t kind) {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->m_eventKind = kind;
}

void ClearRunningEventKind(const CTaskWorkSpace* event) {
  if (g_pSTGSystem == nullptr) return;
  const CTaskWorkSpace* running =
      g_pTaskManager != nullptr ? g_pTaskManager->GetTask(TASK_EVENT) : nullptr;
  // An empty slot also clears the record; only a different event in the slot keeps it.
  if (running == nullptr || running == event) g_pSTGSystem->m_eventKind = 0;
}

bool GetRunningEventStep(double* step) {
  CTaskWorkSpace* task = g_pTaskManager != nullptr ? g_pTaskManager->GetTask(TASK_EVENT) : nullptr;
  // A null task casts to null, so without an event *step stays untouched.
  if (auto* kw = dynamic_cast<CSTGEventScriptKW*>(task)) {
    *step = kw->m_step;
    return true;
  }
  if (auto* w = dynamic_cast<CSTGEventScript*>(task)) {
    *step = w->m_step;
    return true;
  }
  return false;
}
