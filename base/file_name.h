// Splitting internal paths (code page 932, Windows form) into folder and file name. Both "\"
// and "/" separate, and a drive ("C:") is dropped like a folder; the 0x5C trail byte of a
// double-byte character such as 表 or ソ never splits.
#pragma once

#include <string>

// The file name with its extension: "img\Font.png" gives "Font.png".
std::string GetFileNameWithExtension(const std::string& path);

// The drive and folder part, with its final separator: "script\a\b.txt" gives "script\a\"; a
// path without a folder gives "".
std::string GetFileDirectory(const std::string& path);
