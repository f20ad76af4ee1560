/*
 * Splits a path at one offset, the end of its drive and folder part, so that folder and file name
 * joined again always give the original path.
 */
#include "base/file_name.h"

#include "platform/cp932.h"

namespace {

// Length of the drive and folder part.
size_t DirectoryLength(const std::string& path) {
  size_t length = 0;
  // Covers a drive without a separator: "C:a.txt" gives 2, hence the name "a.txt".
  if (path.size() >= 2 && path[1] == ':' && !cp932::IsLeadByte(static_cast<unsigned char>(path[0]))) {
    length = 2;
  }
  size_t i = 0;
  while (i < path.size()) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    // Both bytes are skipped, so a 0x5C trail byte is never tested as a separator. A lead byte at
    // the very end just ends the loop.
    if (cp932::IsLeadByte(c)) {
      i += 2;
      continue;
    }
    if (c == '\\' || c == '/') length = i + 1;
    ++i;
  }
  return length;
}

}  // namespace

std::string GetFileNameWithExtension(const std::string& path) {
  return path.substr(DirectoryLength(path));
}

std::string GetFileDirectory(const std::string& path) {
  return path.substr(0, DirectoryLength(path));
}
