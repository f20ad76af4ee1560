// Path and text helpers of the library. Texts are code page 932 (the system code page of the
// target systems): the path functions split the way the platform's path splitter does,
// backslash and slash both separating, a drive being a letter and a colon, and the second byte
// of a double-byte character never taken for a separator. Program paths are OS paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nexo {

// The code page of every text here; 0 (the system code page) means the same.
constexpr int kSystemCodePage = 932;

// Drive + directory ("C:/data/" of "C:/data/a.txt"); empty for a bare file name.
std::string GetParentDirectory(const std::string& path);
// File name + extension.
std::string GetFileName(const std::string& path);
std::string GetFileNameWithoutExtension(const std::string& path);
// The extension with its dot; empty when there is none. ".bashrc" is all extension.
std::string GetFileExtension(const std::string& path);

// The program file's folder as an OS path, ending with '/', however long.
std::string GetModuleDirectory();
// The program file's name without extension ("Stowbox").
std::string GetModuleName();

// Every backslash that is not the second byte of a double-byte character becomes "/".
std::string ToSlashPath(const std::string& path);
// Replaces up to `most` matches of pattern found from `start`, stopping at a match at or past
// `end` (0: the source's length); the rest of the source is copied to its end. A one-byte
// pattern right after a lead byte is taken as that character's second byte and skipped.
// An empty pattern replaces nothing.
std::string ReplaceAll(const std::string& source, const std::string& pattern,
                       const std::string& replacement, int32_t most, int32_t start, int32_t end);

// printf-style formatting into a text of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Conversions between code page 932 and 16-bit wide text, each of the whole text with its
// terminator: the result's last character is the NUL. Empty for another code page.
std::string ToMultiByte(const std::u16string& wide, int code_page);
std::u16string ToWide(const std::string& text, int code_page);

// Leading spaces and tabs and trailing NULs, spaces and tabs removed; the result ends with the
// terminating NUL (as the conversions leave it). An empty text comes back as it is.
std::string Trim(const std::string& text);
// The non-empty pieces between any of the delimiter characters.
std::vector<std::string> Split(const std::string& text, const std::string& delimiters);
// The C library's conversions (leading blanks skipped, stopping at the first character that
// does not fit, 0 when nothing fits), the integer saturated to 32 bits as on the target systems.
int32_t ToInteger(const std::string& text);
double ToDouble(const std::string& text);

}  // namespace nexo
