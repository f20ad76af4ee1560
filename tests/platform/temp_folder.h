// A private folder for one test, removed with its content afterwards; paths inside it in both
// the OS form and the engine's internal form.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app_dir.h"
#include "platform/cp932.h"

class TempFolder {
 public:
  TempFolder() {
    std::string templ = (std::filesystem::temp_directory_path() / "qv_lar_fs_XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    os_ = templ;
    internal_ = plat::InternalFromOsDirectory(os_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(os_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder as an OS path (UTF-8, no trailing '/').
  const std::string& Os() const { return os_; }
  // The folder in internal form (code page 932, ending in '\').
  const std::string& Internal() const { return internal_; }
  // Internal form of a path below the folder given in UTF-8 with '\' separators.
  std::string In(const std::string& utf8_relative) const {
    return internal_ + cp932::FromUtf8(utf8_relative);
  }
  // OS path of a path below the folder given in UTF-8 with '/' separators.
  std::string OsPathOf(const std::string& utf8_relative) const { return os_ + "/" + utf8_relative; }

  // Writes a file (folders created as needed) below the folder; relative path in UTF-8, '/'.
  void Write(const std::string& utf8_relative, const std::string& bytes) const {
    std::filesystem::path p = std::filesystem::path(os_) / utf8_relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& utf8_relative) const {
    std::ifstream in(std::filesystem::path(os_) / utf8_relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string os_;
  std::string internal_;
};
