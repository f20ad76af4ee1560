// The stage's clear: the start of the stage-clear screen (the stage script's and the events'
// alike) and the stage kind's built-ins that act on the stage script's clear and the stage
// result.
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_table.h"
#include "stg/host/builtin_values.h"
#include "stg/play/play_task_manager.h"
#include "stg/play/stage_script_kw.h"
#include "stg/play/stg_system.h"

namespace {

// The tasks a cleared stage stops, in this order (collisions, effects and events go on).
constexpr int32_t kStoppedByClear[] = {TASK_STAGE_BACKGROUND, TASK_PLAYER, TASK_ENEMY,
                                       TASK_SHOT,             TASK_ITEM,   TASK_STAGE_SCRIPT};

}  // namespace

void StartStageClear() {
  CGameTaskManager* tasks = g_pTaskManager;
  if (tasks == nullptr) return;
  for (int32_t id : kStoppedByClear) tasks->SetWorkEnable(id, 0);
  if (AddPlayScreen(TASK_STAGE_CLEAR)) return;
  if (g_pSTGSystem != nullptr) g_pSTGSystem->EndStage(1);
  if (g_pSystem != nullptr) g_pSystem->EndScene(1);
}

namespace {

using namespace builtin_values;

CSTGStageScriptKW* Host(kw::script_machine* m) {
  return CSTGScriptKWBase::HostFromMachine<CSTGStageScriptKW>(m);
}

// Clear and ClearStage: the stage script starts the stage-clear screen at the end of this
// frame's Work, and "MainLoop" is not called again.
value* Clear(value* r, kw::script_machine* m, int, value*) {
  Host(m)->m_clear = 1;
  return Void(r);
}

value* SetClearFrameEffectEnable(value* r, kw::script_machine* m, int, value* a) {
  Host(m)->m_clearFrameEffect = a[0].as_boolean() ? 1 : 0;
  return Void(r);
}

// True once a stage of the play ended cleared.
value* IsClear(value* r, kw::script_machine* m, int, value*) {
  const bool cleared = STGSystem() != nullptr && STGSystem()->m_stageResult == 1;
  *r = value(m->get_type_manager()->get_boolean_type(), cleared);
  return r;
}

const BuiltinBinding kRows[] = {
    {"Clear", 0, K("st"), &Clear},
    {"ClearStage", 0, K("st"), &Clear},
    {"SetClearFrameEffectEnable", 1, K("st"), &SetClearFrameEffectEnable},
    {"IsClear", 0, K("st"), &IsClear},
};

}  // namespace

extern const BuiltinBindingList kStageClearBuiltins = QV_BINDING_LIST(kRows);
