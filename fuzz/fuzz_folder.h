// A private application folder for a fuzz target, in memory-backed storage when there is some.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "platform/app_dir.h"

// Made once per process and set as the application folder; removed with what it holds when the
// process ends by exit(), as libFuzzer ends a run (its time or run count reached, or the inputs
// given on the command line tried). A run that ends otherwise (a crash, a timeout or a signal,
// which libFuzzer ends with _Exit) leaves its folder behind, for the next run to empty.
//
// Its path is the same from run to run ("qv_lar_fuzz_<tag>_0"): the path shows in the texts the
// engine makes, and a name of random letters would make one input's coverage differ from one
// run to the next. A process holds its folder by a lock on a file beside it, so that runs of
// one target at the same time (in two build folders) take folders of their own.
// Removes `path` with all it holds from a child process. The removal allocates as much as the
// folder holds, which is whatever a crashed run left; done here it would move the addresses of
// everything the target allocates after it, and libFuzzer, which feeds back the values the code
// compares, would fuzz other inputs after a crash than after a clean end.
inline void RemoveInAChild(const std::string& path) {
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

inline const std::string& FuzzAppFolder(const char* tag) {
  struct Folder {
    std::string path;
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder{[tag] {
    std::string base = std::filesystem::exists("/dev/shm")
                           ? "/dev/shm"
                           : std::filesystem::temp_directory_path().string();
    for (int k = 0; k < 1000; ++k) {
      const std::string path = base + "/qv_lar_fuzz_" + tag + "_" + std::to_string(k);
      // Kept open for the life of the process: the lock goes with it, however it ends.
      const int lock = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (lock < 0) continue;
      if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        close(lock);
        continue;
      }
      RemoveInAChild(path);  // what a crashed run left
      std::error_code ec;
      if (!std::filesystem::create_directory(path, ec)) std::abort();
      plat::SetAppDirectory(path);
      return path;
    }
    std::abort();
  }()};
  return folder.path;
}
