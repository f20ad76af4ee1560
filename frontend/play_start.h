// The start of a play from the detail screen: the stage-play object made from a listed script,
// the player chosen last and, for a replay, the replay file.
#pragma once

#include <functional>
#include <string>

#include "base/script_entry.h"

// Creates and starts the play (task 1001). False, with nothing of the play left, when it cannot
// start (its error has been shown).
bool StartScriptPlay(const ScriptEntry& entry, const std::string* replay_path);

// What StartScriptPlay does in place of the play start; null restores it. For tests of the
// screens around a play.
using PlayStarter = std::function<bool(const ScriptEntry& entry, const std::string* replay_path)>;
void SetPlayStarter(PlayStarter starter);
