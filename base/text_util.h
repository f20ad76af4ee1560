// Text helpers of the script header readers and script loaders: bracketed sections and words
// cut out of script text (code page 932), folder creation, printf-style formatting, the filling
// of system texts and the one case-insensitive ASCII comparison.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Finds the first occurrence of `open` in the NUL-terminated `text` and copies what follows it
// up to the matching closing character (only the first characters of `open` and `close` are
// counted, nesting included; "//" and "/* */" comments are skipped and their brackets do not
// count; double-byte characters are passed over whole; double quotes are not special) into
// `destination`, without the closing character. `end`, when not null, limits the scan (the
// byte at `end` and beyond are never read). Returns text + the length of the section from the
// opening through the closing character (callers take result − text as that length, or test it
// for null), or null when `open` is missing, the section is not closed, or a double-byte
// character is cut by the end of the text.
const char* ExtractBracketText(std::string& destination, const char* text, const char* open,
                               const char* close, const char* end);

// Skips spaces, tabs and line feeds (not carriage returns), then one "//" or "/* */" comment,
// and copies the word that follows (letters, digits and # $ - . @ \ _) into `destination`.
// Returns the position of the first character after the word (the word may be empty), or null
// when `end` is reached first (a word copied up to `end` stays in `destination`). Never reads
// at or beyond `end`; a null `end` means the end of the NUL-terminated text.
const char* ReadNextWord(std::string& destination, const char* source, const char* end);

// Creates the folders of an internal path (backslash-separated, code page 932), each missing
// prefix in turn; a final part without a backslash after it is created as a folder too.
// 1 on success (an empty path included), 0 when a folder cannot be created or a prefix exists
// but is no folder.
int MakeDirectories(const std::string& path);

// printf-style formatting, cut at kMaxFormattedLength bytes. Never pass outside text as the
// format.
constexpr size_t kMaxFormattedLength = 1023;  // the size the engine's texts were always cut to
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A system text (a UTF-8 literal of a module's table) in code page 932 with each "%s" and "%d"
// filled in order by the given texts (a number comes already written out). Fills are taken as
// they stand and never read as a format, and nothing is cut: names and paths may be long and
// hold any bytes. A code page 932 trail byte is never '%', so the scan cannot split a
// character; a mark left without a fill stays as it is.
std::string FillText(const char* utf8_text, std::initializer_list<std::string_view> fills);

// Whether two names are equal apart from the case of the ASCII letters A-Z; every other byte
// (double-byte characters included) must match exactly.
bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b);
