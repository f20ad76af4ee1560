#include "frontend/play_start.h"

#include <utility>

#include "base/system_task.h"
#include "stg/play/play_start.h"

namespace {

PlayStarter& Starter() {
  static PlayStarter starter;
  return starter;
}

}  // namespace

void SetPlayStarter(PlayStarter starter) { Starter() = std::move(starter); }

bool StartScriptPlay(const ScriptEntry& entry, const std::string* replay_path) {
  if (Starter()) return Starter()(entry, replay_path);
  // Replays are played back once the replay files are read; until then only live plays start.
  if (replay_path != nullptr || g_pSystem == nullptr) return false;
  return StartPlay(entry, g_pSystem->GetSavedSelection().chosenPlayer) != nullptr;
}
