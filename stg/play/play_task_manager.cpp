#include "stg/play/play_task_manager.h"

#include <algorithm>

#include "directx/direct_graphics.h"
#include "stg/host/stg_play_state.h"

namespace {

// The game-world tasks a play's end removes by id, in this order, before the rest of the list.
// The stage-play object stands early in the list: taken first, these leave while it still
// lives, so each script among them runs its "Finalize" on the play's types and data. The event
// goes before the tasks that may have made it; one that they start as they leave goes in the
// sweep that follows them (DeletePlayWorldTasks).
constexpr int32_t kClearFirst[] = {TASK_EVENT, TASK_PLAYER, TASK_STAGE_SCRIPT,
                                   TASK_STAGE_BACKGROUND, TASK_SPELL_BACKGROUND, TASK_ENEMY,
                                   TASK_EFFECT, TASK_HIT, TASK_ITEM, TASK_SHOT};

}  // namespace

CPlayTaskManager::CPlayTaskManager() { g_pTaskManager = this; }

CPlayTaskManager::~CPlayTaskManager() {
  EndPlayWorld();
  // Here rather than in the plain manager's destructor, so that the tasks' destructors still
  // find a whole game task manager.
  DeleteAllTasks();
  if (g_pTaskManager == this) g_pTaskManager = nullptr;
}

void EmptyPlayObjectLists() {
  if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteAllEffects();
  if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->DeleteAllShots();
  if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->DeleteAllEnemies();
}

void CPlayTaskManager::EndPlayWorld() {
  ListingWatch watch(*this);
  EmptyPlayObjectLists();
  DeletePlayWorldTasks(*this, kClearFirst, watch);
}

void DeletePlayWorldTasks(CTaskManager& tasks, std::span<const int32_t> ids,
                          CTaskManager::ListingWatch& watch) {
  auto any_left = [&] {
    return watch.AnyListed() || std::any_of(ids.begin(), ids.end(), [&](int32_t id) {
             return tasks.GetTask(id) != nullptr;
           });
  };
  for (int round = 0; round < kPlayEndRounds && any_left(); ++round) {
    for (int32_t id : ids) tasks.DeleteTask(id);
    watch.DeleteListed();
  }
}

void CPlayTaskManager::WorkTasks() {
  for (int p = 0; p < kWorkPriorities; ++p) {
    // The effect manager's pointer is read again after every call: any task may create or
    // delete it.
    const bool whole = Walk([p](CTaskWorkSpace* t) {
      if (t->m_workEnable > 0 && t->m_workPriority == p && t != g_pSTGTaskEffect) {
        t->Work();
        EndAskedPlay();
      }
    });
    if (!whole) return;
    if (g_pSTGTaskEffect != nullptr && g_pSTGTaskEffect->m_workEnable > 0) {
      g_pSTGTaskEffect->WorkLayer(p);
      EndAskedPlay();
    }
  }
  UnlinkNullEntries();
}

void CPlayTaskManager::Render() {
  for (int p = 0; p < kDrawPriorities; ++p) {
    const bool whole = Walk([p](CTaskWorkSpace* t) {
      if (t->m_drawEnable > 0 && t->m_drawPriority == p && t != g_pSTGTaskEffect) {
        t->Render();
        EndAskedPlay();
      }
    });
    if (!whole) return;
    // Kept: only effect layer 8 gets the whole screen while a stage runs; tasks of draw
    // priority 8 stay in the viewport that was current.
    if (p == kDrawPriorities - 1 && g_pDirectGraphics != nullptr) {
      g_pDirectGraphics->SetViewport(0, 0, gfx::kBackBufferWidth, gfx::kBackBufferHeight);
    }
    if (g_pSTGTaskEffect != nullptr && g_pSTGTaskEffect->m_drawEnable > 0) {
      g_pSTGTaskEffect->RenderLayer(p);
      EndAskedPlay();
    }
  }
}

void CPlayTaskManager::ClearTasks(int mode) {
  EndPlayWorld();
  DeleteSceneTasks(mode);
}

int CPlayTaskManager::AddTaskOfRow(const TaskFactoryRow& row) {
  if (GetTask(row.id) != nullptr || row.make == nullptr) return 0;
  return AddTask(row.make(), row.id, row.work_priority, row.draw_priority);
}

int CPlayTaskManager::AddTaskByType(int32_t id, int32_t) {
  for (const TaskFactoryRow& row : kWorldTaskRows) {
    if (row.id == id) return AddTaskOfRow(row);
  }
  return 0;
}

bool AddPlayScreen(int32_t id) {
  CGameTaskManager* tasks = g_pTaskManager;
  if (tasks == nullptr) return false;
  for (const TaskFactoryRow& row : kPlayScreenRows) {
    if (row.id != id) continue;
    CTaskWorkSpace* screen = tasks->MakeTask(id);
    if (screen == nullptr) return false;
    return tasks->AddTask(screen, id, row.work_priority, row.draw_priority) == 1;
  }
  return false;
}
