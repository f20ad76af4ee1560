#include "stg/world/dialogue_events.h"

#include "base/task_id.h"
#include "base/task_manager.h"
#include "stg/host/stg_play_state.h"
#include "stg/world/dialogue_event_kw.h"
#include "stg/world/dialogue_event_wscript.h"
#include "stg/world/enemy_events.h"

namespace {

bool StartFromEnemy(const EnemyEventRequest& request) {
  return AddEventTask(request.scriptPath, request.fileText, request.blockText, request.lineOffset);
}

// Either language's step: the running event is known by its class, whatever the kind asked.
bool StepOfRunningEvent(int32_t, double* step) { return GetRunningEventStep(step); }

// The enemies' Event and GetEventStep reach the events through these from the start of the
// program (the hooks' table is constant-initialised, so the order of start-up does not matter).
const bool kEnemyHooksRegistered = [] {
  EnemyEventHooks hooks;
  hooks.start = &StartFromEnemy;
  hooks.step = &StepOfRunningEvent;
  SetEnemyEventHooks(hooks);
  return true;
}();

}  // namespace

void SetRunningEventKind(int32_t kind) {
  if (g_pSTGSystem != nullptr) g_pSTGSystem->m_eventKind = kind;
}

void ClearRunningEventKind(const CTaskWorkSpace* event) {
  if (g_pSTGSystem == nullptr) return;
  const CTaskWorkSpace* running =
      g_pTaskManager != nullptr ? g_pTaskManager->GetTask(TASK_EVENT) : nullptr;
  if (running == nullptr || running == event) g_pSTGSystem->m_eventKind = 0;
}

bool GetRunningEventStep(double* step) {
  CTaskWorkSpace* task = g_pTaskManager != nullptr ? g_pTaskManager->GetTask(TASK_EVENT) : nullptr;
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
