// The archive writer on a generated corpus, against the floors it cannot beat: the same zlib
// run per file at the same level (with the stored types copied), gzip -6 over the same files,
// and cat to /dev/null. Two corpora: about 256 MiB of large files (60 % word-like text, 20 %
// random bytes compressed, 20 % random bytes stored as .png) and 20,000 files of 1-4 KiB in 200
// folders. Each run is a child process, so its peak memory is its own.
//
// Goals: at least 0.9x the per-file zlib floor's throughput; under 1 s per 1,000 small files;
// peak memory a few MiB above the largest single read buffer (1 MiB).
//
// STOWBOX_BENCH_MIB sets the large corpus's size (default 256); each figure is the best of
// STOWBOX_BENCH_RUNS runs (default 3), taken in turns, since other work on the machine only ever
// slows a run down.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "tools/nexo/archive.h"

namespace fs = std::filesystem;

namespace {

struct Corpus {
  struct File {
    std::string path, directory, name;
    int32_t type;  // 0 stored, 1 compressed
    uint64_t size;
  };
  std::vector<File> files;
  uint64_t bytes = 0;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Words(std::mt19937& gen, size_t n) {
  static const char* kWords[] = {"the ",  "bullet ", "pattern ", "spell ",  "card ",  "enemy ", "boss ",
                                 "laser ", "graze ", "score ",   "stage\n", "script ", "frame ", "angle "};
  std::string out;
  out.reserve(n + 16);
  while (out.size() < n) out += kWords[gen() % (sizeof kWords / sizeof *kWords)];
  out.resize(n);
  return out;
}

std::string Random(std::mt19937& gen, size_t n) {
  std::string out(n, '\0');
  for (size_t i = 0; i + 4 <= n; i += 4) {
    uint32_t v = gen();
    std::memcpy(&out[i], &v, 4);
  }
  return out;
}

Corpus MakeLarge(const std::string& root, uint64_t mib) {
  Corpus c;
  std::mt19937 gen(1);
  const uint64_t total = mib << 20;
  // Ten files: six of text, two random compressed, two random stored.
  struct Kind {
    const char* ext;
    int32_t type;
    bool text;
  } kinds[] = {{".txt", 1, true}, {".txt", 1, true}, {".txt", 1, true}, {".txt", 1, true},
               {".txt", 1, true}, {".txt", 1, true}, {".bin", 1, false}, {".bin", 1, false},
               {".png", 0, false}, {".png", 0, false}};
  for (int i = 0; i < 10; ++i) {
    size_t n = static_cast<size_t>(total / 10);
    std::string name = "large" + std::to_string(i) + kinds[i].ext;
    std::string dir = i % 2 ? "odd/" : "even/";
    std::string path = root + "/" + dir + name;
    WriteFile(path, kinds[i].text ? Words(gen, n) : Random(gen, n));
    c.files.push_back({path, dir, name, kinds[i].type, n});
    c.bytes += n;
  }
  return c;
}

Corpus MakeSmall(const std::string& root) {
  Corpus c;
  std::mt19937 gen(2);
  for (int i = 0; i < 20000; ++i) {
    size_t n = 1024 + gen() % 3073;
    std::string dir = "d" + std::to_string(i % 200) + "/";
    bool stored = i % 5 == 0;
    std::string name = "f" + std::to_string(i) + (stored ? ".png" : ".txt");
    std::string path = root + "/" + dir + name;
    WriteFile(path, stored ? Random(gen, n) : Words(gen, n));
    c.files.push_back({path, dir, name, stored ? 0 : 1, n});
    c.bytes += n;
  }
  return c;
}

struct Result {
  double seconds = 0;      // wall time
  double cpu_seconds = 0;  // user + system time of the child and what it ran
  long peak_kib = 0;
  bool ok = false;
};

// Runs fn in a child; its wall time (measured there) and peak resident size.
Result InChild(const std::function<bool()>& fn) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    auto start = std::chrono::steady_clock::now();
    bool ok = fn();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ssize_t w = write(fds[1], &s, sizeof s);
    (void)w;
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  Result r;
  if (read(fds[0], &r.seconds, sizeof r.seconds) != sizeof r.seconds) r.seconds = -1;
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.peak_kib = usage.ru_maxrss;
  r.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                  usage.ru_stime.tv_usec / 1e6;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

bool Writer(const Corpus& c, const std::string& out) {
  nexo::Stowbox box;
  for (const Corpus::File& f : c.files) {
    nexo::RefCountPtr<nexo::ArchiveFileEntry> e(new nexo::ArchiveFileEntry);
    e->directory = f.directory;
    e->name = f.name;
    e->path = f.path;
    e->compression_type = f.type;
    box.AddEntry(e);
  }
  try {
    return box.CreateArchiveFile(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
}

// The floor: the same deflate at the same level per file, the same chunk size, the output
// written to one file; stored types copied.
bool ZlibFloor(const Corpus& c, const std::string& out) {
  FILE* o = std::fopen(out.c_str(), "wb");
  if (o == nullptr) return false;
  std::vector<unsigned char> in(nexo::Stowbox::kChunk), buf(256 * 1024);
  for (const Corpus::File& f : c.files) {
    FILE* src = std::fopen(f.path.c_str(), "rb");
    if (src == nullptr) return false;
    z_stream s{};
    if (f.type == 1) deflateInit(&s, Z_DEFAULT_COMPRESSION);
    size_t n;
    while ((n = std::fread(in.data(), 1, in.size(), src)) > 0) {
      if (f.type == 0) {
        std::fwrite(in.data(), 1, n, o);
        continue;
      }
      s.next_in = in.data();
      s.avail_in = static_cast<uInt>(n);
      do {
        s.next_out = buf.data();
        s.avail_out = static_cast<uInt>(buf.size());
        deflate(&s, Z_NO_FLUSH);
        std::fwrite(buf.data(), 1, buf.size() - s.avail_out, o);
      } while (s.avail_in > 0 || s.avail_out == 0);
    }
    if (f.type == 1) {
      int r;
      do {
        s.next_out = buf.data();
        s.avail_out = static_cast<uInt>(buf.size());
        r = deflate(&s, Z_FINISH);
        std::fwrite(buf.data(), 1, buf.size() - s.avail_out, o);
      } while (r != Z_STREAM_END);
      deflateEnd(&s);
    }
    std::fclose(src);
  }
  return std::fclose(o) == 0;
}

bool Command(const Corpus& c, const std::string& root, const char* tool) {
  std::string list = root + "/list";
  {
    std::ofstream l(list);
    for (const Corpus::File& f : c.files) l << f.path << '\n';
  }
  std::string cmd = std::string("xargs -d '\\n' ") + tool + " < " + list + " > /dev/null";
  return std::system(cmd.c_str()) == 0;
}

// A child's resident size starts at what it shares with the parent; this is that start.
long g_baseline_kib = 0;

// Throughput against the floor is given on wall time and on CPU time: on a machine that other
// work keeps busy the CPU time varies far less.
void Report(const char* what, const Corpus& c, const Result& r, const Result* floor) {
  double mb_s = r.seconds > 0 ? c.bytes / 1e6 / r.seconds : 0;
  std::printf("  %-24s %7.2f s (cpu %6.2f s) %7.1f MB/s %6.1f MiB above the start", what, r.seconds,
              r.cpu_seconds, mb_s, (r.peak_kib - g_baseline_kib) / 1024.0);
  if (floor != nullptr) {
    std::printf("   %.2fx the zlib floor (cpu %.2fx)", floor->seconds / r.seconds,
                floor->cpu_seconds / r.cpu_seconds);
  }
  if (c.files.size() >= 1000) std::printf("   %.3f s per 1,000 files", r.seconds / (c.files.size() / 1000.0));
  std::printf("%s\n", r.ok ? "" : "   (FAILED)");
}

Result Best(const Result& a, const Result& b) {
  if (!a.ok || a.seconds <= 0) return b;
  if (!b.ok || b.seconds <= 0) return a;
  return a.seconds <= b.seconds ? a : b;
}

void Run(const char* title, const Corpus& c, const std::string& root, int runs) {
  std::printf("%s: %zu files, %.1f MiB\n", title, c.files.size(), c.bytes / 1048576.0);
  std::string out = root + "/out.dat";
  InChild([&] { return Command(c, root, "cat"); });  // the page cache warmed first
  Result cat, floor, writer, gzip;
  uintmax_t archive = 0;
  for (int i = 0; i < runs; ++i) {
    cat = Best(cat, InChild([&] { return Command(c, root, "cat"); }));
    floor = Best(floor, InChild([&] { return ZlibFloor(c, out); }));
    fs::remove(out);
    writer = Best(writer, InChild([&] { return Writer(c, out); }));
    archive = fs::exists(out) ? fs::file_size(out) : 0;
    fs::remove(out);
    gzip = Best(gzip, InChild([&] { return Command(c, root, "gzip -6 -c"); }));
  }
  Report("Stowbox writer", c, writer, &floor);
  Report("per-file zlib (floor)", c, floor, nullptr);
  Report("gzip -6", c, gzip, &floor);
  Report("cat > /dev/null", c, cat, nullptr);
  std::printf("  archive %.1f MiB\n", archive / 1048576.0);
}

}  // namespace

int main() {
  uint64_t mib = 256;
  if (const char* v = std::getenv("STOWBOX_BENCH_MIB")) mib = std::strtoull(v, nullptr, 10);
  int runs = 3;
  if (const char* v = std::getenv("STOWBOX_BENCH_RUNS")) runs = std::max(1, std::atoi(v));
  std::string root = (fs::temp_directory_path() / "stowbox_bench_XXXXXX").string();
  if (mkdtemp(root.data()) == nullptr) return 1;
  std::printf("Generating corpora in %s\n", root.c_str());
  Corpus large = MakeLarge(root + "/large", mib);
  Corpus small = MakeSmall(root + "/small");
  // The corpora's buffers handed back, so that what a child allocates shows in its peak instead
  // of reusing memory the parent freed.
  malloc_trim(0);
  g_baseline_kib = InChild([] { return true; }).peak_kib;
  Run("large files", large, root, runs);
  Run("small files", small, root, runs);
  fs::remove_all(root);
  return 0;
}
