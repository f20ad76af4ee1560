#include "platform/whole_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>  // renameat2
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace plat {
namespace {

std::atomic<bool> g_force_named{false};
std::atomic<bool> g_force_link{false};
std::atomic<whole_file_internal::StepHook> g_step_hook{nullptr};

void Reached(whole_file_internal::Step step) {
  if (whole_file_internal::StepHook hook = g_step_hook.load()) hook(step);
}

// Attempts at a fresh name before giving up. After the first, counts are drawn at random, so
// names planted to match the ones a writer would take next (a shared folder's other users can
// see its process id and guess its counts) collide only by chance: only a folder that refuses
// new names ends them all.
constexpr int kNameAttempts = 100;
// The target's name is cut to this many bytes inside a temporary name, which must stay within
// the file system's 255 bytes with its dot, process id and count added.
constexpr size_t kNameStemBytes = 200;

// The two endings of a temporary name. A content name (".tmp") holds the new content and is
// only ever seen locked while its writer lives. A making name (".new") holds the fallback's
// empty new file for the moment between its creation and its lock, after which it becomes a
// content name.
constexpr char kContentEnding[] = "tmp";
constexpr char kMakingEnding[] = "new";

// What every temporary name of a target starts with: a dot, the target's name cut to its stem,
// a dot. The process id, a dot, the count and the ending follow.
std::string TemporaryPrefix(const std::string& name) {
  return "." + name.substr(0, kNameStemBytes) + ".";
}

std::string TemporaryName(const std::string& name, uint64_t count, const char* ending) {
  return TemporaryPrefix(name) + std::to_string(::getpid()) + "." + std::to_string(count) + "." +
         ending;
}

// The first attempt's count comes from the process's counter (64-bit: never made twice); a
// retry's is random (above).
uint64_t FreshCount(int attempt) {
  static std::atomic<uint64_t> counter{0};
  uint64_t random = 0;
  if (attempt > 0 && ::getrandom(&random, sizeof random, GRND_NONBLOCK) == sizeof random) {
    return random;
  }
  return counter++;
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
// prefix, a process id (1 and up, as getpid() gives), a dot, a count, a dot and an ending;
// making tells which ending.
bool ReadTemporaryName(const char* entry, const std::string& prefix, bool& making) {
  if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return false;
  size_t pos = prefix.size();
  uint64_t id = 0;
  uint64_t count = 0;
  if (!ReadNumber(entry, pos, '.', static_cast<uint64_t>(INT_MAX), id) || id == 0) return false;
  if (!ReadNumber(entry, pos, '.', UINT64_MAX, count)) return false;
  making = std::strcmp(entry + pos, kMakingEnding) == 0;
  return making || std::strcmp(entry + pos, kContentEnding) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a leftover must be to go: a regular file; a content name the file's one name, a making
// name an empty file (a kill while the fallback names its content by a link leaves the making
// name as the second name of the empty content).
bool LeftoverShape(const struct stat& st, bool making) {
  return S_ISREG(st.st_mode) && (making ? st.st_size == 0 : st.st_nlink == 1);
}

// What the cleanup may do to names in the folder, read once a write. The kernel's rules, so that
// a name the writer could not remove costs one look and no more: a lock needs the file open,
// and in a folder with the sticky bit only the file's owner, the folder's owner or root may
// remove a name. A name the rules allow and the kernel still refuses (root without the
// capability in a user namespace) marks its owner refused for the rest of the scan.
class Rights {
 public:
  explicit Rights(int folder) : euid_(::geteuid()), egid_(::getegid()) {
    struct stat st;
    if (::fstat(folder, &st) == 0) {
      sticky_ = (st.st_mode & S_ISVTX) != 0;
      folder_owner_ = st.st_uid;
    }
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
      groups_.resize(static_cast<size_t>(n));
      groups_.resize(static_cast<size_t>(std::max(0, ::getgroups(n, groups_.data()))));
    }
  }
  bool MayRemove(const struct stat& st) const {
    if (std::find(refused_.begin(), refused_.end(), st.st_uid) != refused_.end()) return false;
    return !sticky_ || euid_ == 0 || st.st_uid == euid_ || folder_owner_ == euid_;
  }
  // The access mode to open the file with for its lock, or -1 when it cannot be opened.
  int OpenMode(const struct stat& st) const {
    if (euid_ == 0) return O_RDONLY;
    const unsigned bits = st.st_uid == euid_ ? (st.st_mode >> 6) & 7
                          : InGroup(st.st_gid) ? (st.st_mode >> 3) & 7
                                               : st.st_mode & 7;
    return (bits & 4) != 0 ? O_RDONLY : (bits & 2) != 0 ? O_WRONLY : -1;
  }
  void Refused(uid_t owner) { refused_.push_back(owner); }

 private:
  bool InGroup(gid_t gid) const {
    return gid == egid_ || std::find(groups_.begin(), groups_.end(), gid) != groups_.end();
  }
  uid_t euid_;
  gid_t egid_;
  bool sticky_ = false;
  uid_t folder_owner_ = static_cast<uid_t>(-1);
  std::vector<gid_t> groups_;
  std::vector<uid_t> refused_;
};

// Removes one name of a temporary's shape if no live writer holds it: its lock is free. Every
// live writer holds the lock of its content from before the content name exists until after
// it is gone, so a free lock means a dead writer, whatever process id the name bears and in
// whichever pid namespace it lived. Only a name of the leftover shape above goes, reached
// without following a link, and the same file at the look, at the lock and just before the
// removal.
void RemoveIfLeft(int folder, const char* entry, bool making, Rights& rights) {
  struct stat looked;
  if (::fstatat(folder, entry, &looked, AT_SYMLINK_NOFOLLOW) != 0 ||
      !LeftoverShape(looked, making) || !rights.MayRemove(looked)) {
    return;
  }
  const int access = rights.OpenMode(looked);
  if (access < 0) return;
  const int fd = ::openat(folder, entry, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened;
  struct stat again;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
      LeftoverShape(opened, making) && SameFile(opened, looked) &&
      ::fstatat(folder, entry, &again, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(again, opened) &&
      ::unlinkat(folder, entry, 0) != 0 && (errno == EPERM || errno == EACCES)) {
    rights.Refused(looked.st_uid);
  }
  ::close(fd);
}

// Removes what killed writers left beside the target: one scan of the folder, and a closer
// look only at names of the target's temporary shape, making names first (one may be the
// second name of a content name's file). The stem is cut, so two long names that agree in
// their first kNameStemBytes bytes share temporary names; a dead writer's leftover of either
// is garbage and goes, a live one of either is locked. Nothing here can fail the write.
void RemoveLeftovers(int folder, const std::string& name) {
  const int scan = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan < 0) return;
  DIR* dir = ::fdopendir(scan);
  if (dir == nullptr) {
    ::close(scan);
    return;
  }
  std::vector<std::string> making_names;
  std::vector<std::string> content_names;
  const std::string prefix = TemporaryPrefix(name);
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
    bool making = false;
    if (ReadTemporaryName(e->d_name, prefix, making) && name != e->d_name) {
      (making ? making_names : content_names).emplace_back(e->d_name);
    }
  }
  ::closedir(dir);
  if (making_names.empty() && content_names.empty()) return;
  Rights rights(folder);
  for (const std::string& entry : making_names) RemoveIfLeft(folder, entry.c_str(), true, rights);
  for (const std::string& entry : content_names) {
    RemoveIfLeft(folder, entry.c_str(), false, rights);
  }
}

// Takes the lock that tells a live writer's temporary from a leftover. False only when someone
// else holds it: a cleanup that found the fallback's making name in its moment unlocked, which
// is removing that name. A file system that refuses locks leaves the writer unlocked, and such
// a file system's cleanups remove nothing.
bool LockTemporary(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

// A fresh content name for the target's content, given by give (true, or false with errno
// set), another count taken while the name is taken; "" (errno set) when none could be given.
template <typename Give>
std::string GiveContentName(const std::string& target, Give give) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string content = TemporaryName(target, FreshCount(attempt), kContentEnding);
    if (give(content.c_str())) return content;
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

// Whether entry in folder is still the file open as fd.
bool StillNamed(int folder, const std::string& entry, int fd) {
  struct stat named;
  struct stat open;
  return ::fstatat(folder, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &open) == 0 && SameFile(named, open);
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
      const int error = errno;
      Abandon();
      errno = error;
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
  // Locked while it has no name yet (nobody else can reach it), so that its name is never seen
  // unlocked.
  (void)LockTemporary(fd);
  fd_ = fd;
  unnamed_ = true;
  return true;
}

bool WholeFileWriter::OpenNamed(unsigned mode) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string making = TemporaryName(name_, FreshCount(attempt), kMakingEnding);
    const int fd = ::openat(folder_, making.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            static_cast<mode_t>(mode));
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    Reached(whole_file_internal::Step::kNamedUnlocked);
    // A cleanup that found the making name in its moment unlocked has taken it (or holds its
    // lock to do so): the file is left to it, and a fresh name is made.
    if (!LockTemporary(fd) || !StillNamed(folder_, making, fd)) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    if (NameContent(making)) return true;
    const int error = errno;
    ::unlinkat(folder_, making.c_str(), 0);
    ::close(fd_);
    fd_ = -1;
    errno = error;
    return false;
  }
  errno = EEXIST;
  return false;
}

bool WholeFileWriter::NameContent(const std::string& making) {
  bool by_link = g_force_link.load();
  temporary_ = GiveContentName(name_, [&](const char* content) {
    if (!by_link) {
      if (::renameat2(folder_, making.c_str(), folder_, content, RENAME_NOREPLACE) == 0) {
        return true;
      }
      // A file system without no-replace renames: a link cannot replace a name either.
      if (errno != EINVAL && errno != ENOSYS) return false;
      by_link = true;
    }
    return ::linkat(folder_, making.c_str(), folder_, content, 0) == 0;
  });
  if (temporary_.empty()) return false;
  if (!by_link) return true;
  Reached(whole_file_internal::Step::kLinked);
  // The content must have one name: a second would outlive the rename over the target.
  return ::unlinkat(folder_, making.c_str(), 0) == 0;
}

bool WholeFileWriter::LinkUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  temporary_ = GiveContentName(name_, [&](const char* content) {
    return ::linkat(AT_FDCWD, self.c_str(), folder_, content, AT_SYMLINK_FOLLOW) == 0;
  });
  return !temporary_.empty();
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
  // the name is gone.
  if (ok) {
    lock_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    ok = lock_ >= 0;
  }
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
  // The name goes before the lock that guards it.
  if (!temporary_.empty() && folder_ >= 0) ::unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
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
void ForceNamingByLink(bool force) { g_force_link.store(force); }
void SetStepHook(StepHook hook) { g_step_hook.store(hook); }
}  // namespace whole_file_internal

}  // namespace plat
