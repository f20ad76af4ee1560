// The file system as the engine sees it: internal paths (code page 932, Windows form, any
// letter case) turned into OS paths, and the few file operations the engine's files code needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The OS path (UTF-8, '/' separators) of an internal path. The text is converted from code page
// 932 first, so the 0x5C trail byte of a character such as 表 or ソ is never taken for a
// separator; then "\" and "/" both separate. When the exact name does not exist, each
// component is matched against its folder without regard to ASCII letter case (scripts
// written on Windows mix cases); components that match nothing are kept as written, so a file
// about to be created gets the name the caller gave.
std::string OsPath(const std::string& internal_path);

// An open file. Reading opens only regular files (never a folder, device or pipe).
class File {
 public:
  enum Origin { kBegin = 0, kCurrent = 1, kEnd = 2 };

  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // Opens an existing regular file for reading.
  bool OpenRead(const std::string& internal_path);
  // Creates or truncates a regular file for reading and writing.
  bool Create(const std::string& internal_path);
  // False when the close reported an error (for a written file: the data may be lost).
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Bytes read or written; fewer than asked only at the end of the file or on an error.
  size_t Read(void* buffer, size_t n);
  size_t Write(const void* buffer, size_t n);
  // The new position, or -1.
  int64_t Seek(int64_t offset, Origin origin);
  // The file's present size, or -1.
  int64_t Size() const;

 private:
  int fd_ = -1;
};

bool Exists(const std::string& internal_path);
bool IsDirectory(const std::string& internal_path);
bool IsRegularFile(const std::string& internal_path);

// Creates one folder (its parent must exist). False when it cannot be created; an existing
// folder also gives false (callers test first).
bool MakeDirectory(const std::string& internal_path);

struct DirectoryEntry {
  std::string name;  // code page 932
  bool isDirectory = false;
  bool isRegularFile = false;
  bool isSymlink = false;  // the two flags above then describe the link's target
};

// The entries of a folder ("." and ".." left out), sorted by the bytes of their names. A name
// with no code page 932 form cannot be named inside the engine and is left out.
std::vector<DirectoryEntry> ListDirectory(const std::string& internal_path);

// Last-write time as a Windows FILETIME value (100 ns units since 1601-01-01 UTC), which the
// engine's files store.
bool LastWriteTime(const std::string& internal_path, uint64_t& filetime);

bool RenameFile(const std::string& from_internal, const std::string& to_internal);
bool RemoveFile(const std::string& internal_path);

// Writes a whole file or nothing, through the project's one writer (platform/whole_file.h): a
// link is written through, the file's mode and owner are kept, and on any failure the target
// keeps what it held before (or stays absent) with nothing left beside it.
bool WriteFileAtomically(const std::string& internal_path, const void* data, size_t size);

}  // namespace plat
