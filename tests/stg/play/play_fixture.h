// The services a play runs on, without a display: a fixture folder as the application folder,
// recorded dialogs, the game task manager with the system task, an input object on fake
// devices and both frame-rate controllers on a fake clock. The task manager keeps the tasks'
// order and makes stand-ins for the in-play screens, so tests read what a play created.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/system.h"
#include "app/w_task_manager.h"
#include "base/archive_list.h"
#include "base/config.h"
#include "base/error_log.h"
#include "base/frame_rate.h"
#include "base/task_id.h"
#include "directx/direct_input.h"
#include "platform/app_dir.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/input_fake.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"
#include "stg/play/stg_system.h"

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

struct TaskRow {
  int32_t id, work, draw;
  bool operator==(const TaskRow&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const TaskRow& r) {
  return o << "{" << r.id << ", " << r.work << ", " << r.draw << "}";
}

class TaskManager : public CWTaskManager {
 public:
  // Live tasks in list order with their priorities.
  std::vector<TaskRow> Rows() const {
    std::vector<TaskRow> rows;
    for (CTaskWorkSpace* t : m_tasks) {
      if (t != nullptr) rows.push_back({t->m_taskId, t->m_workPriority, t->m_drawPriority});
    }
    return rows;
  }
  // The in-play screens of the front end are stand-ins here.
  CTaskWorkSpace* MakeTask(int32_t id) override {
    if (id == TASK_PAUSE || id == TASK_STAGE_CLEAR) {
      Log().push_back("make " + std::to_string(id));
      return new NoteTask(std::to_string(id));
    }
    return CWTaskManager::MakeTask(id);
  }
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
    g_pTaskManager = tasks;
    tasks->AddTask(new CSystem, TASK_SYSTEM, 3, 7);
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
