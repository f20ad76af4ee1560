#include "base/archive_list.h"

#include <algorithm>

void CArchiveList::Add(const std::string& name) { names_.push_back(name); }

void CArchiveList::Remove(const std::string& name) {
  names_.erase(std::remove(names_.begin(), names_.end(), name), names_.end());
}

CArchiveList& GetArchiveList() {
  static CArchiveList list;
  return list;
}
