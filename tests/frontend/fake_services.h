// Stand-ins for the application's system task and game task manager, for screen tests that
// must not link the application: a system task with a real script index in the application
// folder, and a task manager that makes the front end's tasks by id.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/script_index.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "platform/app_dir.h"

class FakeSystem : public CSystemTask {
 public:
  FakeSystem() { g_pSystem = this; }
  ~FakeSystem() override {
    if (g_pSystem == this) g_pSystem = nullptr;
  }
  int SetSlow(int, int) override { return 1; }
  bool IsSlowSkipFrame() override { return false; }
  void DrawNumber(float, float, int64_t, int32_t, int32_t, int32_t, uint32_t) override {}
  void EndScene(int mode) override {
    scene_ends.push_back(mode);
    CGameTaskManager* tasks = g_pTaskManager;
    if (tasks == nullptr) return;
    tasks->ClearTasks(mode);
    if (mode == 0) {
      tasks->AddTaskByType(TASK_TITLE, 0);
    } else if (mode == 1) {
      tasks->SetDrawEnable(TASK_SELECT_SCRIPT_LIST, 1);
      tasks->SetWorkEnable(TASK_SELECT_SCRIPT_LIST, 1);
      tasks->SetDrawEnable(TASK_SELECT_SCRIPT_DETAIL, 1);
      if (CTaskWorkSpace* list = tasks->GetTask(TASK_SELECT_SCRIPT_LIST)) list->Resume();
    }
  }
  std::string GetPlayerList() const override { return player_list; }
  SavedSelection& GetSavedSelection() override { return saved; }
  const OptionRecord& GetOptionRecord() const override { return option; }
  int LoadScriptIndex() override { return index.Load(plat::AppDirectory() + "script_index.dat"); }
  const ScriptIndexEntry* FindScriptIndex(const ScriptIndexEntry& key,
                                          ScriptIndexList& output) override {
    return index.Find(key, output);
  }
  int AddScriptIndex(const ScriptIndexEntry& entry) override { return index.Add(entry); }
  int SaveScriptIndex() override { return index.Save(plat::AppDirectory() + "script_index.dat"); }
  bool RequestSnapShot(const std::string&, int32_t, int32_t, int32_t, int32_t) override {
    return false;
  }
  void QueueKeySnapShots() override {}
  void SaveQueuedSnapShots() override {}
  void ClearSnapShots() override {}
  bool HasQueuedSnapShots() const override { return false; }

  std::string player_list = "SORAN,TELVIA,";
  SavedSelection saved;
  OptionRecord option{};
  CScriptIndex index;
  std::vector<int> scene_ends;
};

// The task manager of the screens' tests: the plain manager's passes, a scene clear that keeps
// the system task (and the lists in mode 1), and makers registered by id.
class FakeTaskManager : public CGameTaskManager {
 public:
  struct Maker {
    int32_t work_priority, draw_priority;
    std::function<CTaskWorkSpace*()> make;
  };
  FakeTaskManager() { g_pTaskManager = this; }
  ~FakeTaskManager() override {
    DeleteAllTasks();
    if (g_pTaskManager == this) g_pTaskManager = nullptr;
  }
  void ClearTasks(int mode) override {
    clears.push_back(mode);
    DeleteSceneTasks(mode);
  }
  int AddTaskByType(int32_t id, int32_t) override {
    by_type.push_back(id);
    auto it = makers.find(id);
    if (it == makers.end() || GetTask(id) != nullptr) return 0;
    return AddTask(it->second.make(), id, it->second.work_priority, it->second.draw_priority);
  }
  CTaskWorkSpace* MakeTask(int32_t id) override {
    auto it = makers.find(id);
    return it == makers.end() ? nullptr : it->second.make();
  }
  // One frame of the passes that matter to screens.
  void Frame() {
    Work();
    Render();
    AfterFrame();
  }

  std::map<int32_t, Maker> makers;
  std::vector<int> clears;
  std::vector<int32_t> by_type;
};
