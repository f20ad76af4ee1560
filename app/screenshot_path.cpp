#include "app/screenshot_path.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/text_util.h"
#include "platform/cp932.h"
#include "platform/fs.h"

namespace {

// The folders under the application folder that scripts may write snapshots into.
const char* const kAllowedFolders[] = {"snapshot", "script", "player"};

// The components between separators; a double-byte character is never split.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (cp932::IsLeadByte(c) && i + 1 < path.size()) {
      parts.back() += path.substr(i, 2);
      ++i;
    } else if (c == '\\' || c == '/') {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(c);
    }
  }
  return parts;
}

// The OS form of an internal folder with every link among its existing parts followed; the
// parts that do not exist yet are added as written. No trailing '/'.
bool Resolved(const std::string& internal, std::string& out) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(plat::OsPath(internal), ec);
  if (ec) return false;
  out = p.string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return !out.empty();
}

}  // namespace

bool ResolveSnapShotPath(const std::string& app_directory, const std::string& path,
                         SnapShotPath& out) {
  if (path.empty() || path.find(':') != std::string::npos) return false;
  const unsigned char first = static_cast<unsigned char>(path[0]);
  if (first == '\\' || first == '/') return false;

  std::vector<std::string> parts = SplitPath(path);
  const std::string name = parts.back();
  parts.pop_back();
  if (name.empty() || name == "." || name == "..") return false;
  std::vector<std::string> folders;
  for (const std::string& p : parts) {
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (folders.empty()) return false;  // above the application folder
      folders.pop_back();
      continue;
    }
    folders.push_back(p);
  }
  if (folders.empty()) return false;
  bool allowed = false;
  for (const char* f : kAllowedFolders) allowed = allowed || AsciiEqualIgnoringCase(folders[0], f);
  if (!allowed) return false;

  out.root = app_directory + folders[0] + "\\";
  out.folder = app_directory;
  for (const std::string& f : folders) out.folder += f + "\\";
  out.file = out.folder + name;
  return true;
}

bool SnapShotFolderIsContained(const SnapShotPath& path) {
  std::string root, folder;
  if (!Resolved(path.root, root) || !Resolved(path.folder, folder)) return false;
  // Whole components only, so that "snapshot2" never passes for "snapshot".
  return folder == root ||
         (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
          folder[root.size()] == '/');
}
