#include "base/confined_path.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/cp932.h"
#include "platform/fs.h"

namespace {

// The components between separators; a double-byte character is never split.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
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

// The OS form with every link among the existing parts followed; no trailing '/'.
bool Resolved(const std::string& internal, std::string& out) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(plat::OsPath(internal), ec);
  if (ec) return false;
  out = p.string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return !out.empty();
}

}  // namespace

std::optional<std::string> ConfineToAppFolder(const std::string& app_directory,
                                              const std::string& relative_path) {
  if (relative_path.empty() || relative_path.find(':') != std::string::npos) return std::nullopt;
  const unsigned char first = static_cast<unsigned char>(relative_path[0]);
  if (first == '\\' || first == '/') return std::nullopt;

  std::vector<std::string> kept;
  for (const std::string& part : SplitPath(relative_path)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return std::nullopt;  // above the application folder
      kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  if (kept.empty()) return std::nullopt;
  std::string joined;
  for (const std::string& part : kept) joined += (joined.empty() ? "" : "\\") + part;

  std::string root, target;
  if (!Resolved(app_directory, root) || !Resolved(app_directory + joined, target)) {
    return std::nullopt;
  }
  // Whole components only, so that "game2" never passes for "game".
  if (target.size() <= root.size() || target.compare(0, root.size(), root) != 0 ||
      (root != "/" && target[root.size()] != '/')) {
    return std::nullopt;
  }
  return joined;
}
