// A headless play of an enemy that fires 100,000 bullets in one frame: the replay digest tool
// records it (every frame worked and its Render pass run, nothing reaching the driver) and the
// frames while the bullets fly are timed. The enemy stands at the middle of the field and, in
// its frame 60, fires them all upward and sideways at speeds up to 1, so every one of them is
// still on the field 200 frames later and none reaches the player at the bottom.
// Reported: frames a second of those 200 frames (the run to the frame after the volley taken
// from the run 200 frames longer), by wall time and by the tool's CPU time, and the bullets
// alive at the end.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr long kVolleyFrame = 60;
constexpr long kFlightFrames = 200;
const std::string kGameDir = QV_TEST_GAME_DIR;
const std::string kTool = QV_BENCH_REPLAY_DIGEST;

struct Folder {
  std::string root;
  Folder() {
    char templ[] = "/tmp/qv_shot_flood_XXXXXX";
    if (mkdtemp(templ) == nullptr) return;
    root = templ;
    for (const char* part : {"qv_lar.dat", "se", "bgm", "player"}) {
      if (fs::exists(kGameDir + "/" + part)) {
        fs::copy(kGameDir + "/" + part, root + "/" + part, fs::copy_options::recursive);
      }
    }
    fs::create_directories(root + "/script");
    fs::create_directories(root + "/replay");
    std::ofstream enemy(root + "/script/bench_flood.txt");
    enemy << "#Quillvane[Single]\n#ScriptVersion[2]\n#Title[Bullet flood]\n#Player[FREE]\n"
             "script_enemy_main {\n"
             "  let frame = 0;\n"
             "  @Initialize {\n"
             "    SetLife(1000000);\n    SetX(224);\n    SetY(240);\n"
             "  }\n"
             "  @MainLoop {\n"
             "    frame++;\n"
             "    if (frame == " << kVolleyFrame << ") {\n"
             "      ascent(i in 0..100000) {\n"
             "        CreateShot01(224, 240, 0.2 + (i % 81) * 0.01, 190 + (i % 161),"
             " RED01 + i % 8, 0);\n"
             "      }\n"
             "    }\n"
             "  }\n"
             "  @DrawLoop {\n  }\n"
             "  @Finalize {\n  }\n"
             "}\n";
  }
  ~Folder() {
    if (!root.empty()) fs::remove_all(root);
  }
};

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run {
  bool ok = false;
  double wall = 0, cpu = 0;
  long frames = 0, shots = 0;
};

// Records a play of the given frames; the frames it ran and the shots of its last frame.
Run RunTool(const Folder& folder, long frame_count) {
  Run run;
  const double cpu_before = ChildCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QVLAR_APP_DIR", (folder.root + "/").c_str(), 1);
    setenv("QVLAR_DIALOGS", "log", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("QVLAR_KEYS");
    if (freopen((folder.root + "/digest.txt").c_str(), "w", stdout) == nullptr) _exit(126);
    if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    const std::string frames = std::to_string(frame_count);
    const char* argv[] = {kTool.c_str(), "record", "script\\bench_flood.txt",
                          "replay\\flood.dat", frames.c_str(), nullptr};
    execv(kTool.c_str(), const_cast<char* const*>(argv));
    _exit(127);
  }
  int status = 0;
  run.ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu = ChildCpuSeconds() - cpu_before;
  // "frame score graze x y shots ..." a frame, then "end <frames> ...".
  std::ifstream in(folder.root + "/digest.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "end") {
      words >> run.frames;
    } else {
      std::string score, graze, x, y;
      words >> score >> graze >> x >> y >> run.shots;
    }
  }
  return run;
}

void BM_ShotFlood(benchmark::State& state) {
  static Folder folder;
  if (folder.root.empty() || !fs::exists(kTool)) {
    state.SkipWithError("no replay digest tool");
    return;
  }
  double wall = 0, cpu = 0;
  long shots = 0;
  for (auto _ : state) {
    Run before = RunTool(folder, kVolleyFrame + 1);
    Run after = RunTool(folder, kVolleyFrame + 1 + kFlightFrames);
    if (!before.ok || !after.ok || after.frames != kVolleyFrame + 1 + kFlightFrames) {
      state.SkipWithError("the play did not run");
      return;
    }
    state.SetIterationTime(after.wall - before.wall);
    wall += after.wall - before.wall;
    cpu += after.cpu - before.cpu;
    shots = after.shots;
  }
  const double frames = static_cast<double>(kFlightFrames * state.iterations());
  state.counters["fps"] = frames / wall;
  state.counters["fps_cpu"] = frames / cpu;
  state.counters["ms_per_frame"] = wall * 1e3 / frames;
  state.counters["bullets_alive"] = static_cast<double>(shots);
}
BENCHMARK(BM_ShotFlood)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
