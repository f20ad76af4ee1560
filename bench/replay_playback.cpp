// Headless playback speed of a replay: a two-minute play (7200 frames) of the bundled plural
// boss with the first built-in player, which only weaves at slow speed (so the boss lives and
// fills the field with its bullets). A small stage of the benchmark's own calls the boss again
// whenever it has gone and gives the player a life whenever two are left, so the play lasts
// the whole two minutes. It is recorded once by the replay digest tool from scripted keys,
// then played back by it: as the tool plays (every frame worked and its Render pass run, but
// nothing reaching the driver) and with --draw (every frame drawn under Xvfb on Mesa's
// software GL). Reported: frames a second and the multiple of real time, over the whole run of
// the tool (its start-up included) and over its CPU time, for the frames the play really ran;
// and the start-up alone (a run of one frame).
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
    std::ofstream stage(root + "/script/bench_stage.txt");
    stage << "#Quillvane[Stage]\n#ScriptVersion[2]\n#Title[Playback bench]\n#Player[FREE]\n"
             "script_stage_main {\n"
             "  @Initialize {\n  }\n"
             "  @MainLoop {\n"
             "    if (!IsBossExisting) {\n"
             "      CreateEnemyBossFromFile(\"script\\frost\\frost_plural.txt\", 0, 0, 0, 0, 0);\n"
             "    }\n"
             "    if (GetPlayerLife < 3) {\n      ExtendPlayer(1);\n    }\n"
             "  }\n"
             "  @Finalize {\n  }\n"
             "}\n";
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
bool RunTool(const Folder& folder, const char* mode, bool keys, bool draw, long frame_count) {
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
    const std::string frames = std::to_string(frame_count);
    std::vector<const char*> argv = {kTool.c_str()};
    if (draw) argv.push_back("--draw");
    for (const char* a : {mode, "script\\bench_stage.txt", "replay\\bench.dat", frames.c_str()}) {
      argv.push_back(a);
    }
    argv.push_back(nullptr);
    execv(kTool.c_str(), const_cast<char* const*>(argv.data()));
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

// state.range(0): 1 draws every frame; state.range(1): the frames to play.
void BM_ReplayPlayback(benchmark::State& state) {
  static Folder folder;
  static const bool recorded = !folder.root.empty() && fs::exists(kTool) &&
                               RunTool(folder, "record", true, false, kFrames);
  if (!recorded) {
    state.SkipWithError("the replay could not be recorded");
    return;
  }
  const bool draw = state.range(0) == 1;
  double wall = 0.0, cpu = 0.0;
  long frames = 0;
  for (auto _ : state) {
    const double cpu_before = ChildCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (!RunTool(folder, "play", false, draw, state.range(1))) {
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
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["fps"] = frames / wall;
  state.counters["x_real_time"] = real_time / wall;
  state.counters["x_real_time_cpu"] = real_time / cpu;
  state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}
// The tool's own way and the start-up alone, five runs each; every frame drawn (far slower),
// three. Each row reports the mean, median and spread of its runs.
BENCHMARK(BM_ReplayPlayback)
    ->ArgNames({"draw", "frames"})
    ->Args({0, kFrames})
    ->Args({0, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ReplayPlayback)
    ->ArgNames({"draw", "frames"})
    ->Args({1, kFrames})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
