// A private application folder for a fuzz target, in memory-backed storage when there is some.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/app_dir.h"

// Made once per process and set as the application folder; removed with what it holds when the
// process ends by exit(), as libFuzzer ends a run (its time or run count reached, or the inputs
// given on the command line tried). A run that ends otherwise (a crash, a timeout or a signal,
// which libFuzzer ends with _Exit) leaves its folder behind.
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
    std::string templ = base + "/qv_lar_fuzz_" + tag + "_XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    plat::SetAppDirectory(templ);
    return templ;
  }()};
  return folder.path;
}
