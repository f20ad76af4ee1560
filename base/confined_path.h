// Paths that outside input chooses for code to run (a replay's player script and archive, a
// player record's script, the files scripts read and write): kept inside the application folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The components between '\' or '/' separators (code page 932: a 0x5C trail byte is part of its
// character); "a\\b\\" gives "a", "b" and an empty last component.
std::vector<std::string> SplitPathParts(const std::string& path);

// The components of a relative path with empty ones and "." dropped and each ".." taking away
// the one before it. Refused (nullopt): an empty path, an absolute one, one with a drive and one
// whose ".." climbs above its start. The result may be empty (the path names the start itself).
std::optional<std::vector<std::string>> CollapseRelativePath(const std::string& path);

// True when `inner` lies inside `root` (both internal paths; with `may_equal`, also when it is
// `root` itself) once every link among the existing parts of both is followed, and a chain of
// links in the last part even when it names nothing yet (the file writer creates what a
// dangling link names); whole components only, so that "game2" never passes for "game".
bool StaysInsideAfterLinks(const std::string& root, const std::string& inner, bool may_equal);

// The path (relative to the application folder; code page 932, '\' or '/' separators, a 0x5C
// trail byte part of its character) with "." and ".." resolved and '\' separators, when it stays
// inside the folder: refused are an empty path, an absolute one, one with a drive, one naming
// no file, a ".." above the folder, and one that an existing link among its parts leads out of
// the folder.
std::optional<std::string> ConfineToAppFolder(const std::string& app_directory,
                                              const std::string& relative_path);
