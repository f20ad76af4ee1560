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
// - Temporary names: on Linux the content goes to an unnamed file (O_TMPFILE), locked (below)
//   before it has any name; once it is whole and on the disk (fsync) it is linked in under a
//   fresh content name beside the target (linkat cannot replace a name) and renamed over the
//   target, so a name holds only a whole file, for the moment between those two calls. The
//   link goes through /proc/self/fd with AT_SYMLINK_FOLLOW: AT_EMPTY_PATH would need a
//   capability. Where the file system has no O_TMPFILE the content goes to a named file from
//   the start: made under a making name with O_CREAT | O_EXCL | O_NOFOLLOW, so that it is
//   always a new file and never an existing name or a link planted there, then locked, checked
//   to be still that name's file, and given its content name by a rename that replaces nothing
//   (RENAME_NOREPLACE; where the file system has none, a link and the removal of the making
//   name). Both names are hidden: "." + the target's name (cut to 200 bytes) + "." + process
//   id + "." + count + ".tmp" for a content name, ".new" for a making name. A failure removes
//   them.
// - Fresh names: the first count comes from the process's counter, a retry's at random, so
//   names that others planted to match the next ones (another user of a shared folder sees the
//   process id) cost one attempt each; a write fails only where the folder refuses new names.
// - The lock: every writer holds an exclusive flock on its content from before the content
//   name exists until after it is renamed or removed (a second handle keeps it past the
//   content's close), so a content name is never seen unlocked while its writer lives, in any
//   pid namespace. A making name is seen unlocked for the moment between its creation and the
//   lock; a cleanup may remove it then, and the writer, which checks its name once it holds
//   the lock, makes another. Nothing is written before that, so nothing is lost.
// - What a kill leaves: the target as it was or wholly replaced, and of each write in progress
//   at most one name: on the unnamed form only when the kill falls between the link and the
//   rename (the whole new content, with the target's mode, or a new target's 0666 under the
//   umask); on the fallback whenever it falls between making the file and the rename: the
//   empty file under its making name for the moment before its lock, then part or all of the
//   content under its content name, at 0600 while an existing target's content is written and
//   at the target's mode once it is whole, at 0666 under the umask for a new target. On the
//   fallback by link, a kill between the link and the removal of the making name leaves both
//   names of the one empty file. A process killed in the middle of several writes leaves one
//   such name (or pair) for each.
// - Cleanup: each write scans the target's folder once (bench/whole_file_cleanup.cpp) and
//   removes the names of exactly these shapes whose lock is free. A killed writer's lock goes
//   with its last handle as it dies, before its parent reaps it; a free lock means no live
//   writer, whatever process id the name bears. Only a regular file goes, reached without
//   following a link: under a content name the file's one name, under a making name an empty
//   file, of one name or more (the fallback by link leaves two); folders, links, pipes, other
//   names of a content name's file and making names of a file with content are left alone.
//   Each is looked at once (fstatat), and a name the writing user could not open or remove
//   (another user's in a folder with the sticky bit) costs no more than that look. The removal goes by name after the checks (Linux removes no name by
//   its handle): a thing that someone who may change the folder swaps in under that name in
//   between is removed in its place; only that name, and what it named stays as it was (in a
//   folder with the sticky bit, another user's thing can be removed so only by root or the
//   folder's owner). What stays: a leftover whose lock another process holds (one that
//   inherited the killed writer's handle through fork without exec, until it lets go), one the
//   writing user cannot open or remove, and any on a file system that refuses locks. A write of
//   a file (or of one whose name agrees in its first 200 bytes) removes the rest.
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
  bool NameContent(const std::string& making);
  bool LinkUnnamed();

  int folder_ = -1;        // the target's folder
  int fd_ = -1;            // the new content
  int lock_ = -1;          // a second handle that holds the lock from the content's close on
  std::string name_;       // the target's name in its folder
  std::string temporary_;  // the content's name in the folder; empty while unnamed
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
// The fallback names its content by a link and the removal of the making name, as on a file
// system without no-replace renames, for writers opened while it is set.
void ForceNamingByLink(bool force);

// Moments of a write a test may stop (or kill) a writer at, in their order.
enum class Step {
  kNamedUnlocked,  // the fallback's file is made under its making name and not yet locked
  kLinked,         // by link: the content name is given and the making name not yet removed
  kNamed,          // the whole content has its content name, just before the rename
  kReplaced,       // renamed over the target, the lock not yet let go
};
using StepHook = void (*)(Step);
// Called by every writer of every thread at each step; nullptr for none.
void SetStepHook(StepHook hook);
}  // namespace whole_file_internal

}  // namespace plat
