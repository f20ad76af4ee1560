#include "platform/whole_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

std::atomic<bool> g_force_named{false};

// Attempts at a fresh temporary name before giving up: names are unique to the process and
// counted, so only names planted by someone else can collide.
constexpr int kNameAttempts = 100;
// The target's name is cut to this many bytes inside a temporary name, which must stay within
// the file system's 255 bytes with its dot, process id and count added.
constexpr size_t kNameStemBytes = 200;

std::string TemporaryName(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  return "." + name.substr(0, kNameStemBytes) + "." + std::to_string(::getpid()) + "." +
         std::to_string(counter++) + ".tmp";
}

bool ReadLink(const std::string& path, std::string& out) {
  std::vector<char> buffer(PATH_MAX);
  ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) {
    if (n >= 0) errno = ENAMETOOLONG;
    return false;
  }
  out.assign(buffer.data(), static_cast<size_t>(n));
  return true;
}

bool WriteFully(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t w = ::write(fd, p, size);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = EIO;
      return false;
    }
    p += w;
    size -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool ResolveWriteTarget(const std::string& os_path, std::string& target) {
  std::string path = os_path;
  for (int links = 0;; ++links) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = path;
      return true;
    }
    if (links == kMaxLinkChain) {
      errno = ELOOP;
      return false;
    }
    std::string link;
    if (!ReadLink(path, link)) return false;
    // A relative link is read against the folder that holds it.
    path = link[0] == '/' ? link : path.substr(0, path.rfind('/') + 1) + link;
  }
}

WholeFileWriter::~WholeFileWriter() { Abandon(); }

bool WholeFileWriter::Open(const std::string& os_path) {
  Abandon();
  std::string target;
  if (!ResolveWriteTarget(os_path, target)) return false;
  if (target.empty() || target.back() == '/') {
    errno = EISDIR;
    return false;
  }
  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  name_ = target.substr(slash + 1);
  folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return false;

  struct stat old;
  const bool exists = ::fstatat(folder_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) {
    Abandon();
    return false;
  }
  // A link here was put in place since the chain was followed: refused with the rest.
  if (exists && !S_ISREG(old.st_mode)) {
    Abandon();
    errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  const unsigned mode = exists ? 0600 : 0666;
  const bool force_named = g_force_named.load();
  const bool unnamed = !force_named && OpenUnnamed(mode);
  if (!unnamed) {
    // Only a file system without O_TMPFILE sends the write to the fallback; any other refusal
    // (permissions, a full or read-only disk) would refuse a named file as well.
    const bool unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    if (!force_named && !unsupported) {
      Abandon();
      return false;
    }
    if (!OpenNamed(mode)) {
      Abandon();
      return false;
    }
  }
  if (exists) {
    // The owner before the mode: a change of owner clears the set-id bits.
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      (void)::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    }
    (void)::fchmod(fd_, old.st_mode & 07777);
  }
  return true;
}

bool WholeFileWriter::OpenUnnamed(unsigned mode) {
  int fd = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return false;
  // The link into the folder goes through /proc; without it the file could never be named.
  struct stat st;
  if (::stat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &st) != 0) {
    ::close(fd);
    errno = EOPNOTSUPP;
    return false;
  }
  fd_ = fd;
  unnamed_ = true;
  return true;
}

bool WholeFileWriter::OpenNamed(unsigned mode) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = TemporaryName(name_);
    int fd = ::openat(folder_, candidate.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool WholeFileWriter::LinkUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = TemporaryName(name_);
    if (::linkat(AT_FDCWD, self.c_str(), folder_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool WholeFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  if (!WriteFully(fd_, data, size)) failed_ = true;
  return !failed_;
}

bool WholeFileWriter::Seek(int64_t position) {
  if (fd_ < 0 || failed_) return false;
  if (position < 0 || ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) != position) {
    failed_ = true;
  }
  return !failed_;
}

int64_t WholeFileWriter::Position() const {
  if (fd_ < 0) return -1;
  return static_cast<int64_t>(::lseek(fd_, 0, SEEK_CUR));
}

bool WholeFileWriter::Commit() {
  if (fd_ < 0) return false;
  bool ok = !failed_ && ::fsync(fd_) == 0;
  if (ok && unnamed_) ok = LinkUnnamed();
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  if (ok) ok = ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    Abandon();
    errno = error;
    return false;
  }
  temporary_.clear();
  (void)::fsync(folder_);
  Abandon();  // only the folder's handle is left to close
  return true;
}

void WholeFileWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty() && folder_ >= 0) ::unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
  unnamed_ = false;
  failed_ = false;
}

bool WriteWholeFile(const std::string& os_path, const void* data, size_t size) {
  WholeFileWriter writer;
  return writer.Open(os_path) && writer.Write(data, size) && writer.Commit();
}

namespace whole_file_internal {
void ForceNamedTemporary(bool force) { g_force_named.store(force); }
}  // namespace whole_file_internal

}  // namespace plat
