// What the tests of a play's end read its scripts' leaving by: the save file that KW scripts
// count themselves in (stg_test::CountUp), and the older language's sounds, each noted with
// whether a play was there to hear it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/app_running.h"
#include "play_fixture.h"
#include "script/wscript_services.h"
#include "stg/host/stg_play_state.h"
#include "stg/play/play_start.h"
#include "stg/support/source_files.h"

namespace playtest {

// The older language's sounds: an older script's "@Finalize" shows itself through PlaySE.
class PlayNotingServices : public WScriptServices {
 public:
  void LoadSound(const std::string&) override {}
  void PlaySound(const std::string& name, int, double, double) override {
    played.push_back(g_pSTGSystem != nullptr ? name : name + " without its play");
  }
  void DeleteSound(const std::string&) override {}
  void LoadTexture(const std::string&, uint32_t, int) override {}
  void DeleteTexture(const std::string&) override {}
  // How often the sound of that name was played (with its play or not).
  int Played(const std::string& name) const {
    int n = 0;
    for (const std::string& p : played) n += p == name || p == name + " without its play" ? 1 : 0;
    return n;
  }
  std::vector<std::string> played;
};

// A play whose scripts' leaving a test reads: the older language's sounds noted, the KW
// scripts' save file read back.
class PlayEndFixture : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    SetWScriptServices(&services);
  }
  void TearDown() override {
    SetApplicationRunningFlag(nullptr);
    SetWScriptServices(nullptr);
    PlayFixture::TearDown();
  }
  // A play of the stage text (script\stage.txt) with the player, started afresh: no save file,
  // no sounds heard, no boxes.
  void StartPlayOf(const std::string& stage_text, const PlayerInfoRecord& player) {
    services.played.clear();
    plat::ClearRecordedDialogs();
    std::filesystem::remove(app.OsPathOf("script/stage_save.dat"));
    app.Write("script/stage.txt", stage_text);
    ASSERT_NE(StartPlay(StageEntry(), player), nullptr);
  }
  // As the application ends: its loop has stopped, then the task manager goes. A new manager
  // with its system task stands in for the rest of the test.
  void Quit() {
    const int32_t stopped = 0;
    SetApplicationRunningFlag(&stopped);
    delete tasks;
    tasks = nullptr;
    SetApplicationRunningFlag(nullptr);
    tasks = new TaskManager;
    tasks->AddTask(new SystemTask, TASK_SYSTEM, 3, 7);
  }
  // The number the KW scripts' last save left under the key.
  int Saved(const char* key) const {
    return stg_test::SavedNumber(app.Read("script/stage_save.dat"), key);
  }

  PlayNotingServices services;
};

}  // namespace playtest
