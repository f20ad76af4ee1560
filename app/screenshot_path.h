// Where a script's snapshot may be written: its path, relative to the application folder, is
// resolved and confined to the folders snapshot\, script\ and player\ there.
#pragma once

#include <string>

struct SnapShotPath {
  std::string root;    // the allowed folder it lies in: application folder + "snapshot\" ...
  std::string folder;  // the file's folder, internal, ending with '\'
  std::string file;    // folder + file name
};

// Resolves "." and ".." in the path (code page 932, '\' or '/' separators; a 0x5C trail byte is
// part of its character). Refused (false): an empty path, an absolute path or one with a drive,
// a path naming no file, a ".." above the application folder and any folder outside the three.
// The first folder is compared without regard to ASCII letter case, as the file system finds it.
bool ResolveSnapShotPath(const std::string& app_directory, const std::string& path,
                         SnapShotPath& out);

// True while the file's folder and the file, with every link among their existing parts
// followed (a link at the file's name too, since the writer writes the file it names), still lie
// inside their allowed folder (itself followed): a link placed in one of the folders cannot lead
// a write out of it.
bool SnapShotPathIsContained(const SnapShotPath& path);
