// The start of a play: a listed script and the chosen player handed to a new stage-play object,
// in the order the play relies on, up to its first stage. The script detail screen starts every
// play through StartPlay; tests and headless runs start theirs the same way.
#pragma once

#include <cstdint>
#include <string>

#include "base/player_info.h"
#include "base/script_entry.h"
#include "stg/host/boss_step_list.h"
#include "stg/play/stage_background_setting.h"

class CSTGSystem;

// The steps of a plural script's "#ScriptPathData" into `steps`. `entry` is the plural
// script; `text` its text. False after the box of a step that cannot be found or holds no
// "SetLife" (the steps read before it stay in `steps`).
bool ReadPluralSteps(const ScriptEntry& entry, const std::string& text, BossStepList& steps);

// The stage background a script's "#BackGround" header asks for (Default when it has none).
StageBackgroundSetting ReadBackgroundSetting(const ScriptEntry& entry, const std::string& text);

// The script's text: the file, or its entry in the archive that holds it; false when it
// cannot be read.
bool ReadScriptText(const ScriptEntry& entry, std::string& text);

// Starts a play of the entry (type 0 single, 1 plural, 2 stage) with the player: the
// stage-play object is added as task 1001, set up, and the first stage started; recorded, or
// played back from the replay file at `replay_path` (a full path), whose player then plays.
// The caller suspends the script list (task 6) around it. Null when the start was undone (a
// plural script's step missing or without "SetLife", a refused replay): the box has been
// shown and task 1001 is gone again with every archive it registered.
CSTGSystem* StartPlay(const ScriptEntry& entry, const PlayerInfoRecord& player,
                      const std::string* replay_path = nullptr);

// C-library conversions as the headers have always been read, without the process locale:
// leading digits (saturated to 32 bits; 0 when none) and a leading real (0 when none).
int32_t ParseLeadingInt(const std::string& text);
double ParseLeadingReal(const std::string& text);
