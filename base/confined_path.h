// Paths that outside input chooses for code to run (a replay's player script and archive, a
// player record's script): kept inside the application folder.
#pragma once

#include <optional>
#include <string>

// The path (relative to the application folder; code page 932, '\' or '/' separators, a 0x5C
// trail byte part of its character) with "." and ".." resolved and '\' separators, when it stays
// inside the folder: refused are an empty path, an absolute one, one with a drive, one naming
// no file, a ".." above the folder, and one that an existing link among its parts leads out of
// the folder.
std::optional<std::string> ConfineToAppFolder(const std::string& app_directory,
                                              const std::string& relative_path);
