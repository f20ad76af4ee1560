#include "platform/whole_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

std::atomic<bool> g_force_named{false};
std::atomic<whole_file_internal::StepHook> g_step_hook{nullptr};

void Reached(whole_file_internal::Step step) {
  if (whole_file_internal::StepHook hook = g_step_hook.load()) hook(step);
}

// Attempts at a fresh temporary name before giving up: names are unique to the process and
// counted, so only names planted by someone else can collide.
constexpr int kNameAttempts = 100;
// The target's name is cut to this many bytes inside a temporary name, which must stay within
// the file system's 255 bytes with its dot, process id and count added.
constexpr size_t kNameStemBytes = 200;

// What every temporary name of a target starts with: a dot, the target's name cut to its stem,
// a dot. The process id, a dot, the count and ".tmp" follow.
std::string TemporaryPrefix(const std::string& name) {
  return "." + name.substr(0, kNameStemBytes) + ".";
}

// Counts are 64-bit so that a process never makes one twice.
uint64_t NextCount() {
  static std::atomic<uint64_t> counter{0};
  return counter++;
}

std::string TemporaryName(const std::string& name, uint64_t count) {
  return TemporaryPrefix(name) + std::to_string(::getpid()) + "." + std::to_string(count) +
         ".tmp";
}

// The counts of this process's temporary names that a writer holds: from before the name is
// made until after it is renamed or removed. Names with this process's id and a count not here
// were left by an earlier process that had the same id (a child made by fork starts with its
// parent's counts, which only keeps more). The mutex is held for a lookup or an update only,
// never across a call that can wait. Never destroyed, for writers that run at exit.
struct LiveCounts {
  std::mutex mutex;
  std::vector<uint64_t> counts;
};

LiveCounts& Live() {
  static LiveCounts* live = new LiveCounts;
  return *live;
}

void HoldCount(uint64_t count) {
  LiveCounts& live = Live();
  std::lock_guard<std::mutex> lock(live.mutex);
  live.counts.push_back(count);
}

void ReleaseCount(uint64_t count) {
  LiveCounts& live = Live();
  std::lock_guard<std::mutex> lock(live.mutex);
  for (size_t i = 0; i < live.counts.size(); ++i) {
    if (live.counts[i] == count) {
      live.counts[i] = live.counts.back();
      live.counts.pop_back();
      return;
    }
  }
}

bool CountHeld(uint64_t count) {
  LiveCounts& live = Live();
  std::lock_guard<std::mutex> lock(live.mutex);
  for (uint64_t held : live.counts) {
    if (held == count) return true;
  }
  return false;
}

// A decimal number as std::to_string writes it (digits, no sign, no leading zero) up to limit,
// read from text at pos up to the stop character; pos is left after the stop.
bool ReadNumber(const char* text, size_t& pos, char stop, uint64_t limit, uint64_t& value) {
  const size_t start = pos;
  value = 0;
  for (; text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    const uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  const size_t digits = pos - start;
  if (digits == 0 || (digits > 1 && text[start] == '0') || text[pos] != stop) return false;
  ++pos;
  return true;
}

// Whether entry is a temporary name of the target whose names start with prefix: exactly
// prefix, a process id (1 and up: kill() reads 0 and below as groups), a dot, a count, ".tmp".
bool ReadTemporaryName(const char* entry, const std::string& prefix, pid_t& pid,
                       uint64_t& count) {
  if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return false;
  size_t pos = prefix.size();
  uint64_t id = 0;
  if (!ReadNumber(entry, pos, '.', static_cast<uint64_t>(INT_MAX), id) || id == 0) return false;
  if (!ReadNumber(entry, pos, '.', UINT64_MAX, count)) return false;
  if (std::strcmp(entry + pos, "tmp") != 0) return false;
  pid = static_cast<pid_t>(id);
  return true;
}

// A process that may still be writing under its name; one that cannot be signalled (EPERM)
// is alive.
bool ProcessLives(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes one name of a temporary's shape if no live writer holds it. The process id rules
// first (a writer's named fallback is unlocked for a moment after it is made), then the lock
// (which holds where process ids do not: a writer in another pid namespace, an id reused by a
// process of that other namespace); either keeps the name. Only a regular file whose one name
// this is, reached without following a link, is removed.
void RemoveIfLeft(int folder, const char* entry, pid_t pid, uint64_t count) {
  if (pid == ::getpid() ? CountHeld(count) : ProcessLives(pid)) return;
  struct stat named;
  if (::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
      named.st_nlink != 1) {
    return;
  }
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::openat(folder, entry, O_RDONLY | flags);
  // A leftover of a write-only target: the lock needs an open file, of any access.
  if (fd < 0 && errno == EACCES) fd = ::openat(folder, entry, O_WRONLY | flags);
  if (fd < 0) return;
  struct stat opened;
  struct stat again;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
      S_ISREG(opened.st_mode) && opened.st_nlink == 1 && SameFile(opened, named) &&
      ::fstatat(folder, entry, &again, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(again, opened)) {
    ::unlinkat(folder, entry, 0);
  }
  ::close(fd);
}

// Removes what killed writers left beside the target: one scan of the folder, and a closer
// look only at names of the target's temporary shape. The stem is cut, so two long names that
// agree in their first kNameStemBytes bytes share temporary names; a dead writer's leftover of
// either is garbage and goes, a live one of either is kept by the rule above. Nothing here can
// fail the write.
void RemoveLeftovers(int folder, const std::string& name) {
  const int scan = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan < 0) return;
  DIR* dir = ::fdopendir(scan);
  if (dir == nullptr) {
    ::close(scan);
    return;
  }
  struct Found {
    std::string entry;
    pid_t pid;
    uint64_t count;
  };
  std::vector<Found> found;
  const std::string prefix = TemporaryPrefix(name);
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
    pid_t pid = 0;
    uint64_t count = 0;
    if (ReadTemporaryName(e->d_name, prefix, pid, count) && name != e->d_name) {
      found.push_back(Found{e->d_name, pid, count});
    }
  }
  ::closedir(dir);
  for (const Found& f : found) RemoveIfLeft(folder, f.entry.c_str(), f.pid, f.count);
}

