// A play's task services for the game folders' tests, without the application: a game task
// manager that interleaves the effect manager's layers with the task priorities, clears a scene
// the way the application's does and makes the game-world managers of a stage start; and a
// system task whose scene end clears the tasks. Tests of whole plays stand on these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/items.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace stg_fakes {

// What every test's game task manager shares: it is the game task manager while it lives,
// clears a scene the way the application's does and makes the game-world managers of a stage
// start with their fixed priorities.
class SceneTaskManager : public CGameTaskManager {
 public:
  SceneTaskManager() { g_pTaskManager = this; }
  ~SceneTaskManager() override {
    EmptyObjectLists();
    DeleteAllTasks();
    if (g_pTaskManager == this) g_pTaskManager = nullptr;
  }

  // The object lists first, then the game-world tasks by id, then every task but the system
  // task (mode 1 also keeps the script lists).
  void ClearTasks(int mode) override {
    EmptyObjectLists();
    for (int32_t id : {TASK_PLAYER, TASK_STAGE_SCRIPT, TASK_STAGE_BACKGROUND, TASK_SPELL_BACKGROUND,
                       TASK_ENEMY, TASK_EFFECT, TASK_HIT, TASK_ITEM, TASK_SHOT}) {
      DeleteTask(id);
    }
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
  // The enemy, shot, item and effect managers; nothing else.
  int AddTaskByType(int32_t id, int32_t) override {
    if (GetTask(id) != nullptr) return 0;
    switch (id) {
      case TASK_ENEMY:
        return AddTask(new CSTGTaskEnemy, id, 2, 2);
      case TASK_SHOT:
        return AddTask(new CSTGTaskShot, id, 3, 4);
      case TASK_ITEM:
        return AddTask(new CSTGItemManager, id, 4, 3);
      case TASK_EFFECT:
        return AddTask(new CSTGTaskEffect, id, 3, 3);
      default:
        return 0;
    }
  }

 protected:
  static void EmptyObjectLists() {
    if (g_pSTGTaskEffect != nullptr) g_pSTGTaskEffect->DeleteAllEffects();
    if (g_pSTGTaskShot != nullptr) g_pSTGTaskShot->DeleteAllShots();
    if (g_pSTGTaskEnemy != nullptr) g_pSTGTaskEnemy->DeleteAllEnemies();
  }
};

// The same, interleaving the effect manager's layers with the task priorities as the
// application's manager does.
class PlayTaskManager : public SceneTaskManager {
 public:

  void WorkTasks() override {
    for (int p = 0; p < kWorkPriorities; ++p) {
      Walk([p](CTaskWorkSpace* t) {
        if (t->m_workEnable > 0 && t->m_workPriority == p && t != g_pSTGTaskEffect) t->Work();
      });
      if (g_pSTGTaskEffect != nullptr && g_pSTGTaskEffect->m_workEnable > 0) {
        g_pSTGTaskEffect->WorkLayer(p);
      }
    }
    UnlinkNullEntries();
  }
  void Render() override {
    for (int p = 0; p < 9; ++p) {
      Walk([p](CTaskWorkSpace* t) {
        if (t->m_drawEnable > 0 && t->m_drawPriority == p && t != g_pSTGTaskEffect) t->Render();
      });
      if (g_pSTGTaskEffect != nullptr && g_pSTGTaskEffect->m_drawEnable > 0) {
        g_pSTGTaskEffect->RenderLayer(p);
      }
    }
  }
  // The in-play screens a test asks for (the continue screen, the pause).
  CTaskWorkSpace* MakeTask(int32_t id) override {
    return make_screen ? make_screen(id) : nullptr;
  }

  std::function<CTaskWorkSpace*(int32_t)> make_screen;
};

// What every test's system task shares: it is the system task while it lives; no slow-motion
// skips, the two players of the bundled game, no script index and no screenshots.
class QuietSystemTask : public CSystemTask {
 public:
  QuietSystemTask() { g_pSystem = this; }
  ~QuietSystemTask() override {
    if (g_pSystem == this) g_pSystem = nullptr;
  }
  bool IsSlowSkipFrame() override { return false; }
  std::string GetPlayerList() const override { return "SORAN,TELVIA,"; }
  const OptionRecord& GetOptionRecord() const override { return option; }
  int LoadScriptIndex() override { return 0; }
  const ScriptIndexEntry* FindScriptIndex(const ScriptIndexEntry&, ScriptIndexList&) override {
    return nullptr;
  }
  bool RequestSnapShot(const std::string&, int32_t, int32_t, int32_t, int32_t) override {
    return false;
  }
  void QueueKeySnapShots() override {}
  void SaveQueuedSnapShots() override {}
  void ClearSnapShots() override {}
  bool HasQueuedSnapShots() const override { return false; }

  OptionRecord option{};
};

// The system task of a play: slow motion noted, the scene's end clears the tasks.
class SystemTask : public QuietSystemTask {
 public:
  int SetSlow(int index, int level) override {
    slow.push_back({index, level});
    return index == 0 || index == 1 ? 1 : 0;
  }
  void DrawNumber(float, float, int64_t, int32_t, int32_t, int32_t, uint32_t) override {}
  void EndScene(int mode) override {
    scene_ends.push_back(mode);
    if (g_pTaskManager != nullptr) g_pTaskManager->ClearTasks(mode);
  }
  SavedSelection& GetSavedSelection() override { return saved; }
  int AddScriptIndex(const ScriptIndexEntry&) override { return 0; }
  int SaveScriptIndex() override { return 0; }

  std::vector<std::pair<int, int>> slow;
  std::vector<int> scene_ends;
  SavedSelection saved;
};

}  // namespace stg_fakes
