// A private application folder for a fuzz target, in memory-backed storage when there is some.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/app_dir.h"

// Made once per process and set as the application folder.
inline const std::string& FuzzAppFolder(const char* tag) {
  static const std::string folder = [tag] {
    std::string base = std::filesystem::exists("/dev/shm")
                           ? "/dev/shm"
                           : std::filesystem::temp_directory_path().string();
    std::string templ = base + "/qv_lar_fuzz_" + tag + "_XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    plat::SetAppDirectory(templ);
    return templ;
  }();
  return folder;
}
