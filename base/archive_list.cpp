/*
 * Keeps archive names and their hold counts in two vectors that share an index, so every change of
 * length must be made to both. Add opens a new archive and compares its entry names with those of
 * the registered ones before it touches either vector, so a refusal leaves the list as it was.
 */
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

bool CArchiveList::Add(const std::string& name) {
  auto known = std::find(names_.begin(), names_.end(), name);
  if (known != names_.end()) {
    ++holds_[static_cast<size_t>(known - names_.begin())];
    return true;
  }
  CPackFile archive;
  if (!archive.Open(plat::AppDirectory() + name)) return false;
  const std::vector<std::string> new_names = archive.GetEntryNames();
  if (!new_names.empty()) {
    // Each registered archive's names, read once (the check compares every pair).
    std::vector<std::vector<std::string>> registered;
    // Slot i must belong to names_[i], so an archive that no longer opens still gets an empty slot
    // and can clash with nothing.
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
          return false;
        }
      }
    }
  }
  names_.push_back(name);
  holds_.push_back(1);
  return true;
}

void CArchiveList::Remove(const std::string& name) {
  auto known = std::find(names_.begin(), names_.end(), name);
  if (known == names_.end()) return;
  const size_t i = static_cast<size_t>(known - names_.begin());
  // After two Adds of one name the count is 2: the first Remove leaves 1 and returns here, the
  // second reaches 0 and erases.
  if (--holds_[i] > 0) return;
  names_.erase(known);
  // Uses the index taken earlier, since the erase above invalidated the iterator.
  holds_.erase(holds_.begin() + static_cast<std::ptrdiff_t>(i));
}

int CArchiveList::Holds(const std::string& name) const {
  auto known = std::find(names_.begin(), names_.end(), name);
  return known == names_.end() ? 0 : holds_[static_cast<size_t>(known - names_.begin())];
}

CArchiveList& GetArchiveList() {
  static CArchiveList list;
  return list;
}
