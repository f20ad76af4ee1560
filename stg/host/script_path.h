// Text and path helpers of the script hosts: replacing every occurrence of a pattern, the ".\"
// rule of relative paths, the test that a path stays inside a folder, and the one gate of every
// file a script names for reading.
#pragma once

#include <string>

// The text with every occurrence of the pattern, found from left to right without overlap,
// replaced. An empty pattern replaces nothing.
std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement);

// A path containing ".\" anywhere is the drive and folder of the base path followed by what
// follows its first ".\" (so "..\a.txt" is a.txt beside the base file); any other path is
// returned as it is.
std::string ResolveRelativePath(const std::string& base_path, const std::string& path);

// True when `path` (internal form) starts with `root` (ending in a separator) and, with "." and
// ".." resolved and both separators honoured, names something strictly inside it: no ".." above
// it and no drive in the rest. The 0x5C trail byte of a double-byte character never separates.
bool IsInsideFolder(const std::string& root, const std::string& path);

// The gate of every file a script names for reading (textures, sounds, music, archives, shot
// data, included files, enemy files): true when the path stays inside the application folder.
// Refused are an empty path, an absolute one or one with a drive, a ".." above the folder, and
// one that an existing link among its parts leads out of it. A refused path loads nothing and
// the built-in gives its usual result for a missing file; a path that passes is used exactly as
// the script wrote it (textures and sounds keep that name).
//   relative_path: relative to the application folder, as the resource loaders take it;
//   full_path: the application folder followed by such a path, as the script files are named.
bool IsScriptReadAllowed(const std::string& relative_path);
bool IsScriptFileReadAllowed(const std::string& full_path);
