/*
 * Stores values by key inside named areas, and the areas in a list that owns them. Both levels are
 * searched from the front and compared by exact name. Reset destroys the areas and puts back the
 * single one the list was constructed with, so pointers from FindArea do not survive it.
 */
#include "stg/host/common_data.h"

#include "base/record_file.h"

// The result points at the stored value itself, so it must not be used after EraseValue or Clear
// removes the entry.
const kw::value* CommonDataArea::FindValue(const std::string& key) const {
  for (const CommonDataEntry& e : entries_) {
    if (e.key == key) return &e.value;
  }
  return nullptr;
}

void CommonDataArea::SetValue(const std::string& key, const kw::value& v) {
  for (CommonDataEntry& e : entries_) {
    if (e.key == key) {
      e.value = v;
      return;
    }
  }
  entries_.push_back({key, v});
}

int CommonDataArea::EraseValue(const std::string& key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key == key) {
      entries_.erase(it);
      return 1;
    }
  }
  return 0;
}

void CommonDataArea::Clear() {
  entries_.clear();
  replayCopy_.clear();
}

CommonDataAreaList::CommonDataAreaList() { areas_.push_back(NewArea("")); }

void CommonDataAreaList::Reset() {
  areas_.clear();
  areas_.push_back(NewArea(""));
}

CommonDataArea* CommonDataAreaList::FindArea(const std::string& name) const {
  for (const auto& a : areas_) {
    if (a->GetName() == name) return a.get();
  }
  return nullptr;
}

std::unique_ptr<CommonDataArea> CommonDataAreaList::NewArea(const std::string& name) {
  return std::make_unique<CommonDataArea>(name);
}

void CommonDataAreaList::AddArea(std::unique_ptr<CommonDataArea> area) {
  // An area that is not taken is destroyed on return, and the one already held under that name
  // stays.
  if (area == nullptr || HasArea(area->GetName())) return;
  areas_.push_back(std::move(area));
}

void CommonDataAreaList::WriteToReplay(RecordFile& file) const {
  for (const auto& a : areas_) {
    const std::vector<uint8_t>& copy = a->GetReplayCopy();
    if (copy.empty()) continue;
    std::string name = a->GetName().empty() ? "CommonData" : "CommonData_" + a->GetName();
    file.AddRecordData(name, copy.data(), copy.size());
    return;
  }
}
