/*
 * Passes a request to start a play to the function set last, and answers false when none is set.
 */
#include "frontend/play_start.h"

#include <utility>

namespace {

PlayStarter& Starter() {
  static PlayStarter starter;
  return starter;
}

}  // namespace

void SetPlayStarter(PlayStarter starter) { Starter() = std::move(starter); }

bool StartScriptPlay(const ScriptEntry& entry, const std::string* replay_path) {
  if (Starter()) return Starter()(entry, replay_path);
  return false;
}
