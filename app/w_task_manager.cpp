#include "app/w_task_manager.h"

#include <cstdio>

#include "app/system.h"
#include "base/task_id.h"
#include "directx/direct_graphics.h"
#include "frontend/replay_save.h"
#include "frontend/stg_continue.h"
#include "frontend/stg_pause.h"
#include "frontend/stg_stage_clear.h"
#include "frontend/title.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/play/stg_system.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/items.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kCaption = "ERROR(STGTaskManager)";
constexpr const char* kUnknownTask = "不明なタスク%d";
}  // namespace texts

template <typename T>
CTaskWorkSpace* Make() {
  return new T;
}

// Kept in the table's order.
constexpr TaskFactoryRow kFactory[] = {
    {TASK_SYSTEM, 3, 7, &Make<CSystem>},
    {TASK_REPLAY_SAVE, 3, 3, &Make<CBReplaySave>},
    {TASK_REPLAY_SAVE_SELECT, 3, 5, &Make<CReplaySaveSelect>},
    {TASK_TITLE, 3, 3, &Make<CTitle>},
    {TASK_STG_SYSTEM, 0, 7, &Make<CSTGSystem>},
    {TASK_ENEMY, 2, 2, &Make<CSTGTaskEnemy>},
    {TASK_SHOT, 3, 4, &Make<CSTGTaskShot>},
    {TASK_HIT, 5, 5, &Make<CSTGTaskHit>},
    {TASK_EFFECT, 3, 3, &Make<CSTGTaskEffect>},
    {TASK_ITEM, 4, 3, &Make<CSTGItemManager>},
    {TASK_CONTINUE, 3, 5, &Make<CSTGContinue>},
    {TASK_STAGE_CLEAR, 3, 6, &Make<CSTGStageClear>},
};

// The pause opens from the stage-play object, the stage clear from the stage and event
// scripts.
constexpr TaskFactoryRow kPlayScreens[] = {
    {TASK_PAUSE, 7, 7, &Make<CSTGPause>},
    {TASK_STAGE_CLEAR, 7, 6, &Make<CSTGStageClear>},
};

// The game-world tasks ClearTasks removes by id first, in this order.
constexpr int32_t kClearFirst[] = {TASK_PLAYER, TASK_STAGE_SCRIPT, TASK_STAGE_BACKGROUND,
                                   TASK_SPELL_BACKGROUND, TASK_ENEMY, TASK_EFFECT, TASK_HIT,
                                   TASK_ITEM, TASK_SHOT};

void EmptyObjectLists() {
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteAllEffects();
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->DeleteAllShots();
  if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->DeleteAllEnemies();
}

}  // namespace

std::span<const TaskFactoryRow> TaskFactoryTable() { return kFactory; }
std::span<const TaskFactoryRow> PlayScreenTable() { return kPlayScreens; }

CWTaskManager::CWTaskManager() { g_pTaskManager = this; }

CWTaskManager::~CWTaskManager() {
  EmptyObjectLists();
  // Here rather than in the plain manager's destructor, so that the tasks' destructors still
  // find a whole game task manager.
  DeleteAllTasks();
  if (g_pTaskManager == this) g_pTaskManager = nullptr;
}

void CWTaskManager::WorkTasks() {
  for (int p = 0; p < kWorkPriorities; ++p) {
    // The effect manager's pointer is read again after every call: any task may create or
    // delete it.
    Walk([p](CTaskWorkSpace* t) {
      if (t->m_workEnable > 0 && t->m_workPriority == p && t != g_pSTGTaskEffect) t->Work();
    });
    if (g_pSTGTaskEffect != nullptr && g_pSTGTaskEffect->m_workEnable > 0) {
      g_pSTGTaskEffect->WorkLayer(p);
    }
  }
  UnlinkNullEntries();
}

void CWTaskManager::Render() {
  for (int p = 0; p < kDrawPriorities; ++p) {
    Walk([p](CTaskWorkSpace* t) {
      if (t->m_drawEnable > 0 && t->m_drawPriority == p && t != g_pSTGTaskEffect) t->Render();
    });
    // Kept: only effect layer 8 gets the whole screen while a stage runs; tasks of draw
    // priority 8 stay in the viewport that was current.
    if (p == kDrawPriorities - 1 && g_pDirectGraphics != nullptr) {
      g_pDirectGraphics->SetViewport(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight);
    }
    if (g_pSTGTaskEffect != nullptr && g_pSTGTaskEffect->m_drawEnable > 0) {
      g_pSTGTaskEffect->RenderLayer(p);
    }
  }
}

void CWTaskManager::ClearTasks(int mode) {
  EmptyObjectLists();
  for (int32_t id : kClearFirst) DeleteTask(id);
  for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
    CTaskWorkSpace* t = *it;
    if (t == nullptr || t->m_taskId == TASK_SYSTEM) continue;
    if (mode == 1 &&
        (t->m_taskId == TASK_SELECT_SCRIPT_LIST || t->m_taskId == TASK_SELECT_SCRIPT_DETAIL)) {
      continue;
    }
    DeleteEntry(it);
  }
}

CTaskWorkSpace* CWTaskManager::MakeTask(int32_t id) {
  for (std::span<const TaskFactoryRow> table : {TaskFactoryTable(), PlayScreenTable()}) {
    for (const TaskFactoryRow& row : table) {
      if (row.id == id) return row.make != nullptr ? row.make() : nullptr;
    }
  }
  return nullptr;
}

int CWTaskManager::AddTaskByType(int32_t id, int32_t) {
  for (const TaskFactoryRow& row : kFactory) {
    if (row.id != id) continue;
    // Refused before anything is built: a duplicate of a task with a global pointer would
    // repoint that global in its constructor and undo its predecessor's work in its destructor.
    if (GetTask(id) != nullptr || row.make == nullptr) return 0;
    return AddTask(row.make(), id, row.work_priority, row.draw_priority);
  }
  std::string text;
  if (id != TASK_SELECT_SCRIPT_LIST && id != TASK_PLAYER) {
    char buf[64];
    std::snprintf(buf, sizeof buf, cp932::Lit(texts::kUnknownTask).c_str(), static_cast<int>(id));
    text = buf;
  }
  plat::ShowMessageBox(plat::GameWindowOwner(), text, cp932::Lit(texts::kCaption), plat::kMbOk);
  return 0;
}
