#include "base/archive_list.h"

#include <algorithm>

#include "base/pack_file.h"
#include "base/text_util.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/message_box.h"

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kCaptionError = "error";
constexpr const char* kNameClash =
    "アーカイブファイル[%s]は走査対象に追加できません。\nアーカイブ[%s]の%sは\nアーカイブ[%s]の%sと同名です。";
}  // namespace texts

}  // namespace

void CArchiveList::Add(const std::string& name) {
  if (std::find(names_.begin(), names_.end(), name) != names_.end()) return;
  CPackFile archive;
  if (!archive.Open(plat::AppDirectory() + name)) return;
  const std::vector<std::string> new_names = archive.GetEntryNames();
  if (!new_names.empty()) {
    // Each registered archive's names, read once (the check compares every pair).
    std::vector<std::vector<std::string>> registered;
    registered.reserve(names_.size());
    for (const std::string& r : names_) {
      CPackFile other;
      registered.push_back(other.Open(plat::AppDirectory() + r) ? other.GetEntryNames()
                                                                : std::vector<std::string>());
    }
    for (const std::string& n : new_names) {
      for (size_t i = 0; i < names_.size(); ++i) {
        for (const std::string& rn : registered[i]) {
          if (rn != n) continue;
          std::string text = FillText(texts::kNameClash, {name, name, n, names_[i], rn});
          plat::ShowMessageBox(nullptr, text, cp932::Lit(texts::kCaptionError), plat::kMbOk);
          return;
        }
      }
    }
  }
  names_.push_back(name);
}

void CArchiveList::Remove(const std::string& name) {
  names_.erase(std::remove(names_.begin(), names_.end(), name), names_.end());
}

CArchiveList& GetArchiveList() {
  static CArchiveList list;
  return list;
}
