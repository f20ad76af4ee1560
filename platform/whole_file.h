// The one writer of every file the project keeps (saves, replays, caches, snapshots, archives,
// settings): a file is replaced whole or not at all, reached through its links, with its mode
// and owner kept; a failure leaves nothing behind, and what a killed process leaves the next
// write of the file removes.
// Paths are OS paths (UTF-8, '/' separators). Logs append to their files and do not use it.
//
// The rule, and why each point holds:
// - Links: a target that is a symbolic link names the file to write; the chain is followed (a
//   relative link against its own folder, at most kMaxLinkChain links) and the file at its end
//   is replaced, a missing one created. Renaming over the link itself would turn it into a
//   regular file and leave the file it named as it was.
// - Kind: a target that exists and is not a regular file (a folder, a pipe, a device) is
//   refused; only files are replaced.
// - Folder: the new content goes to a file in the target's own folder, since only a rename
//   within one file system replaces a file at once; every step acts through one handle of that
//   folder, so a folder renamed meanwhile cannot send a step elsewhere.
// - Mode and owner: an existing file's owner and group are kept where the process may change
//   them (root may; others keep the group when they belong to it), and its permission bits.
//   The new file starts at 0600 and gets the old owner at once, the old mode only once the
//   whole content is written (before it is put in place): a write by a process without
//   CAP_FSETID clears the set-id bits, so a mode set earlier would lose them, and content never
//   lies readable by others before it is whole. The owner comes before the mode since a change
//   of owner clears the set-id bits too. A mode that cannot be set errs on the private side. A
//   new target gets 0666 under the umask, as any new file does: open() applies the umask, which
//   is never read (umask() is process-wide and would race other threads).
// - Temporary names: on Linux the content goes to an unnamed file (O_TMPFILE); once it is whole
//   and on the disk (fsync) it is linked in under a fresh name beside the target (linkat cannot
//   replace a name) and renamed over the target, so a name holds only a whole file, for the
//   moment between those two calls. The link goes through /proc/self/fd with
//   AT_SYMLINK_FOLLOW: AT_EMPTY_PATH would need a capability. Where the file system has no
//   O_TMPFILE the content goes to a named file from the start, made with
//   O_CREAT | O_EXCL | O_NOFOLLOW so that it is always a new file and never an existing name or
//   a link planted there. Either name is hidden: "." + the target's name (cut to 200 bytes) +
//   "." + process id + "." + count + ".tmp". A failure removes it.
// - What a kill leaves: the target as it was or wholly replaced, and at most one such name: on
//   the unnamed form only when the kill falls between the link and the rename (the whole new
//   content, with the target's mode); on the fallback whenever it falls between creating the
//   file and the rename (part or all of the content, private: 0600, or a new target's mode
//   under the umask, or at the very end the target's mode). It stays until the next write of
//   that file (or of one whose name agrees in its first 200 bytes), which removes it first.
// - Cleanup, and why a live writer keeps its name: each write scans the target's folder once
//   (bench/whole_file_cleanup.cpp: a fraction of a microsecond a name) and removes the names of
//   exactly that shape that no live writer holds. A writer holds an exclusive flock on its
//   temporary from before the name is given (the unnamed form) or right after it is made (the
//   fallback) until after the rename; a locked name is kept. A name whose process id belongs to
//   a live process is kept as well, which covers the fallback's moment between creating and
//   locking; in this process, the counts its writers hold tell its own names from those an
//   earlier process of the same id left. Only a regular file whose one name it is goes, opened
//   without following a link; folders, links and other names are never touched. What stays: a
//   leftover whose process id a live process has taken over (until that process ends), one the
//   writing user cannot open, and any on a file system that refuses locks.
// - Disk: the folder is flushed after the rename, so that the replacement itself survives a
//   crash; a failure there is not reported, since both the old and the new file are whole.
// - Hard links: a rename gives the name a new file, so other hard links to the old file keep
//   the old content; no rename-based writer can keep them, and this one does not try.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// The longest chain of links followed to the file a write names: the kernel's own bound for
// resolving a path (MAXSYMLINKS).
constexpr int kMaxLinkChain = 40;

// The file a write of os_path replaces: os_path with the chain of links in its last component
// followed (parents are left to the kernel). False for a chain longer than kMaxLinkChain or a
// link that cannot be read. What lies at the result is not checked (it may be missing).
bool ResolveWriteTarget(const std::string& os_path, std::string& target);

// A file written as a stream (the archive writer seeks back to rewrite its table) and
// replaced whole by Commit. The destructor abandons a file never committed.
class WholeFileWriter {
 public:
  WholeFileWriter() = default;
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  // Starts a new content for os_path; false (errno set) when its folder refuses a new file or
  // the target is refused (above). An open writer is abandoned first.
  bool Open(const std::string& os_path);
  bool IsOpen() const { return fd_ >= 0; }
  // All bytes, or false; after a failed write or seek the content can no longer commit.
  bool Write(const void* data, size_t size);
  // To an absolute position (past the end leaves zero bytes between).
  bool Seek(int64_t position);
  // The position, or -1 when not open.
  int64_t Position() const;
  // Flushes the content to the disk and puts it in the target's place; false (target as it
  // was, nothing left) on any failure, including one of an earlier Write or Seek.
  bool Commit();
  // Drops the content; the target stays as it was.
  void Abandon();

 private:
  bool OpenUnnamed(unsigned mode);
  bool OpenNamed(unsigned mode);
  bool LinkUnnamed();

  int folder_ = -1;        // the target's folder
  int fd_ = -1;            // the new content
  int lock_ = -1;          // a second handle that holds the lock from the content's close on
  std::string name_;       // the target's name in its folder
  std::string temporary_;  // the name the content has in the folder; empty while unnamed
  uint64_t count_ = 0;     // the count in the temporary's name, while counted_
  bool counted_ = false;
  unsigned mode_ = 0;      // the old file's mode, set at commit when keep_mode_
  bool keep_mode_ = false;
  bool unnamed_ = false;
  bool failed_ = false;
};

// The one-buffer form: os_path replaced whole by the bytes, or left as it was (false).
bool WriteWholeFile(const std::string& os_path, const void* data, size_t size);

// For tests only.
namespace whole_file_internal {
// The fallback's named temporary file instead of the unnamed one, as on a file system without
// O_TMPFILE, for writers opened while it is set.
void ForceNamedTemporary(bool force);

// Moments of a write a test may stop (or kill) a writer at, in their order.
enum class Step {
  kNamedUnlocked,  // the fallback's file is made and not yet locked
  kNamed,          // the whole content has its temporary name, just before the rename
  kReplaced,       // renamed over the target, the lock not yet let go
};
using StepHook = void (*)(Step);
// Called by every writer of every thread at each step; nullptr for none.
void SetStepHook(StepHook hook);
}  // namespace whole_file_internal

}  // namespace plat
