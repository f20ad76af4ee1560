// The screens of the front end driven frame by frame: the menu services, a system task and a
// task manager of the tests' own, an application folder of the test's own, and a recorded play
// start in place of the stage-play object.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/archive_list.h"
#include "base/script_entry.h"
#include "base/task_id.h"
#include "fake_services.h"
#include "frontend/play_starter.h"
#include "frontend/title.h"
#include "menu_fixture.h"
#include "platform/app_dir.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"

class ScreenFixture : public MenuFixture {
 protected:
  struct PlayStart {
    ScriptEntry entry;
    bool replay = false;
    std::string replay_path;
  };

  void SetUp() override {
    MenuFixture::SetUp();
    plat::SetAppDirectory(app.Os());
    GetArchiveList().Clear();
    tasks = std::make_unique<FakeTaskManager>();
    tasks->makers[TASK_TITLE] = {3, 3, [] { return new CTitle; }};
    system = new FakeSystem;
    tasks->AddTask(system, TASK_SYSTEM, 3, 7);
    SetPlayStarter([this](const ScriptEntry& e, const std::string* replay) {
      starts.push_back({e, replay != nullptr, replay != nullptr ? *replay : std::string()});
      return start_succeeds;
    });
    plat::ClearRecordedDialogs();
  }
  void TearDown() override {
    SetPlayStarter(nullptr);
    tasks.reset();
    GetArchiveList().Clear();
    plat::SetAppDirectory("");
    MenuFixture::TearDown();
  }

  // One frame: the input update with these keys down, the Work and Render passes.
  void Frame(std::initializer_list<uint8_t> down = {}) {
    Keys(down);
    tasks->Work();
    tasks->Render();
  }
  // Frames with no key down.
  void Idle(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
  }
  // The keys pushed afresh in one frame (two idle frames first, so the press is a push).
  void Press(std::initializer_list<uint8_t> down) {
    Idle(2);
    Frame(down);
  }
  // Pushed, then released: the frame of the release is the last one run.
  void Tap(std::initializer_list<uint8_t> down) {
    Press(down);
    Frame();
  }

  template <typename T>
  T* Task(int32_t id) {
    return dynamic_cast<T*>(tasks->GetTask(id));
  }

  // A script file below the application folder (relative path in UTF-8 with '/').
  void Script(const std::string& relative, const std::string& text) { app.Write(relative, text); }

  TempFolder app;
  std::unique_ptr<FakeTaskManager> tasks;
  FakeSystem* system = nullptr;  // owned by the task manager
  std::vector<PlayStart> starts;
  bool start_succeeds = false;
};
