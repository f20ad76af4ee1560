// Common data: the named areas of (key, script value) entries that the scripts of a play share,
// with the default area "" always present. The stage-play object holds the one list of a play.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/kw_value.h"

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

 private:
  std::string name_;
  std::vector<CommonDataEntry> entries_;
  std::vector<uint8_t> replayCopy_;
};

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

 private:
  std::vector<std::unique_ptr<CommonDataArea>> areas_;
};
