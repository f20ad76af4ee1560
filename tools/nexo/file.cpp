/*
 * Wraps one path and at most one open descriptor, with fd_ at -1 meaning closed. Open and Create
 * first close what was open and then set fd_, on which the reads, writes and seeks work; while it
 * is closed they return 0, -1 or false without a system call. The queries about existence and size
 * also work on a closed file, by its path.
 */
#include "tools/nexo/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nexo {
namespace {

// Carries on after partial writes and interrupted calls; on another error it returns the count so
// far, so a result below length means failure.
int64_t WriteFully(int fd, const void* data, int64_t length) {
  const char* p = static_cast<const char*>(data);
  int64_t done = 0;
  while (done < length) {
    ssize_t n = ::write(fd, p + done, static_cast<size_t>(length - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Like WriteFully, but a read of 0 bytes is the end of the file, so a short count can be normal.
int64_t ReadFully(int fd, void* data, int64_t length) {
  char* p = static_cast<char*>(data);
  int64_t done = 0;
  while (done < length) {
    ssize_t n = ::read(fd, p + done, static_cast<size_t>(length - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

File::File(std::string path) : path_(std::move(path)) {}

File::~File() { Close(); }

bool File::Open() { return Open(false); }

bool File::Open(bool write, bool follow_links) {
  Close();
  // Non-blocking only while opening, so that a pipe cannot hold the caller before it is refused.
  int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW);
  int fd = ::open(path_.c_str(), flags);
  if (fd < 0) return false;
  struct stat st;
  // Checks the opened descriptor and not the path, so the file tested is the one that will be
  // used.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  return true;
}

bool File::Create() {
  Close();
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

bool File::Close() {
  if (fd_ < 0) return true;
  int r = ::close(fd_);
  // Cleared even when close failed, so the same number is not closed twice.
  fd_ = -1;
  return r == 0;
}

int32_t File::Read(void* data, int32_t length) {
  if (fd_ < 0 || length <= 0) return 0;
  return static_cast<int32_t>(ReadFully(fd_, data, length));
}

int32_t File::Write(const void* data, int32_t length) {
  if (fd_ < 0 || length <= 0) return 0;
  return static_cast<int32_t>(WriteFully(fd_, data, length));
}

int64_t File::Seek(int64_t offset, Origin origin) {
  if (fd_ < 0) return -1;
  return ::lseek(fd_, offset, origin);
}

int64_t File::GetPosition() const {
  if (fd_ < 0) return -1;
  return ::lseek(fd_, 0, SEEK_CUR);
}

bool File::Sync() { return fd_ >= 0 && fsync(fd_) == 0; }

void File::Delete() {
  Close();
  ::unlink(path_.c_str());
}

bool File::IsExists() const {
  // An open file counts as existing even if its path was removed meanwhile.
  if (fd_ >= 0) return true;
  struct stat st;
  return ::stat(path_.c_str(), &st) == 0;
}

bool File::IsDirectory() const {
  struct stat st;
  return ::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int32_t File::GetSize() const {
  int64_t size = GetSize64();
  // A file of 5 GiB (5368709120 bytes) gives 1073741824, and one of 3 GiB gives -1073741824.
  return size < 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(size & 0xFFFFFFFF));
}

int64_t File::GetSize64() const {
  struct stat st;
  if (fd_ >= 0) return fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  return ::stat(path_.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool File::CreateDirectory() const {
  std::string parent = ParentOf(path_);
  std::string prefix = parent.empty() || parent[0] != '/' ? "" : "/";
  size_t start = 0;
  while (start < parent.size()) {
    size_t slash = parent.find('/', start);
    if (slash == std::string::npos) slash = parent.size();
    // Empty parts are skipped: "/a//b/x.log" tries "/a/" and then "/a/b/".
    if (slash > start) {
      prefix += parent.substr(start, slash - start) + "/";
      struct stat st;
      if (::stat(prefix.c_str(), &st) != 0) ::mkdir(prefix.c_str(), 0777);
    }
    start = slash + 1;
  }
  return true;
}

}  // namespace nexo
