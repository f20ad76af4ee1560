// The saved replays of a script as the detail screen lists them: the numbered slot files first,
// then every other file of the replay folder whose header names the same script ("User").
#pragma once

#include <string>
#include <vector>

#include "base/script_entry.h"
#include "stg/play/replay_file.h"

struct ReplayListEntry {
  std::string label;  // "No.%.2d" or "User"
  std::string path;   // application folder + "replay\" + the file's name
  ReplayHeader header;
  std::string replayName;  // "NULL" when the file has none
};

// The script's path as its replays name it: the archive entry's name for a script in an
// archive, else its path.
std::string ReplayScriptPath(const ScriptEntry& entry);

std::vector<ReplayListEntry> FindScriptReplays(const ScriptEntry& entry);
