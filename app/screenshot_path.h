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

// True while the file's folder, with every link among its existing parts followed, still lies
// inside its allowed folder (itself followed): a link placed in one of the folders cannot lead a
// write out of it.
bool SnapShotFolderIsContained(const SnapShotPath& path);
