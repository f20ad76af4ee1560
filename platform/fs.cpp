/*
 * Gives file access by CP932 paths, with either slash and any ASCII letter case, on a POSIX file
 * system that may tell cases apart. The path functions and the File openers first go through
 * OsPath, which looks for the existing spelling, and then make the system call; an empty path
 * fails. File owns one descriptor, with -1 for closed, and its reads and writes carry on after
 * partial transfers. ListDirectory goes the other way and hands names back in CP932.
 */
#include "platform/fs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp932.h"
#include "platform/whole_file.h"

namespace plat {
namespace {

bool AsciiEqualIgnoringCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Folds A to Z alone; other bytes must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return a[i] == '\0' && i == b.size();
}

std::string Join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

bool LstatOk(const std::string& os_path) {
  struct stat st;
  return ::lstat(os_path.c_str(), &st) == 0;
}

// The entry of a folder whose name equals the component apart from ASCII letter case; of
// several, the smallest by bytes, so that the same tree always resolves the same way.
bool FindIgnoringCase(const std::string& folder, const std::string& component, std::string& found) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (dirent* e = ::readdir(dir)) {
    if (!AsciiEqualIgnoringCase(e->d_name, component)) continue;
    // readdir promises no order, so the smallest is kept: with both "Save" and "SAVE" present,
    // "save" finds "SAVE".
    if (!any || std::strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
    any = true;
  }
  ::closedir(dir);
  return any;
}

bool StatOs(const std::string& internal_path, struct stat& st) {
  std::string os = OsPath(internal_path);
  return !os.empty() && ::stat(os.c_str(), &st) == 0;
}

// Opens a file for reading or writing and refuses anything but a regular file. O_NONBLOCK keeps
// a named pipe from blocking the open; it is cleared again for a regular file.
int OpenRegular(const std::string& internal_path, int flags) {
  std::string os = OsPath(internal_path);
  if (os.empty()) return -1;
  int fd;
  do {
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal. The mode 0666, less
    // the umask, counts only when O_CREAT makes the file.
    fd = ::open(os.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  // Asked of the descriptor, so the answer concerns what was really opened, even if the name
  // changes meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::string OsPath(const std::string& internal_path) {
  // Must come before the slashes are changed: in CP932 the backslash byte 0x5C can be the second
  // half of a character, while in UTF-8 it is never part of a longer one.
  std::string utf8 = cp932::ToUtf8(internal_path);
  std::string path;
  path.reserve(utf8.size());
  for (char c : utf8) {
    if (c == '\\') c = '/';
    if (c == '/' && !path.empty() && path.back() == '/') continue;
    path += c;
  }
  if (path.empty() || LstatOk(path)) return path;

  bool absolute = path.front() == '/';
  bool trailing = path.size() > 1 && path.back() == '/';
  std::string out = absolute ? "/" : "";
  bool missing = false;  // once a folder is missing, nothing below it can be matched
  size_t i = absolute ? 1 : 0;
  // With data/foo.txt on disk, "DATA\Foo.txt" resolves to "data" and then to "data/foo.txt"; an
  // exact name is preferred at each step.
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string component = path.substr(i, j - i);
    i = j + 1;
    if (component.empty()) continue;
    std::string exact = Join(out, component);
    if (missing || component == "." || component == ".." || LstatOk(exact)) {
      out = exact;
      continue;
    }
    std::string found;
    if (FindIgnoringCase(out, component, found)) {
      out = Join(out, found);
    } else {
      // An unmatched name keeps the spelling asked for, so Create and MakeDirectory can make it
      // inside the folders matched so far.
      out = exact;
      missing = true;
    }
  }
  if (trailing && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

File::~File() { Close(); }

// The source is left closed, so its destructor cannot close the descriptor that moved.
File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::OpenRead(const std::string& internal_path) {
  // A file already open is closed first, so a failed open leaves the object closed.
  Close();
  fd_ = OpenRegular(internal_path, O_RDONLY);
  return fd_ >= 0;
}

bool File::Create(const std::string& internal_path) {
  Close();
  fd_ = OpenRegular(internal_path, O_RDWR | O_CREAT | O_TRUNC);
  return fd_ >= 0;
}

bool File::Close() {
  if (fd_ < 0) return true;
  int r = ::close(fd_);
  // Forgotten even if close fails: Linux has released the number by then, and a second close could
  // hit another file.
  fd_ = -1;
  return r == 0;
}

size_t File::Read(void* buffer, size_t n) {
  if (fd_ < 0) return 0;
  char* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Zero is the end of the file; the caller sees a short count both here and after an error.
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

size_t File::Write(const void* buffer, size_t n) {
  if (fd_ < 0) return 0;
  const char* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd_, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (w == 0) break;
    done += static_cast<size_t>(w);
  }
  return done;
}

int64_t File::Seek(int64_t offset, Origin origin) {
  if (fd_ < 0) return -1;
  int whence = origin == kCurrent ? SEEK_CUR : origin == kEnd ? SEEK_END : SEEK_SET;
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t File::Size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool Exists(const std::string& internal_path) {
  struct stat st;
  return StatOs(internal_path, st);
}

bool IsDirectory(const std::string& internal_path) {
  struct stat st;
  return StatOs(internal_path, st) && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& internal_path) {
  struct stat st;
  return StatOs(internal_path, st) && S_ISREG(st.st_mode);
}

bool MakeDirectory(const std::string& internal_path) {
  std::string os = OsPath(internal_path);
  // Makes the last folder alone, so its parent must exist. A folder that differs only in letter
  // case is found by OsPath, and mkdir then fails.
  return !os.empty() && ::mkdir(os.c_str(), 0755) == 0;
}

std::vector<DirectoryEntry> ListDirectory(const std::string& internal_path) {
  std::vector<DirectoryEntry> entries;
  std::string os = OsPath(internal_path);
  if (os.empty()) return entries;
  DIR* dir = ::opendir(os.c_str());
  if (dir == nullptr) return entries;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    DirectoryEntry entry;
    entry.name = cp932::FromUtf8(e->d_name);
    // A name that does not survive the trip to CP932 and back is left out, since the caller could
    // not reach the file by it.
    if (cp932::ToUtf8(entry.name) != e->d_name) continue;
    std::string full = Join(os, e->d_name);
    struct stat st;
    // lstat sees the link and stat its target, so a link to a folder sets both isSymlink and
    // isDirectory.
    if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) entry.isSymlink = true;
    if (::stat(full.c_str(), &st) == 0) {
      entry.isDirectory = S_ISDIR(st.st_mode);
      entry.isRegularFile = S_ISREG(st.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

bool LastWriteTime(const std::string& internal_path, uint64_t& filetime) {
  struct stat st;
  if (!StatOs(internal_path, st)) return false;
  // Seconds between 1601-01-01 and 1970-01-01.
  constexpr int64_t kEpochDifference = 11644473600LL;
  int64_t seconds = static_cast<int64_t>(st.st_mtim.tv_sec) + kEpochDifference;
  // A time before 1601 becomes 0 instead of wrapping round as unsigned. In units of 100 ns, 1.5
  // seconds into 1970 is 116444736015000000.
  if (seconds < 0) seconds = 0;
  filetime = static_cast<uint64_t>(seconds) * 10000000ULL +
             static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100ULL;
  return true;
}

bool RenameFile(const std::string& from_internal, const std::string& to_internal) {
  std::string from = OsPath(from_internal);
  std::string to = OsPath(to_internal);
  // rename replaces an existing target file, here also one whose name differs only in letter case,
  // as OsPath resolved it.
  return !from.empty() && !to.empty() && ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& internal_path) {
  std::string os = OsPath(internal_path);
  return !os.empty() && ::unlink(os.c_str()) == 0;
}

bool WriteFileAtomically(const std::string& internal_path, const void* data, size_t size) {
  std::string os = OsPath(internal_path);
  // WriteWholeFile gets the resolved path, so a file present under another letter case is the one
  // named, not a second one beside it.
  return !os.empty() && WriteWholeFile(os, data, size);
}

}  // namespace plat
