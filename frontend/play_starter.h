// How the detail screen starts a play: through the play start of the stage-play object with
// the player chosen last, or through a stand-in that tests of the screens around a play set.
#pragma once

#include <functional>
#include <string>

#include "base/script_entry.h"

// Creates and starts the play (task 1001) of the entry with the saved selection's player; for
// a replay, `replay_path` names its file. False, with nothing of the play left, when it cannot
// start (its error has been shown).
bool StartScriptPlay(const ScriptEntry& entry, const std::string* replay_path);

// What StartScriptPlay does in place of the play start; null restores it.
using PlayStarter = std::function<bool(const ScriptEntry& entry, const std::string* replay_path)>;
void SetPlayStarter(PlayStarter starter);
