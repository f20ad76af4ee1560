// The player list's scan of player\ for player scripts, loose and inside PACK_FILE archives.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "app/system.h"
#include "base/pack_file.h"
#include "base/text_util.h"
#include "platform/cp932.h"
#include "platform/fs.h"

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kBuiltInPlayers = "SORAN,TELVIA,";
constexpr const char* kPlayerFolder = "player\\";
constexpr const char* kMarkerJapanese = "クイルベイン[Player]";
constexpr const char* kMarker = "Quillvane[Player]";
}  // namespace texts

// Folders that hold a player's media, never its scripts (compared without regard to case).
const char* const kSkippedFolders[] = {"img", "se", "bgm", "wav"};
// Media files by extension (compared case-sensitively: "a.PNG" is searched).
const char* const kSkippedExtensions[] = {".mid", ".wav", ".mp3", ".ogg", ".bmp", ".png", ".jpg"};
// A file of this many bytes or fewer cannot hold a player script.
constexpr int64_t kMinimumFileSize = 9;
// A tree deeper than this is no player folder, and the cap ends any cycle the links-not-followed
// rule cannot see (bind mounts).
constexpr int kMaxFolderDepth = 32;
// Files are searched in pieces of this size, so an unrelated large file never needs its size in
// memory.
constexpr size_t kSearchChunk = 64 * 1024;

constexpr char kPackMagic[10] = {'P', 'A', 'C', 'K', '_', 'F', 'I', 'L', 'E', '\0'};

// The extension as the Windows path split gives it: from the last '.' of the name on.
std::string_view Extension(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool SkippedFolder(std::string_view name) {
  return std::any_of(std::begin(kSkippedFolders), std::end(kSkippedFolders),
                     [&](const char* s) { return AsciiEqualIgnoringCase(name, s); });
}

bool SkippedFile(std::string_view name) {
  if (name == "." || name == "..") return true;
  std::string_view ext = Extension(name);
  return std::any_of(std::begin(kSkippedExtensions), std::end(kSkippedExtensions),
                     [&](const char* s) { return ext == s; });
}

const std::array<std::string, 2>& Markers() {
  static const std::array<std::string, 2> markers = {cp932::Lit(texts::kMarkerJapanese),
                                                     std::string(texts::kMarker)};
  return markers;
}

bool HoldsMarker(std::string_view data) {
  for (const std::string& m : Markers()) {
    if (data.find(m) != std::string_view::npos) return true;
  }
  return false;
}

// Reads the open file piece by piece; each piece keeps the tail of the one before, one byte
// shorter than the longest marker, so a marker across two pieces is still found.
bool FileHoldsMarker(plat::File& file) {
  size_t overlap = 0;
  for (const std::string& m : Markers()) overlap = std::max(overlap, m.size() - 1);
  std::string window;
  std::string chunk(kSearchChunk, '\0');
  while (true) {
    size_t n = file.Read(chunk.data(), chunk.size());
    if (n == 0) return false;
    window.append(chunk.data(), n);
    if (HoldsMarker(window)) return true;
    if (window.size() > overlap) window.erase(0, window.size() - overlap);
  }
}

// The names of the archive's entries that hold a marker, each followed by ";".
std::string ArchivePlayerEntries(const std::string& path) {
  CPackFile archive;
  if (archive.Open(path) == 0) return {};
  std::string found;
  for (const std::string& name : archive.GetEntryNames()) {
    // Kept: entries load by name, so of two entries of one name the first is searched twice.
    if (archive.LoadEntry(name) == 0) continue;
    std::string_view data(reinterpret_cast<const char*>(archive.GetEntryData()),
                          archive.GetEntrySize());
    if (HoldsMarker(data)) found += name + ";";
  }
  return found;
}

}  // namespace

std::string CSystem::BuildPlayerList(const std::string& app_directory) {
  std::vector<std::string> found;
  ScanPlayerScripts(app_directory, app_directory + texts::kPlayerFolder, found);
  std::sort(found.begin(), found.end());  // by bytes: char_traits<char> compares unsigned
  std::string list = texts::kBuiltInPlayers;
  for (const std::string& entry : found) list += entry + ",";
  return list;
}

void CSystem::ScanPlayerScripts(const std::string& app_directory, const std::string& folder,
                                std::vector<std::string>& list, int depth) {
  if (depth > kMaxFolderDepth) return;
  const std::string relative_folder = folder.compare(0, app_directory.size(), app_directory) == 0
                                          ? folder.substr(app_directory.size())
                                          : folder;
  for (const plat::DirectoryEntry& entry : plat::ListDirectory(folder)) {
    const std::string path = folder + entry.name;
    if (entry.isDirectory) {
      // A linked folder is not entered: a link to a parent would make the scan endless.
      if (entry.isSymlink || SkippedFolder(entry.name)) continue;
      ScanPlayerScripts(app_directory, path + "\\", list, depth + 1);
      continue;
    }
    // Pipes, devices and sockets are no scripts (and a pipe would block the read).
    if (!entry.isRegularFile || SkippedFile(entry.name)) continue;

    plat::File file;
    if (!file.OpenRead(path) || file.Size() <= kMinimumFileSize) continue;
    char head[sizeof kPackMagic] = {};
    size_t n = file.Read(head, sizeof head);
    if (n == sizeof head && std::memcmp(head, kPackMagic, sizeof head) == 0) {
      file.Close();
      std::string names = ArchivePlayerEntries(path);
      if (!names.empty()) list.push_back(relative_folder + entry.name + "-" + names);
      continue;
    }
    if (file.Seek(0, plat::File::kBegin) != 0) continue;
    if (FileHoldsMarker(file)) list.push_back(relative_folder + entry.name);
  }
}
