/*
 * Checks a snapshot path in two stages: first by its text alone, which fills the struct, then by
 * following links on disk from those results.
 */
#include "app/screenshot_path.h"

#include <optional>
#include <vector>

#include "base/confined_path.h"
#include "base/text_util.h"

namespace {

// The folders under the application folder that scripts may write snapshots into.
const char* const kAllowedFolders[] = {"snapshot", "script", "player"};

}  // namespace

bool ResolveSnapShotPath(const std::string& app_directory, const std::string& path,
                         SnapShotPath& out) {
  const std::string name = SplitPathParts(path).back();
  // Tested on the raw path, since collapsing hides it: "snapshot\a\b\.." becomes "snapshot\a", and
  // "a" would pass for the file name.
  if (name.empty() || name == "." || name == "..") return false;
  std::optional<std::vector<std::string>> folders = CollapseRelativePath(path);
  if (!folders || folders->empty()) return false;
  folders->pop_back();  // the file's name
  if (folders->empty()) return false;
  bool allowed = false;
  for (const char* f : kAllowedFolders) allowed = allowed || AsciiEqualIgnoringCase(folders->front(), f);
  if (!allowed) return false;

  // For "script\..\snapshot\x\a.png" the root ends in "snapshot\" and the folder in "snapshot\x\".
  out.root = app_directory + folders->front() + "\\";
  out.folder = app_directory;
  for (const std::string& f : *folders) out.folder += f + "\\";
  out.file = out.folder + name;
  return true;
}

bool SnapShotPathIsContained(const SnapShotPath& path) {
  return StaysInsideAfterLinks(path.root, path.folder, true) &&
         StaysInsideAfterLinks(path.root, path.file, false);
}
