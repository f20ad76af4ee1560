// The services a play runs on, without a display and without the application: a fixture
// folder as the application folder, recorded dialogs, a game task manager with a task factory
// for the game-world managers and a system task of its own, an input object on fake devices and
// both frame-rate controllers on a fake clock. The task manager keeps the tasks' order and makes
// stand-ins for the in-play screens, so tests read what a play created.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/archive_list.h"
#include "base/config.h"
#include "base/error_log.h"
#include "base/frame_rate.h"
#include "base/script_entry.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_input.h"
#include "platform/app_dir.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/input_fake.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"
#include "stg/play/stg_system.h"
#include "stg/support/play_tasks.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/items.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace playtest {

inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A task that notes its destruction and its passes.
class NoteTask : public CTaskWorkSpace {
 public:
  explicit NoteTask(std::string name) : name(std::move(name)) {}
  ~NoteTask() override { Log().push_back(name + ".dtor"); }
  void Work() override { Log().push_back(name + ".work"); }
  std::string name;
};

// The entry of the stage script "script\\stage.txt" (titled "Stage") as the lists give it.
inline ScriptEntry StageEntry() {
  ScriptEntry e;
  e.type = ScriptEntry::kStage;
  e.scriptVersion = 2;
  e.path = "script\\stage.txt";
  e.title = "Stage";
  return e;
}

struct TaskRow {
  int32_t id, work, draw;
  bool operator==(const TaskRow&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const TaskRow& r) {
  return o << "{" << r.id << ", " << r.work << ", " << r.draw << "}";
}

// The game task manager as the play sees it: the scene clear and the factory of the game-world
// managers (the collision task too), plus stand-ins for the in-play screens.
class TaskManager : public stg_fakes::SceneTaskManager {
 public:
  // Live tasks in list order with their priorities.
  std::vector<TaskRow> Rows() const {
    std::vector<TaskRow> rows;
    for (size_t i = 0; i < m_tasks.size(); ++i) {
      if (const CTaskWorkSpace* t = m_tasks[i]) {
        rows.push_back({t->m_taskId, t->m_workPriority, t->m_drawPriority});
      }
    }
    return rows;
  }
  int AddTaskByType(int32_t id, int32_t unused) override {
    if (id == TASK_HIT) return AddTaskOfRow(WorldTaskRow(TASK_HIT));
    if (make_screen) {
      if (CTaskWorkSpace* screen = make_screen(id)) return AddTask(screen, id, 3, 3);
    }
    return SceneTaskManager::AddTaskByType(id, unused);
  }
  CTaskWorkSpace* MakeTask(int32_t id) override {
    if (make_screen) {
      if (CTaskWorkSpace* screen = make_screen(id)) return screen;
    }
    if (make_screens && (id == TASK_PAUSE || id == TASK_STAGE_CLEAR)) {
      Log().push_back("make " + std::to_string(id));
      return new NoteTask(std::to_string(id));
    }
    return nullptr;
  }
  bool make_screens = true;
  // The front end's real screens of the ids it makes (null for the rest), ahead of the
  // stand-ins: for tests of the screens over a real play.
  std::function<CTaskWorkSpace*(int32_t)> make_screen;
};

// The system task's side the play uses: slow motion, the scene end and the saved selection;
// the number drawer notes its calls.
class SystemTask : public stg_fakes::QuietSystemTask {
 public:
  int SetSlow(int index, int level) override {
    Log().push_back("slow " + std::to_string(index) + " " + std::to_string(level));
    return 1;
  }
  void DrawNumber(float x, float y, int64_t value, int32_t size, int32_t digits, int32_t redraw,
                  uint32_t) override {
    numbers.push_back({x, y, value, size, digits, redraw});
  }
  void EndScene(int mode) override {
    Log().push_back("endscene " + std::to_string(mode));
    if (g_pTaskManager == nullptr) return;
    g_pTaskManager->ClearTasks(mode);
    if (mode == 1) {
      g_pTaskManager->SetDrawEnable(TASK_SELECT_SCRIPT_LIST, 1);
      g_pTaskManager->SetWorkEnable(TASK_SELECT_SCRIPT_LIST, 1);
      g_pTaskManager->SetDrawEnable(TASK_SELECT_SCRIPT_DETAIL, 1);
    }
  }
  SavedSelection& GetSavedSelection() override { return selection; }
  int AddScriptIndex(const ScriptIndexEntry&) override { return 1; }
  int SaveScriptIndex() override { return 1; }

  struct Number {
    float x, y;
    int64_t value;
    int32_t size, digits, redraw;
  };
  std::vector<Number> numbers;
  SavedSelection selection;
};

class PlayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    AppConfig() = ConfigBlock{};
    plat::SetAppDirectory(app.Os());
    GetArchiveList().Clear();
    plat::SetDialogsRecorded(true);
    plat::ClearRecordedDialogs();
    log_ = std::make_unique<CError>();
    plat::SetProcessClock(&clock);
    auto system = std::make_unique<inp::FakeInputSystem>();
    keys = system->state();
    g_pDirectInput = new CDirectInput(nullptr, std::move(system));
    g_pDirectInput->AddVirtualKey(VK_PAUSE, kPauseKey, CDirectInput::kNoBinding,
                                  CDirectInput::kNoBinding);
    g_pFrameRate = new CFrameRate(clock);
    g_pFrameRateAuto = new CFrameRateAuto(clock);
    tasks = new TaskManager;
    tasks->AddTask(new SystemTask, TASK_SYSTEM, 3, 7);
  }
  void TearDown() override {
    delete g_pTaskManager;
    g_pTaskManager = nullptr;
    tasks = nullptr;
    delete g_pFrameRateAuto;
    g_pFrameRateAuto = nullptr;
    delete g_pFrameRate;
    g_pFrameRate = nullptr;
    delete g_pDirectInput;
    g_pDirectInput = nullptr;
    plat::SetProcessClock(nullptr);
    log_.reset();
    GetArchiveList().Clear();
    AppConfig() = ConfigBlock{};
  }

  // A stage-play object added as task 1001, as the play start adds it.
  CSTGSystem* AddPlay() {
    auto* play = new CSTGSystem;
    tasks->AddTask(play, TASK_STG_SYSTEM, 0, 7);
    return play;
  }
  // One frame of the play: both passes (drawing only while a play lives) and the after-frame
  // walks.
  void Frame() {
    tasks->Work();
    if (g_pSTGSystem != nullptr) tasks->Render();
    tasks->AfterFrame();
  }
  // One input update with the keyboard code held or not.
  void Key(uint8_t code, bool down) {
    keys->SetKey(code, down);
    g_pDirectInput->Update();
  }
  // A press and release of the code: its state is KEY_PULL after this.
  void Tap(uint8_t code) {
    Key(code, true);
    Key(code, false);
  }
  std::vector<plat::DialogRecord> Dialogs() const { return plat::RecordedDialogs(); }

  static constexpr uint8_t kPauseKey = 0x19;  // P

  TempFolder app;
  plat::FakeClock clock{1000};
  std::shared_ptr<inp::FakeInputState> keys;
  TaskManager* tasks = nullptr;
  std::unique_ptr<CError> log_;
};

}  // namespace playtest
