/*
 * Finds scripts on disk in two ways. ScanScriptTree walks a folder and its subfolders, asks the
 * system task's index first and opens a file only when the index has no match. ScanScriptFolder
 * lists a single folder, always reads its files and adds the subfolders as rows of their own. Both
 * pass opened files to ReadFile, which tells archives from plain text and lists what
 * ReadScriptHeader accepts. Folder arguments must end in "\", since names are appended directly.
 */
#include "frontend/script_scan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/pack_file.h"
#include "base/system_task.h"
#include "frontend/script_header.h"
#include "platform/cp932.h"
#include "platform/fs.h"

namespace {

// Folders that hold a script's media, never its scripts (any letter case).
const char* const kMediaFolders[] = {"img", "se", "bgm", "wav"};
// Media files by extension, compared with their case: "a.PNG" is read.
const char* const kMediaExtensions[] = {".mid", ".wav", ".mp3", ".ogg", ".bmp", ".png", ".jpg"};
// The recursive scan takes no file shorter than this for a script.
constexpr int64_t kMinimumScriptSize = 10;
// The closing NUL belongs to the signature, so all ten bytes must match.
constexpr char kPackMagic[10] = {'P', 'A', 'C', 'K', '_', 'F', 'I', 'L', 'E', '\0'};
const char* const kFolderTitle = "[DIR.] ";

// Folds only A to Z; bytes from 0x80 up are compared as they are.
bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsMediaFolder(std::string_view name) {
  return std::any_of(std::begin(kMediaFolders), std::end(kMediaFolders),
                     [&](const char* s) { return AsciiEqualIgnoringCase(name, s); });
}

// The extension as the path split gives it: from the last '.' of the name on.
bool IsMediaFile(std::string_view name) {
  // Only the last dot counts, so "a.txt.png" is a media file and "a.png.txt" is not. A name
  // without a dot is never one.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = name.substr(dot);
  return std::any_of(std::begin(kMediaExtensions), std::end(kMediaExtensions),
                     [&](const char* s) { return ext == s; });
}

std::string Relative(const std::string& app_directory, const std::string& folder) {
  // With "C:\game\" as the application folder, "C:\game\script\" becomes "script\". A folder
  // outside it is kept whole.
  return folder.compare(0, app_directory.size(), app_directory) == 0
             ? folder.substr(app_directory.size())
             : folder;
}

// A script read: listed, and with a system task also added to its new index.
void ReadScript(ScriptEntry& entry, std::string_view text, std::vector<ScriptEntry>& out,
                CSystemTask* index) {
  // A text without a script marker, or one of a player, is dropped here and reaches neither the
  // list nor the index.
  if (!ReadScriptHeader(text, entry)) return;
  out.push_back(entry);
  if (index != nullptr) index->AddScriptIndex(ToIndexEntry(entry));
}

// Reads the scripts of one opened file: the entries of an archive, or the file's whole text.
// `entry` holds the file's path and time.
void ReadFile(plat::File& file, const std::string& full_path, ScriptEntry entry,
              std::vector<ScriptEntry>& out, CSystemTask* index) {
  const int64_t size = file.Size();
  if (size < 0) return;
  char head[sizeof kPackMagic] = {};
  const size_t n = file.Read(head, sizeof head);
  // A file shorter than the signature cannot be an archive and goes on as plain text with the
  // bytes already read.
  if (n == sizeof head && std::memcmp(head, kPackMagic, sizeof head) == 0) {
    // The archive reader opens the file itself by its path, so this handle is closed first.
    file.Close();
    CPackFile archive;
    if (archive.Open(full_path) == 0) return;
    entry.inArchive = 1;
    for (const std::string& name : archive.GetEntryNames()) {
      if (IsUnsafeEntryName(name) || IsMediaFile(name)) continue;
      // An entry that fails to load is passed over, and the others are still listed.
      if (archive.LoadEntry(name) == 0) continue;
      entry.entryName = name;
      // The view points at data held by the archive object, so the header is read before the next
      // entry is loaded.
      const std::string_view text(reinterpret_cast<const char*>(archive.GetEntryData()),
                                  archive.GetEntrySize());
      // Each entry starts from a fresh copy. Missing keywords leave fields untouched, so a reused
      // object would carry the title or image of the previous script along.
      ScriptEntry script = entry;
      ReadScript(script, text, out, index);
    }
    return;
  }
  // Too large for a script (an archive is never read whole, so its size does not matter).
  if (size > kMaxScriptFileSize) return;
  // The larger of the two counts is used because the file may have grown since its size was taken:
  // with size 4 but 10 bytes read, the copy below still fits.
  std::string text(std::max(static_cast<size_t>(size), n), '\0');
  std::memcpy(text.data(), head, n);
  size_t have = n;
  // A read may deliver less than was asked, so it is repeated until the buffer is full or a read
  // gives nothing.
  while (have < text.size()) {
    const size_t got = file.Read(text.data() + have, text.size() - have);
    if (got == 0) break;
    have += got;
  }
  // Cut to what really arrived, in case the file ended early.
  text.resize(have);
  ReadScript(entry, text, out, index);
}

}  // namespace

