#include "base/confined_path.h"

#include <filesystem>
#include <system_error>

#include "platform/cp932.h"
#include "platform/fs.h"
#include "platform/whole_file.h"

namespace {

// The OS form with every link among the existing parts followed; no trailing '/'. A chain of
// links in the last part is followed first, as the file writer follows it, so that a dangling
// link (which the canonical form takes for a missing name) cannot lead a write out unseen.
bool Resolved(const std::string& internal, std::string& out) {
  std::string target;
  if (!plat::ResolveWriteTarget(plat::OsPath(internal), target)) return false;
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(target, ec);
  if (ec) return false;
  out = p.string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return !out.empty();
}

}  // namespace

std::vector<std::string> SplitPathParts(const std::string& path) {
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

std::optional<std::vector<std::string>> CollapseRelativePath(const std::string& path) {
  if (path.empty() || path.find(':') != std::string::npos) return std::nullopt;
  const unsigned char first = static_cast<unsigned char>(path[0]);
  if (first == '\\' || first == '/') return std::nullopt;
  std::vector<std::string> kept;
  for (const std::string& part : SplitPathParts(path)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return std::nullopt;  // above the start
      kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  return kept;
}

bool StaysInsideAfterLinks(const std::string& root, const std::string& inner, bool may_equal) {
  std::string r, in;
  if (!Resolved(root, r) || !Resolved(inner, in)) return false;
  if (in == r) return may_equal;
  return in.size() > r.size() && in.compare(0, r.size(), r) == 0 &&
         (r == "/" || in[r.size()] == '/');
}

std::optional<std::string> ConfineToAppFolder(const std::string& app_directory,
                                              const std::string& relative_path) {
  const std::optional<std::vector<std::string>> kept = CollapseRelativePath(relative_path);
  if (!kept || kept->empty()) return std::nullopt;
  std::string joined;
  for (const std::string& part : *kept) joined += (joined.empty() ? "" : "\\") + part;
  if (!StaysInsideAfterLinks(app_directory, app_directory + joined, false)) return std::nullopt;
  return joined;
}
