// Headless playback speed of a replay: a two-minute play (7200 frames) of the bundled plural
// boss with the first built-in player, which only weaves at slow speed (so the boss lives and
// fills the field with its bullets), recorded once by the replay digest tool from scripted
// keys, then played back by it with every frame worked and drawn (a window under Xvfb, Mesa's
// software GL). Reported: frames a second and the multiple of real time, over the whole run of
// the tool (its start-up included) and over its CPU time, for the frames the play really ran.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 7200;
const std::string kGameDir = QV_TEST_GAME_DIR;
const std::string kTool = QV_BENCH_REPLAY_DIGEST;

struct Folder {
  std::string root;
  Folder() {
    char templ[] = "/tmp/qv_replay_bench_XXXXXX";
    if (mkdtemp(templ) == nullptr) return;
    root = templ;
    for (const char* part : {"qv_lar.dat", "script", "se", "bgm", "player"}) {
      if (fs::exists(kGameDir + "/" + part)) {
        fs::copy(kGameDir + "/" + part, root + "/" + part, fs::copy_options::recursive);
      }
    }
    // Slow moves throughout, weaving left and right every second.
    std::ofstream keys(root + "/keys.txt");
    keys << "10 " << kFrames << " 0x2A\n";
    for (int f = 10; f < kFrames; f += 120) {
      keys << f << " " << f + 59 << " 0xCB\n" << f + 60 << " " << f + 119 << " 0xCD\n";
    }
  }
  ~Folder() {
    if (!root.empty()) fs::remove_all(root);
  }
};

// Runs the tool to its end; false when it failed.
bool RunTool(const Folder& folder, const char* mode, bool keys) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QVLAR_APP_DIR", (folder.root + "/").c_str(), 1);
    setenv("QVLAR_DIALOGS", "log", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (keys) {
      setenv("QVLAR_KEYS", (folder.root + "/keys.txt").c_str(), 1);
    } else {
      unsetenv("QVLAR_KEYS");
    }
    if (freopen((folder.root + "/digest.txt").c_str(), "w", stdout) == nullptr) _exit(126);
    if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    const std::string frames = std::to_string(kFrames);
    execl(kTool.c_str(), kTool.c_str(), mode, "script\\frost\\frost_plural.txt",
          "replay\\bench.dat", frames.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The frames of the last run: its "end <frames> ..." line.
long FramesRun(const Folder& folder) {
  std::ifstream in(folder.root + "/digest.txt");
  long frames = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("end ", 0) == 0) frames = std::strtol(line.c_str() + 4, nullptr, 10);
  }
  return frames;
}

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_ReplayPlayback(benchmark::State& state) {
  Folder folder;
  if (folder.root.empty() || !fs::exists(kTool) || !RunTool(folder, "record", true)) {
    state.SkipWithError("the replay could not be recorded");
    return;
  }
  double wall = 0.0, cpu = 0.0;
  long frames = 0;
  for (auto _ : state) {
    const double cpu_before = ChildCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (!RunTool(folder, "play", false)) {
      state.SkipWithError("the playback failed");
      return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    wall += seconds;
    cpu += ChildCpuSeconds() - cpu_before;
    frames += FramesRun(folder);
  }
  const double real_time = frames / 60.0;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["fps"] = frames / wall;
  state.counters["x_real_time"] = real_time / wall;
  state.counters["x_real_time_cpu"] = real_time / cpu;
}
BENCHMARK(BM_ReplayPlayback)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
