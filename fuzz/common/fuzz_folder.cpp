// The fuzz targets' application folder (fuzz_folder.h). Linked into every fuzz target, and built
// without coverage counters or comparison tracing (coverage_ignore.txt): libFuzzer keeps the
// values the code compares and puts them into its mutations, and what this code compares
// differs from one run to the next: the process id fork gives back (seen: one run in some
// dozens put it into its inputs and fuzzed others from there), and the number of the folder,
// which depends on who else runs the same target at that moment. Nothing here goes through
// code of the tree's or inline library code that another file of the target could hold
// instrumented: numbers are written with snprintf.
#include "fuzz/fuzz_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "platform/app_dir.h"

namespace {

// The handle the folder is reached by: the lowest free one from here, the same in every run
// whatever the process was given open.
constexpr int kFolderHandle = 100;

// Removes `path` with all it holds from a child process. The removal allocates as much as the
// folder holds, which is whatever a crashed run left; done here it would move the addresses of
// everything the target allocates after it, and libFuzzer, which feeds back the values the code
// compares, would fuzz other inputs after a crash than after a clean end.
void RemoveInAChild(const char* path) {
  const pid_t child = fork();
  if (child == 0) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    _exit(0);
  }
  int status = 0;
  while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (child < 0 || !WIFEXITED(status)) std::abort();
}

struct Folder {
  char real[4096] = {};  // where it lies
  std::string path;      // how the engine names it
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(real, ec);
  }
};

void Make(Folder& folder, const char* tag) {
  std::error_code ec;
  const std::string base = std::filesystem::is_directory("/dev/shm", ec)
                               ? std::string("/dev/shm")
                               : std::filesystem::temp_directory_path().string();
  for (int k = 0; k < 1000; ++k) {
    char lock_path[sizeof folder.real + 8];
    std::snprintf(folder.real, sizeof folder.real, "%s/qv_lar_fuzz_%s_%d", base.c_str(), tag, k);
    std::snprintf(lock_path, sizeof lock_path, "%s.lock", folder.real);
    // Kept open for the life of the process: the lock goes with it, however it ends.
    const int lock = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) continue;
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
      close(lock);
      continue;
    }
    RemoveInAChild(folder.real);  // what a crashed run left
    if (mkdir(folder.real, 0777) != 0) std::abort();
    const int opened = open(folder.real, O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int handle = opened < 0 ? -1 : fcntl(opened, F_DUPFD_CLOEXEC, kFolderHandle);
    if (opened >= 0) close(opened);
    char by_handle[64];
    std::snprintf(by_handle, sizeof by_handle, "/proc/self/fd/%d", handle);
    // Without /proc the folder goes by its own name, and which k a run took shows.
    struct stat a, b;
    const bool reachable = handle >= 0 && stat(by_handle, &a) == 0 && stat(folder.real, &b) == 0 &&
                           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    folder.path = reachable ? by_handle : folder.real;
    plat::SetAppDirectory(folder.path);
    return;
  }
  std::abort();
}

}  // namespace

const std::string& FuzzAppFolder(const char* tag) {
  static Folder folder;
  static const bool made = (Make(folder, tag), true);
  (void)made;
  return folder.path;
}
