// One listed script of the front end (or, in the folder view, one sub-folder): what the script
// lists read from its header, handed by value to the detail screen, the player select and the
// start of a play.
#pragma once

#include <cstdint>
#include <string>

struct ScriptEntry {
  // The types a header gives, and the folder entries of the folder view.
  static constexpr int32_t kSingle = 0;
  static constexpr int32_t kPlural = 1;
  static constexpr int32_t kStage = 2;
  static constexpr int32_t kFolder = 4;

  int32_t type = kSingle;
  int32_t listIndex = 0;  // position in its sorted list
  // Relative to the application folder: the script file, or the PACK_FILE archive holding it;
  // for a folder entry a space and the folder's name (so folders sort first).
  std::string path;
  std::string title;  // "#Title"; "[DIR.] " and the name for a folder entry
  std::string text;   // "#Text", the description
  std::string image;  // "#Image", a ".\" value made relative to the application folder
  std::string playLevel;
  int32_t scriptVersion = 1;  // "#ScriptVersion"; 1 when absent
  std::string entryName;      // the entry inside the archive; empty for a loose file
  int32_t inArchive = 0;      // 1 for an archive entry
  std::string bgm = "bgm\\bgm.wav";  // "#BGM", made relative like the image
  int32_t folder = 0;                // 1 for a folder entry of the folder view
  uint64_t lastWriteTime = 0;        // FILETIME of the file on disk (the archive's for entries)
  std::string player;                // "#Player" as written; empty when absent

  bool operator==(const ScriptEntry&) const = default;
};
