// Common data: the named areas of (key, script value) entries that the scripts of a play share,
// with the default area "" always present. The stage-play object holds the one list of a play.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/kw_value.h"

// Where a script's plain save file lies: the file the played script (a path relative to the
// application folder) was read from (its archive when it came from one), with its extension
// replaced by "_save.dat"; "script\abc\stage.txt" saves as "script\abc\stage_save.dat".
std::string CommonDataSavePath(const std::string& main_script_path);
// The save file name of a base path: its folder and file name without extension + "_save.dat".
std::string CommonDataSaveName(const std::string& base_path);
// Whether a path a script chose for SaveCommonDataEx or LoadCommonDataEx may be used: relative to
// the application folder, with "." and ".." resolved it lies in its "snapshot\", "script\" or
// "player\" folder (exactly so spelt), names a file, and no link among its folders leads out.
bool IsAllowedCommonDataPath(const std::string& path);

class RecordFile;

struct CommonDataEntry {
  std::string key;  // code page 932 bytes, compared byte for byte
  // Shares its body with the stored script value; copy on write keeps the script's later
  // changes out of it.
  kw::value value;
};

class CommonDataArea {
 public:
  explicit CommonDataArea(std::string name) : name_(std::move(name)) {}

  const std::string& GetName() const { return name_; }
  const std::vector<CommonDataEntry>& GetEntries() const { return entries_; }

  // The stored value of the first entry with the key, or null.
  const kw::value* FindValue(const std::string& key) const;
  // Replaces the value of the entry with the key in its place, or appends a new entry.
  void SetValue(const std::string& key, const kw::value& v);
  // 1 when the first entry with the key was removed, else 0.
  int EraseValue(const std::string& key);
  // Every entry, and the replay copy.
  void Clear();

  // The serialised area as a script last asked to keep it for the replay; empty until then.
  const std::vector<uint8_t>& GetReplayCopy() const { return replayCopy_; }
  void SetReplayCopy(std::vector<uint8_t> bytes) { replayCopy_ = std::move(bytes); }

  // The area as "COMMON_DATA" bytes (the content of a save file and of a replay record).
  std::vector<uint8_t> Serialize() const;
  void KeepReplayCopy() { replayCopy_ = Serialize(); }
  // Clears the area (entries and replay copy) and reads the entries of "COMMON_DATA" bytes with
  // the types of `types`. False, with the area left empty, for bytes of another kind or damaged
  // ones. `from_file`: an empty array reads as an empty string (a save file) rather than as the
  // void value (a replay record).
  bool LoadFromBytes(const uint8_t* bytes, size_t size, kw::script_type_manager* types,
                     bool from_file);

 private:
  std::string name_;
  std::vector<CommonDataEntry> entries_;
  std::vector<uint8_t> replayCopy_;
};

// The first bytes of every "COMMON_DATA" image: the name and a zero byte.
constexpr char kCommonDataHeader[12] = {'C', 'O', 'M', 'M', 'O', 'N', '_', 'D', 'A', 'T', 'A', '\0'};
// Save files and replay records larger than this are refused unread.
constexpr size_t kMaxCommonDataBytes = 64u << 20;

class CommonDataAreaList {
 public:
  // The default area "" alone.
  CommonDataAreaList();
  CommonDataAreaList(const CommonDataAreaList&) = delete;
  CommonDataAreaList& operator=(const CommonDataAreaList&) = delete;

  // Every area goes; a new default area is made.
  void Reset();
  // The first area of that name (byte for byte), or null.
  CommonDataArea* FindArea(const std::string& name) const;
  bool HasArea(const std::string& name) const { return FindArea(name) != nullptr; }
  // A new empty area, not yet in the list.
  static std::unique_ptr<CommonDataArea> NewArea(const std::string& name);
  // Appends the area unless one of its name is listed (the new one is then discarded).
  void AddArea(std::unique_ptr<CommonDataArea> area);
  CommonDataArea& GetDefaultArea() const { return *areas_.front(); }
  const std::vector<std::unique_ptr<CommonDataArea>>& GetAreas() const { return areas_; }

  // The replay records: the first area whose replay copy is not empty, as "CommonData" (the
  // default area) or "CommonData_" + its name; only one record is written.
  void WriteToReplay(RecordFile& file) const;

  // The area of that name to the file (application folder + path), written whole or not at
  // all: false when there is no such area or the file could not be written.
  bool WriteCommonDataFile(const std::string& path, const std::string& area_name) const;
  // The area of that name (made when missing) is cleared and filled from the file (application
  // folder + path): false when the file cannot be read or is no sound "COMMON_DATA" file.
  bool ReadCommonDataFile(const std::string& path, const std::string& area_name,
                          kw::script_type_manager* types);

 private:
  std::vector<std::unique_ptr<CommonDataArea>> areas_;
};
