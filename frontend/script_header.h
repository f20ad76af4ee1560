// The header readers of the front end: what a script file says it is, found by plain substring
// searches over its text (the first occurrence anywhere counts, comments included), and the
// path rules its values follow. Scripts are never compiled to be listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/player_info.h"
#include "base/script_entry.h"
#include "base/script_index.h"
// ResolveRelativePath and ReplaceAll: the one form the script hosts use too.
#include "stg/host/script_path.h"

// The longest header value kept: the readers always took values into a 64 KiB buffer, so a
// longer one is cut here rather than run past it.
constexpr size_t kMaxHeaderValueLength = 65535;
// A player's replay name is at most this many bytes.
constexpr size_t kMaxReplayNameLength = 8;

// The text of a header value: the bracketed text after the first "[" at or after the first
// occurrence of the keyword, nesting counted and comments skipped, cut to
// kMaxHeaderValueLength. False (value untouched) when the keyword or a closed value is missing.
// `text` ends at its first NUL byte or at `size`, whichever comes first.
bool ReadHeaderValue(std::string_view text, const char* keyword, std::string& value);

// CSelectScriptA_All::ParseScriptHeader and CSelectScriptA_Dir::ParseScriptHeader (both alike).
// Fills an entry from a script's text (path, time, archive flag and entry name already set):
// type, title, text, play level, player list, image, BGM (its default first), script version,
// and folder flag 0. False, with the entry untouched, for a text with no script marker or with a
// player marker.
bool ReadScriptHeader(std::string_view text, ScriptEntry& entry);

// Fills a player record from a player script's text (its script path, archive and kind already
// set): "#Menu", "#Text", "#Image" and "#ReplayName" (cut to 8 bytes). The image is taken
// relative to the record's script path as resolved against the chosen script's path. False for
// a text without the player marker.
bool ReadPlayerHeader(std::string_view text, const std::string& chosen_script_path,
                      PlayerInfoRecord& record);

// The folder part of a folder path: the text before its last "\" (double-byte characters are
// stepped over whole); empty when there is no "\" (the parent of "script").
std::string GetParentFolder(const std::string& folder);

// An entry and the script index's record of it, field for field (the folder flag of an entry
// from the index is 0; the list index is the list's to set).
ScriptIndexEntry ToIndexEntry(const ScriptEntry& entry);
ScriptEntry FromIndexEntry(const ScriptIndexEntry& record);
