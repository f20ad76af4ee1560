// The record of one selectable player: what the player list, the player select, the menus'
// saved selection and the stage-play object hand on about the chosen player.
#pragma once

#include <cstdint>
#include <string>

struct PlayerInfoRecord {
  std::string scriptPath;   // relative to the application folder; "SORAN" or "TELVIA" built-in
  std::string archivePath;  // the archive holding the script; empty for a loose file
  std::string menuText;     // "#Menu"
  std::string text;         // "#Text"
  std::string imagePath;    // "#Image"
  std::string replayName;   // "#ReplayName"
  // 0, 1 the first built-in character's shot types, 10, 11 the second's; any other value is a
  // player script.
  int32_t playerKind = 0;

  // Copied by value: CopyPlayerInfoRecord, operator= and the destructor are the implicit ones.
  bool operator==(const PlayerInfoRecord&) const = default;
};
