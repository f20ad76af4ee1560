// The script folder scans of the front end: the recursive scan under script\ behind the flat
// lists (it asks and fills the system task's script index, so an unchanged script or archive is
// never opened again), and the one-level scan behind the folder view. Loose files and the
// entries of PACK_FILE archives are read by their headers alone.
//
// Both scans pass over what no script can be: folder links (a link to a parent would make the
// scan endless), pipes, devices and sockets (a pipe would block the read), files too large to be
// scripts, and names a path of the engine cannot carry (a "\" in a name, or an archive entry
// named "." or ".." or holding "\" or "/"): such a name would later be split into folders and
// lead a save file or replay out of its folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/script_entry.h"

class CSystemTask;

// What a scan opened, for the callers that want to know (tests, the benchmark).
struct ScriptScanLog {
  std::vector<std::string> opened;  // internal paths, in order
};

// No script is this large; a bigger file is passed over rather than read into memory.
constexpr int64_t kMaxScriptFileSize = 64 << 20;
// Folders below script\ deeper than this are not scanned (a cycle of bind mounts would be
// endless).
constexpr int kMaxScriptFolderDepth = 32;

// CSelectScriptA_All::ScanScripts, behind the flat lists.
// Recursive scan of `folder` (internal, ending in "\", inside `app_directory`): appends one entry
// per script found. With a system task, each file's (path, last-write time) is looked up in the
// cached index first: a hit gives its records without opening the file; each script read is
// added to the new index. Folders named img, se, bgm and wav (any letter case) are not entered.
void ScanScriptTree(const std::string& app_directory, const std::string& folder,
                    CSystemTask* system, std::vector<ScriptEntry>& entries,
                    ScriptScanLog* log = nullptr, int depth = 0);

// CSelectScriptA_Dir::ScanFolder, behind the folder view.
// One-level scan of `folder` (internal, ending in "\"): a folder entry per sub-folder (type 4,
// path " " + name, title "[DIR.] " + name), then an entry per script of the folder's files and
// archives, in the file system's order. No index is used.
void ScanScriptFolder(const std::string& app_directory, const std::string& folder,
                      std::vector<ScriptEntry>& entries, ScriptScanLog* log = nullptr);

// True for a name the scans pass over because an engine path cannot carry it.
bool IsUnsafeEntryName(const std::string& name);
