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
#include "stg/host/stg_play_state.h"
#include "stg/play/play_task_manager.h"

namespace stg_fakes {

// What every test's game task manager shares: the play's task rules (the scene clear, the
// game-world managers), but the plain passes and no collision task unless a test adds one.
class SceneTaskManager : public CPlayTaskManager {
 public:
  // The plain passes; a play that asked for its end ends after the task that asked, as in the
  // play's own passes.
  void WorkTasks() override {
    for (int p = 0; p < kWorkPriorities; ++p) {
      Walk([p](CTaskWorkSpace* t) {
        if (t->m_workEnable > 0 && t->m_workPriority == p) {
          t->Work();
          EndAskedPlay();
        }
      });
    }
    UnlinkNullEntries();
  }
  void Render() override {
    for (int p = 0; p < kPlainDrawPriorities; ++p) {
      Walk([p](CTaskWorkSpace* t) {
        if (t->m_drawEnable > 0 && t->m_drawPriority == p) {
          t->Render();
          EndAskedPlay();
        }
      });
    }
  }
  // The enemy, shot, item and effect managers; nothing else.
  int AddTaskByType(int32_t id, int32_t unused) override {
    return id == TASK_HIT ? 0 : CPlayTaskManager::AddTaskByType(id, unused);
  }
};

// The same with the play's passes, which interleave the effect manager's layers with the task
// priorities as the application's manager does.
class PlayTaskManager : public SceneTaskManager {
 public:
  void WorkTasks() override { CPlayTaskManager::WorkTasks(); }
  void Render() override { CPlayTaskManager::Render(); }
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