// True for a name that is not one plain path component: empty, "." or "..", or holding a
// separator. Archive entries stored with a folder part, such as "sub\a.txt", are therefore not
// listed.
bool IsUnsafeEntryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return true;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (cp932::IsLeadByte(c)) {
      ++i;  // a trail byte may be 0x5C and is no separator
      continue;
    }
    if (c == '\\' || c == '/') return true;
  }
  return false;
}

void ScanScriptTree(const std::string& app_directory, const std::string& folder,
                    CSystemTask* system, std::vector<ScriptEntry>& entries, ScriptScanLog* log,
                    int depth) {
  // Folders below the depth limit are left out silently; whatever was found above them stays in
  // the list.
  if (depth > kMaxScriptFolderDepth) return;
  const std::string relative = Relative(app_directory, folder);
  for (const plat::DirectoryEntry& found : plat::ListDirectory(folder)) {
    if (IsUnsafeEntryName(found.name)) continue;
    const std::string full_path = folder + found.name;
    if (found.isDirectory) {
      // Links to folders are not followed, so a link back to a parent cannot make the walk go
      // round in circles.
      if (found.isSymlink || IsMediaFolder(found.name)) continue;
      ScanScriptTree(app_directory, full_path + "\\", system, entries, log, depth + 1);
      continue;
    }
    if (!found.isRegularFile) continue;

    ScriptEntry entry;
    entry.path = relative + found.name;
    entry.inArchive = 0;
    // Taken before the lookup because the time is part of the index key, along with the path.
    plat::LastWriteTime(full_path, entry.lastWriteTime);
    if (system != nullptr) {
      ScriptIndexEntry key;
      key.path = entry.path;
      key.lastWriteTime = entry.lastWriteTime;
      ScriptIndexList hits;
      if (system->FindScriptIndex(key, hits) != nullptr) {
        // One file can give several records, since an archive has one for each script in it.
        for (const ScriptIndexEntry& record : hits) {
          ScriptEntry cached = FromIndexEntry(record);
          cached.path = entry.path;
          cached.lastWriteTime = entry.lastWriteTime;
          entries.push_back(std::move(cached));
        }
        // The records stand in for the file, which is neither opened nor logged.
        continue;
      }
    }
    if (IsMediaFile(found.name)) continue;
    plat::File file;
    if (!file.OpenRead(full_path)) continue;
    // Logged before the size check, so the log also names files that turn out too short to be
    // scripts.
    if (log != nullptr) log->opened.push_back(full_path);
    if (file.Size() < kMinimumScriptSize) continue;
    ReadFile(file, full_path, entry, entries, system);
  }
}

// Unlike the tree walk, this uses no index, leaves the write time unset, and applies neither the
// media folder names nor the minimum size.
void ScanScriptFolder(const std::string& app_directory, const std::string& folder,
                      std::vector<ScriptEntry>& entries, ScriptScanLog* log) {
  const std::string relative = Relative(app_directory, folder);
  for (const plat::DirectoryEntry& found : plat::ListDirectory(folder)) {
    if (IsUnsafeEntryName(found.name)) continue;
    if (found.isDirectory) {
      if (found.isSymlink) continue;
      ScriptEntry sub;
      sub.type = ScriptEntry::kFolder;
      sub.folder = 1;
      // A folder row carries its bare name behind one space, such as " stage1", and not a path
      // relative to the application folder as script rows do.
      sub.path = " " + found.name;
      sub.title = kFolderTitle + found.name;
      entries.push_back(std::move(sub));
      continue;
    }
    if (!found.isRegularFile || IsMediaFile(found.name)) continue;
    const std::string full_path = folder + found.name;
    plat::File file;
    if (!file.OpenRead(full_path)) continue;
    if (log != nullptr) log->opened.push_back(full_path);
    ScriptEntry entry;
    entry.path = relative + found.name;
    // The null index means that scripts read here are listed but not recorded.
    ReadFile(file, full_path, entry, entries, nullptr);
  }
}
