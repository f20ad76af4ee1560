// The script index cache: the header data of the scripts found by the last scan of the script
// lists, kept in script_index.dat so that a script (or an archive of scripts) whose path and
// last-write time are unchanged is not read again.
//
// script_index.dat (little-endian):
//   0   "SCRIPT_INDEX_v005" (17 bytes, no NUL)
//   17  entry count (int32)
//   21  the entries, each: last-write time (FILETIME: low uint32, high uint32), script type,
//       script version, archive flag (int32 each), then the eight strings in order, each an
//       int32 byte length and that many bytes without a NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ScriptIndexEntry {
  uint64_t lastWriteTime = 0;  // FILETIME of the script file or of its archive
  int32_t type = 0;            // 0 single, 1 plural, 2 stage
  int32_t version = 1;         // "#ScriptVersion"; 1 when absent
  int32_t archive = 0;         // 1 when the script is an entry of a PACK_FILE archive
  // What the script lists put into the strings is theirs to say.
  std::string path;       // relative to the application folder (the archive's for an entry)
  std::string entryName;  // the entry's name inside the archive; empty for a loose file
  std::string title;
  std::string text;
  std::string image;
  std::string bgm;
  std::string playLevel;
  std::string player;

  bool operator==(const ScriptIndexEntry&) const = default;
};

using ScriptIndexList = std::vector<ScriptIndexEntry>;

// The file image of a list of entries.
std::vector<uint8_t> EncodeScriptIndex(const ScriptIndexList& entries);

// Reads a file image into `entries` (emptied first): false when the tag is not there. A short or
// damaged image gives the whole entries before the damage and nothing of the entry it cuts; a
// string is taken up to its first NUL byte.
bool DecodeScriptIndex(const uint8_t* data, size_t size, ScriptIndexList& entries);

// The cached index (read from the file) and the new index (built during a scan and written
// back): each scan empties both, so the file holds exactly the entries of the last scan.
class CScriptIndex {
 public:
  // No script list comes near this; a bigger file is damaged, not a reason to read it whole.
  static constexpr int64_t kMaxFileSize = 64 << 20;

  // Empties both lists and reads the file into the cached index: 1, or 0 when the file cannot
  // be opened, is too big or does not carry the tag.
  int Load(const std::string& file_path);
  // The first cached entry whose path and last-write time equal the key's, or null. A found
  // entry is appended to the new index and to `output`; for an archive entry, so is every
  // directly following cached entry of the same path (the other scripts of that archive,
  // whose times are not compared).
  const ScriptIndexEntry* Find(const ScriptIndexEntry& key, ScriptIndexList& output);
  // Appends a copy to the new index: 1.
  int Add(const ScriptIndexEntry& entry);
  // Writes the new index, whole or not at all; a failure is not reported. 1.
  int Save(const std::string& file_path) const;

  const ScriptIndexList& Cached() const { return m_cached; }
  const ScriptIndexList& Built() const { return m_built; }

 private:
  ScriptIndexList m_cached;
  ScriptIndexList m_built;
};
