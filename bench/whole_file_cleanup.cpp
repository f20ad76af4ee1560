// The cost of the writer's cleanup: each write scans the target's folder once for what killed
// writers left. A 4 KB file is written whole into a folder that holds that many other files
// (none of them a leftover), beside the scan alone; and into a shared folder (the sticky bit)
// where another user planted that many names of the writer's own shapes, which it can neither
// take nor remove. On a disk the fsyncs of the write dominate; on tmpfs (TMPDIR=/dev/shm) the
// scan shows.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/whole_file.h"

namespace {

// A fresh folder holding `count` other files, removed at the end. Planted ones have the shapes
// of a writer of t.dat's names (a process id no process can have, both endings), and are
// readable by all, so that only the folder's sticky bit keeps a writer from removing them.
class Folder {
 public:
  explicit Folder(int count, bool planted = false) {
    std::string templ =
        (std::filesystem::temp_directory_path() / "qv_lar_bench_XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    path_ = templ;
    for (int i = 0; i < count; ++i) {
      const std::string name =
          path_ + (planted ? "/.t.dat.2147483647." + std::to_string(i) + (i % 2 ? ".tmp" : ".new")
                           : "/replay" + std::to_string(i) + ".dat");
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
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

// The planted names are root's, in a folder with the sticky bit, and the writes run as user
// 65534: a name the writer cannot remove costs it one look. Run as root; otherwise skipped.
void WriteBesidePlantedNames(benchmark::State& state) {
  if (::geteuid() != 0) {
    state.SkipWithError("planting another user's names needs root");
    return;
  }
  Folder folder(static_cast<int>(state.range(0)), true);
  if (::chmod(folder.Path().c_str(), 01777) != 0) std::abort();
  const std::string target = folder.Path() + "/t.dat";
  const std::string content(4096, 'x');
  if (::setegid(65534) != 0 || ::seteuid(65534) != 0) std::abort();
  for (auto _ : state) {
    if (!plat::WriteWholeFile(target, content.data(), content.size())) {
      state.SkipWithError("the write failed");
      break;
    }
  }
  if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
}
BENCHMARK(WriteBesidePlantedNames)->Arg(0)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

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
