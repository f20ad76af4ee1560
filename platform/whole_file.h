// The one writer of every file the project keeps (saves, replays, caches, snapshots, archives,
// settings): a file is replaced whole or not at all, reached through its links, with its mode
// and owner kept, and nothing is left behind when the writer fails or its process dies.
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
// - Mode and owner: an existing file's permission bits are kept, and its owner and group where
//   the process may change them (root may; others keep the group when they belong to it). The
//   new file starts at 0600 and gets the old mode before a byte is written, so content never
//   lies readable by others for a moment, and a mode that cannot be set errs on the private
//   side. A new target gets 0666 under the umask, as any new file does: open() applies the
//   umask, which is never read (umask() is process-wide and would race other threads).
// - Nothing left behind: on Linux the content goes to an unnamed file (O_TMPFILE), which a
//   killed process leaves nowhere; once it is whole and on the disk (fsync) it is linked in
//   under a fresh name beside the target (linkat cannot replace a name) and renamed over the
//   target, so a name holds only a whole file, for the moment between those two calls. The
//   link goes through /proc/self/fd with AT_SYMLINK_FOLLOW: AT_EMPTY_PATH would need a
//   capability.
// - Fallback: where the file system has no O_TMPFILE the content goes to a named file beside
//   the target, made with O_CREAT | O_EXCL | O_NOFOLLOW so that it is always a new file and
//   never an existing name or a link planted there; a failure removes it, but a process killed
//   while writing leaves it (hidden, ".name.pid.n.tmp", with the target's mode) and the target
//   as it was.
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
  std::string name_;       // the target's name in its folder
  std::string temporary_;  // the name the content has in the folder; empty while unnamed
  bool unnamed_ = false;
  bool failed_ = false;
};

// The one-buffer form: os_path replaced whole by the bytes, or left as it was (false).
bool WriteWholeFile(const std::string& os_path, const void* data, size_t size);

// For tests only: the fallback's named temporary file instead of the unnamed one, as on a file
// system without O_TMPFILE, for writers opened while it is set.
namespace whole_file_internal {
void ForceNamedTemporary(bool force);
}  // namespace whole_file_internal

}  // namespace plat
