// Text and path helpers of the script hosts: replacing every occurrence of a pattern, the ".\"
// rule of relative paths, and the test that a path stays inside a folder.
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
