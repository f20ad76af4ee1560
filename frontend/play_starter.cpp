/*
 * Starts a play through the function that was set, if one is set, else through StartPlay with the
 * player of the saved selection.
 */
#include "frontend/play_starter.h"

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
  // Without a system task an empty player record is passed on.
  const PlayerInfoRecord player =
      g_pSystem != nullptr ? g_pSystem->GetSavedSelection().chosenPlayer : PlayerInfoRecord{};
  return StartPlay(entry, player, replay_path) != nullptr;
}
