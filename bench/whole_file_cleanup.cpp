// The cost of the writer's cleanup: each write scans the target's folder once for what killed
// writers left. A 4 KB file is written whole into a folder that holds that many other files
// (none of them a leftover), beside the scan alone. On a disk the fsyncs of the write dominate;
// on tmpfs (TMPDIR=/dev/shm) the scan shows.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/whole_file.h"

namespace {

// A fresh folder holding `count` other files, removed at the end.
class Folder {
 public:
  explicit Folder(int count) {
    std::string templ =
        (std::filesystem::temp_directory_path() / "qv_lar_bench_XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    path_ = templ;
    for (int i = 0; i < count; ++i) {
      const std::string name = path_ + "/replay" + std::to_string(i) + ".dat";
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) std::abort();
      ::close(fd);
    }
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void WriteInAFolderOf(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  const std::string target = folder.Path() + "/t.dat";
  const std::string content(4096, 'x');
  for (auto _ : state) {
    if (!plat::WriteWholeFile(target, content.data(), content.size())) {
      state.SkipWithError("the write failed");
      break;
    }
  }
}
BENCHMARK(WriteInAFolderOf)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// What the scan itself costs: every name of the folder read once.
void ScanAFolderOf(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DIR* dir = ::opendir(folder.Path().c_str());
    size_t names = 0;
    while (::readdir(dir) != nullptr) ++names;
    ::closedir(dir);
    benchmark::DoNotOptimize(names);
  }
}
BENCHMARK(ScanAFolderOf)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
