/*
 * Turns environment variables into a scripted run in two phases. The first acts on the application
 * before it starts, replacing the clock and the input devices that Initialize will use. The second
 * needs the task manager and the system task, and swaps the title for a play. A setting that
 * cannot be honoured leaves the normal start in place.
 */
#include "app/run_settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/bramble_app.h"
#include "base/error_log.h"
#include "base/file.h"
#include "base/system_task.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "frontend/script_header.h"
#include "platform/app_dir.h"
#include "platform/input_scripted.h"
#include "stg/play/play_start.h"

namespace {

// An empty variable counts as unset.
const char* Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// A short read fails too, so the header parser never gets a text padded with zero bytes.
bool ReadWhole(const std::string& path, std::string& text) {
  CFile file;
  if (file.Open(path) != 1) return false;
  text.assign(file.GetSize(), '\0');
  return file.Read(text.data(), static_cast<uint32_t>(text.size())) == text.size();
}

}  // namespace

void ApplyRunSettings(CBRAMBLEApp& app) {
  if (const char* step = Setting("QVLAR_STEP"); step != nullptr && std::string(step) == "1") {
    app.EnableStepping();
  }
  if (const char* keys = Setting("QVLAR_KEYS")) {
    // An OS path: the file is the test's, outside the engine's own paths. Told on stderr: the
    // log object does not exist yet.
    std::ifstream in(keys, std::ios::binary);
    std::string text, error;
    if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::vector<inp::ScriptedKey> script;
    if (!in.is_open()) {
      std::fprintf(stderr, "QVLAR_KEYS: cannot read %s\n", keys);
    } else if (!inp::ParseKeyScript(text, script, error)) {
      std::fprintf(stderr, "QVLAR_KEYS: %s\n", error.c_str());
    } else {
      app.SetInputSystem(inp::CreateScriptedInputSystem(std::move(script)));
    }
  }
}

bool StartPlayOfRunSettings() {
  const char* play = Setting("QVLAR_PLAY");
  if (play == nullptr || g_pTaskManager == nullptr || g_pSystem == nullptr) return false;
  ScriptEntry entry;
  entry.path = play;
  std::string text;
  if (!ReadWhole(plat::AppDirectory() + entry.path, text) || !ReadScriptHeader(text, entry)) {
    LogLine(std::string("QVLAR_PLAY: no script at ") + play);
    return false;
  }
  // The script is read and parsed before this, so a bad path leaves the title running.
  g_pTaskManager->DeleteTask(TASK_TITLE);
  if (StartPlay(entry, g_pSystem->GetSavedSelection().chosenPlayer) == nullptr) {
    // The title is already deleted here, so a failed start has to add it again.
    g_pTaskManager->AddTaskByType(TASK_TITLE, 0);
    return false;
  }
  return true;
}
