/*
 * Stores script values in named areas, each a map from text key to value. The manager hands out
 * areas as counted pointers, so a caller can keep using one after its name is bound to a new area.
 * Lookups that fail give a void value or a null pointer and create no entry.
 */
#include "tools/nexo/script_common_data.h"

namespace nexo {

ScriptValue ScriptCommonData::GetValue(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? ScriptValue() : it->second;
}

std::vector<std::string> ScriptCommonData::GetKeyList() const {
  std::vector<std::string> keys;
  for (const auto& v : values_) keys.push_back(v.first);
  return keys;
}

void ScriptCommonData::Copy(const RefCountPtr<ScriptCommonData>& source) {
  // A snapshot first: emptying this area must not empty the source when they are one.
  std::map<std::string, ScriptValue> from;
  if (source) from = source->values_;
  values_.clear();
  for (auto& v : from) {
    // The extra handle keeps the count above one, so Unique really makes a new body; nested
    // elements stay shared.
    ScriptValue copy = v.second;
    copy.Unique();
    values_[v.first] = copy;
  }
}

RefCountPtr<ScriptCommonData> ScriptCommonDataManager::GetArea(const std::string& name) const {
  auto it = areas_.find(name);
  return it == areas_.end() ? RefCountPtr<ScriptCommonData>() : it->second;
}

std::vector<std::string> ScriptCommonDataManager::GetAreaKeyList() const {
  std::vector<std::string> keys;
  for (const auto& a : areas_) keys.push_back(a.first);
  return keys;
}

void ScriptCommonDataManager::CreateArea(const std::string& name) {
  areas_[name] = RefCountPtr<ScriptCommonData>(new ScriptCommonData);
}

void ScriptCommonDataManager::CopyArea(const std::string& destination, const std::string& source) {
  RefCountPtr<ScriptCommonData> area(new ScriptCommonData);
  // Filling precedes storing, so copying an area onto its own name still reads the old one.
  area->Copy(GetArea(source));
  areas_[destination] = area;
}

}  // namespace nexo
