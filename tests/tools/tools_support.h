// Helpers of the tools' tests: a private folder removed afterwards, reading whole files, and
// running a built program to its end.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_process.h"

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "stowbox_test_XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    root_ = templ;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Root() const { return root_; }
  // root + "/" + relative ("" gives the root with a trailing '/').
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p(Path(relative));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& relative) const { return ReadWhole(Path(relative)); }
  // The names directly in a folder below the root, sorted.
  std::vector<std::string> Names(const std::string& relative = "") const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(Path(relative))) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string root_;
};

// Runs the program with the arguments and, added to the environment, the variables (an empty
// value removes one), its standard output and error into the files, to its end or at most the
// deadline (then it is killed), which a busy machine makes generous. How it ended: that equals
// its exit status (`ASSERT_EQ(RunProgram(...), 0)`) and says how it ended when it does not.
inline child_test::ProcessEnd RunProgram(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& env, const std::string& out,
    const std::string& err, std::chrono::seconds deadline = std::chrono::seconds(300)) {
  return child_test::RunToEnd(
      program, args,
      [&] {
        for (const auto& [name, value] : env) {
          if (value.empty()) {
            unsetenv(name.c_str());
          } else {
            setenv(name.c_str(), value.c_str(), 1);
          }
        }
        if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(126);
        if (freopen(err.c_str(), "w", stderr) == nullptr) _exit(126);
      },
      deadline);
}
