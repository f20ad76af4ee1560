// Common data of the script runtime: named areas of script values under text keys, kept for
// one client by nexo::ScriptCommonDataManager with the name of its default area. Used by the
// client table's common-data rows (script_client.h); no files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/nexo/ref_count_ptr.h"
#include "tools/nexo/script_value.h"

namespace nexo {

class ScriptCommonData {
 public:
  virtual ~ScriptCommonData() = default;
  bool IsExists(const std::string& key) const { return values_.count(key) != 0; }
  // The stored value (shared), or void.
  ScriptValue GetValue(const std::string& key) const;
  void SetValue(const std::string& key, const ScriptValue& value) { values_[key] = value; }
  void DeleteValue(const std::string& key) { values_.erase(key); }
  void Clear() { values_.clear(); }
  // Ascending byte-wise.
  std::vector<std::string> GetKeyList() const;
  // Empties this area, then stores a unique copy of each of the source's values. Copying an
  // area onto itself keeps its values.
  void Copy(const RefCountPtr<ScriptCommonData>& source);

 private:
  std::map<std::string, ScriptValue> values_;
};

class ScriptCommonDataManager {
 public:
  void SetDefaultAreaName(const std::string& name) { default_area_ = name; }
  std::string GetDefaultAreaName() const { return default_area_; }
  bool IsExists(const std::string& name) const { return areas_.count(name) != 0; }
  // A copy of the stored pointer, or null.
  RefCountPtr<ScriptCommonData> GetArea(const std::string& name) const;
  std::vector<std::string> GetAreaKeyList() const;
  // A new empty area under the name, replacing one that was there.
  void CreateArea(const std::string& name);
  // A new area filled from the source (which the caller knows exists), stored under the
  // destination name.
  void CopyArea(const std::string& destination, const std::string& source);

 private:
  std::string default_area_;
  std::map<std::string, RefCountPtr<ScriptCommonData>> areas_;
};

}  // namespace nexo
