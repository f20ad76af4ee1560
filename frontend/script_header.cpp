/*
 * Reads what a script or player file says about itself by searching its text for markers and "#"
 * keywords. ReadHeaderValue does the work for both readers and leaves its target alone when a
 * value is missing, which the readers rely on for defaults. The records passed in must already
 * hold their paths, because image and music paths are resolved against them. The rest finds a
 * parent folder and copies entries to and from index records.
 */
#include "frontend/script_header.h"

#include <cstring>

#include "base/file_name.h"
#include "base/text_util.h"
#include "platform/cp932.h"
#include "stg/play/play_start.h"

namespace {

namespace texts {
const char* const kMarker = "#Quillvane";
const char* const kMarkerJapanese = "#クイルベイン";
const char* const kPlayer = "#Quillvane[Player]";
const char* const kPlayerJapanese = "#クイルベイン[Player]";
const char* const kStage = "#Quillvane[Stage]";
const char* const kStageJapanese = "#クイルベイン[Stage]";
const char* const kPlural = "#Quillvane[Plural]";
const char* const kPluralJapanese = "#クイルベイン[Plural]";
const char* const kSequence = "#Quillvane(連続再生)";
const char* const kSequenceJapanese = "#クイルベイン(連続再生)";
}  // namespace texts

const char* const kTitle = "#Title";
const char* const kText = "#Text";
const char* const kPlayLevel = "#PlayLevel";
const char* const kPlayerList = "#Player";
const char* const kImage = "#Image";
const char* const kBgm = "#BGM";
const char* const kScriptVersion = "#ScriptVersion";
const char* const kMenu = "#Menu";
const char* const kReplayName = "#ReplayName";
const char* const kDefaultBgm = "bgm\\bgm.wav";

// The text as the readers see it: up to its first NUL byte.
std::string_view AsCString(std::string_view text) {
  // A NUL at offset 5 leaves the first 5 bytes; without a NUL the whole view is kept. This bounds
  // every later search.
  const void* nul = std::memchr(text.data(), '\0', text.size());
  return nul == nullptr ? text : text.substr(0, static_cast<const char*>(nul) - text.data());
}

bool Holds(std::string_view text, const char* marker) {
  return text.find(marker) != std::string_view::npos;
}

bool HoldsEither(std::string_view text, const char* marker, const char* japanese) {
  // Both spellings are converted to code page 932 first, because the search compares raw bytes
  // with the script's text.
  return Holds(text, cp932::Lit(marker).c_str()) || Holds(text, cp932::Lit(japanese).c_str());
}

bool IsPlayerText(std::string_view text) {
  return HoldsEither(text, texts::kPlayer, texts::kPlayerJapanese);
}

}  // namespace

bool ReadHeaderValue(std::string_view text, const char* keyword, std::string& value) {
  text = AsCString(text);
  const size_t at = text.find(keyword);
  if (at == std::string_view::npos) return false;
  std::string found;
  const char* end = text.data() + text.size();
  // The end pointer keeps the bracket search inside the view, which need not end in a NUL.
  if (ExtractBracketText(found, text.data() + at, "[", "]", end) == nullptr) return false;
  if (found.size() > kMaxHeaderValueLength) found.resize(kMaxHeaderValueLength);
  // The caller's string is written only here, after every check has passed, so a default set
  // beforehand survives a missing or unclosed value.
  value = std::move(found);
  return true;
}

