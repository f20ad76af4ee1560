#include "platform/app_dir.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/cp932.h"

namespace plat {
namespace {

std::string ExecutableFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::filesystem::current_path().string();
  buf[n] = '\0';
  return std::filesystem::path(buf).parent_path().string();
}

std::string& Folder() {
  static std::string folder = [] {
    const char* env = std::getenv("QVLAR_APP_DIR");
    std::string os = (env != nullptr && *env != '\0') ? std::string(env) : ExecutableFolder();
    return InternalFromOsDirectory(os);
  }();
  return folder;
}

}  // namespace

std::string InternalFromOsDirectory(const std::string& os_path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(os_path, ec);
  std::string s = (ec ? std::filesystem::path(os_path) : p.lexically_normal()).string();
  // The separator is added before the conversion: after it, a name ending in a double-byte
  // character such as 表 ends in the byte 0x5C too.
  if (s.empty() || s.back() != '/') s += '/';
  std::string internal = cp932::FromUtf8(s);
  for (char& c : internal) {
    if (c == '/') c = '\\';
  }
  return internal;
}

const std::string& AppDirectory() { return Folder(); }

void SetAppDirectory(const std::string& os_path) { Folder() = InternalFromOsDirectory(os_path); }

}  // namespace plat