// The lock that tells a live writer's temporary from a leftover, taken once: nobody else can
// reach an unnamed file, and another process's cleanup opens a named one only when it cannot
// see the writer's process, in which case waiting for its lock would not keep the name. A
// writer left unlocked (a file system that refuses locks) is still guarded by its process id.
void LockTemporary(int fd) { (void)::flock(fd, LOCK_EX | LOCK_NB); }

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
  // Before the new content takes room on the disk that leftovers may have filled.
  RemoveLeftovers(folder_, name_);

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
    mode_ = old.st_mode & 07777;
    keep_mode_ = true;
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
  // Locked while it has no name yet, so that its name is never seen unlocked.
  LockTemporary(fd);
  fd_ = fd;
  unnamed_ = true;
  return true;
}

bool WholeFileWriter::OpenNamed(unsigned mode) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const uint64_t count = NextCount();
    std::string candidate = TemporaryName(name_, count);
    HoldCount(count);
    int fd = ::openat(folder_, candidate.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = std::move(candidate);
      count_ = count;
      counted_ = true;
      Reached(whole_file_internal::Step::kNamedUnlocked);
      LockTemporary(fd);
      return true;
    }
    const int error = errno;
    ReleaseCount(count);
    errno = error;
    if (errno != EEXIST) return false;
  }
  return false;
}

bool WholeFileWriter::LinkUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const uint64_t count = NextCount();
    std::string candidate = TemporaryName(name_, count);
    HoldCount(count);
    if (::linkat(AT_FDCWD, self.c_str(), folder_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = std::move(candidate);
      count_ = count;
      counted_ = true;
      return true;
    }
    const int error = errno;
    ReleaseCount(count);
    errno = error;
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
  // The mode once every byte is written: a write by a process without CAP_FSETID clears the
  // set-id bits. A mode that cannot be set leaves the file at 0600, the private side.
  if (!failed_ && keep_mode_) (void)::fchmod(fd_, static_cast<mode_t>(mode_));
  bool ok = !failed_ && ::fsync(fd_) == 0;
  if (ok && unnamed_) ok = LinkUnnamed();
  // The lock outlives the content's handle, whose closing may still report an error, until
  // the name is gone; without a second handle it ends here and the process id guards the name.
  if (ok) lock_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  if (ok) {
    Reached(whole_file_internal::Step::kNamed);
    ok = ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0;
  }
  if (!ok) {
    const int error = errno;
    Abandon();
    errno = error;
    return false;
  }
  temporary_.clear();
  Reached(whole_file_internal::Step::kReplaced);
  (void)::fsync(folder_);
  Abandon();  // only the folder's handle and the lock are left to close
  return true;
}

void WholeFileWriter::Abandon() {
  // The name goes before the lock and the count that guard it.
  if (!temporary_.empty() && folder_ >= 0) ::unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
  if (counted_) ReleaseCount(count_);
  counted_ = false;
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
  unnamed_ = false;
  failed_ = false;
  keep_mode_ = false;
}

bool WriteWholeFile(const std::string& os_path, const void* data, size_t size) {
  WholeFileWriter writer;
  return writer.Open(os_path) && writer.Write(data, size) && writer.Commit();
}

namespace whole_file_internal {
void ForceNamedTemporary(bool force) { g_force_named.store(force); }
void SetStepHook(StepHook hook) { g_step_hook.store(hook); }
}  // namespace whole_file_internal

}  // namespace plat