bool ReadScriptHeader(std::string_view text, ScriptEntry& entry) {
  text = AsCString(text);
  // The plain marker is the beginning of all the longer ones, so this test lets every kind through
  // and the tests below tell them apart. Nothing in the entry may be written before both
  // rejections are past.
  if (!HoldsEither(text, texts::kMarker, texts::kMarkerJapanese)) return false;
  if (IsPlayerText(text)) return false;
  if (HoldsEither(text, texts::kStage, texts::kStageJapanese)) {
    entry.type = ScriptEntry::kStage;
  } else if (HoldsEither(text, texts::kSequence, texts::kSequenceJapanese) ||
             HoldsEither(text, texts::kPlural, texts::kPluralJapanese)) {
    entry.type = ScriptEntry::kPlural;
  } else {
    // What remains has the plain marker but no stage or plural form, so an unknown bracket word
    // also ends up as a single script.
    entry.type = ScriptEntry::kSingle;
  }
  // The results are ignored on purpose: a missing keyword leaves the field as the caller passed
  // it, so the caller must pass a fresh entry.
  ReadHeaderValue(text, kTitle, entry.title);
  ReadHeaderValue(text, kText, entry.text);
  ReadHeaderValue(text, kPlayLevel, entry.playLevel);
  ReadHeaderValue(text, kPlayerList, entry.player);
  if (ReadHeaderValue(text, kImage, entry.image)) {
    entry.image = ResolveRelativePath(entry.path, entry.image);
  }
  entry.bgm = kDefaultBgm;
  // Only a path given by the script is resolved against the script's own path; the default stays
  // as written.
  if (ReadHeaderValue(text, kBgm, entry.bgm)) entry.bgm = ResolveRelativePath(entry.path, entry.bgm);
  entry.scriptVersion = 1;
  std::string version;
  // A value that is found replaces the 1 by its leading number, so "[2]" gives 2.
  if (ReadHeaderValue(text, kScriptVersion, version)) entry.scriptVersion = ParseLeadingInt(version);
  entry.folder = 0;
  return true;
}

bool ReadPlayerHeader(std::string_view text, const std::string& chosen_script_path,
                      PlayerInfoRecord& record) {
  text = AsCString(text);
  if (!IsPlayerText(text)) return false;
  ReadHeaderValue(text, kMenu, record.menuText);
  ReadHeaderValue(text, kText, record.text);
  std::string image;
  if (ReadHeaderValue(text, kImage, image)) {
    // Two steps: the inner call resolves the player script's path against the chosen script, and
    // the outer one resolves the image against that result.
    record.imagePath =
        ResolveRelativePath(ResolveRelativePath(chosen_script_path, record.scriptPath), image);
  }
  std::string name;
  if (ReadHeaderValue(text, kReplayName, name)) {
    // The limit counts bytes, not characters: "ABCDEFGHIJ" becomes "ABCDEFGH".
    if (name.size() > kMaxReplayNameLength) name.resize(kMaxReplayNameLength);
    record.replayName = name;
  }
  return true;
}

std::string GetParentFolder(const std::string& folder) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < folder.size(); ++i) {
    // The second byte of a double-byte character can be 0x5C, the code of "\", so both bytes are
    // stepped over: one here, one by the loop.
    if (cp932::IsLeadByte(static_cast<unsigned char>(folder[i]))) {
      ++i;
      continue;
    }
    if (folder[i] == '\\') last = i;
  }
  // "script\a\b" gives "script\a", and "script" gives an empty string.
  return last == std::string::npos ? std::string() : folder.substr(0, last);
}

// Must stay the mirror of FromIndexEntry: a field copied in only one of them is lost when a script
// is listed from the index instead of its file.
ScriptIndexEntry ToIndexEntry(const ScriptEntry& entry) {
  ScriptIndexEntry r;
  r.lastWriteTime = entry.lastWriteTime;
  r.type = entry.type;
  r.version = entry.scriptVersion;
  r.archive = entry.inArchive;
  r.path = entry.path;
  r.entryName = entry.entryName;
  r.title = entry.title;
  r.text = entry.text;
  r.image = entry.image;
  r.bgm = entry.bgm;
  r.playLevel = entry.playLevel;
  r.player = entry.player;
  return r;
}

ScriptEntry FromIndexEntry(const ScriptIndexEntry& r) {
  ScriptEntry entry;
  entry.lastWriteTime = r.lastWriteTime;
  entry.type = r.type;
  entry.scriptVersion = r.version;
  entry.inArchive = r.archive;
  entry.path = r.path;
  entry.entryName = r.entryName;
  entry.title = r.title;
  entry.text = r.text;
  entry.image = r.image;
  entry.bgm = r.bgm;
  entry.playLevel = r.playLevel;
  entry.player = r.player;
  entry.folder = 0;
  return entry;
}
