/*
 * Collects the replays of one script by reading file headers and comparing their identity with the
 * one made from the script's path and title. The ten numbered slots are tried first and the folder
 * listing second, so the slots lead the result.
 */
#include "frontend/replay_list.h"

#include "base/text_util.h"
#include "platform/app_dir.h"
#include "platform/fs.h"

std::string ReplayScriptPath(const ScriptEntry& entry) {
  return entry.inArchive == 1 ? entry.entryName : entry.path;
}

std::vector<ReplayListEntry> FindScriptReplays(const ScriptEntry& entry) {
  std::vector<ReplayListEntry> found;
  const std::string script = ReplayScriptPath(entry);
  const std::string identity = ReplayIdentityOf(script, entry.title);
  const std::string folder = plat::AppDirectory() + "replay\\";
  auto add = [&](const std::string& label, const std::string& path) {
    ReplayListEntry e;
    if (ReadReplayForList(path, e.header, e.replayName) != ReplayListRead::kHeader ||
        e.header.identity != identity) {
      return false;
    }
    e.label = label;
    e.path = path;
    found.push_back(std::move(e));
    return true;
  };
  for (int i = 0; i < 10; ++i) {
    add(FormatString("No.%.2d", i), plat::AppDirectory() + ReplaySlotPath(script, i));
  }
  // Everything found up to here came from a slot. The folder holds those files too, so the loop
  // below compares paths with these entries and does not list a slot again as "User".
  const size_t numbered = found.size();
  for (const plat::DirectoryEntry& d : plat::ListDirectory(folder)) {
    // Folders, devices and links to them are never read; names beginning with a dot are the
    // temporary files of a save in progress.
    if (!d.isRegularFile || d.name.empty() || d.name[0] == '.') continue;
    const std::string path = folder + d.name;
    bool listed = false;
    for (size_t k = 0; k < numbered; ++k) listed = listed || found[k].path == path;
    if (!listed) add("User", path);
  }
  return found;
}
