// A headless play stepping without sleep (a window under Xvfb, Mesa's software GL): the engine
// started as QVLAR_STEP runs it, a stage script played through the play start, and the frames
// per second the loop reaches with every frame worked and drawn. Replays and the whole-play
// tests are paced by this figure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/bramble_app.h"
#include "base/archive_list.h"
#include "base/script_entry.h"
#include "base/system_task.h"
#include "base/task_manager.h"
#include "platform/app_dir.h"
#include "stg/play/play_start.h"

namespace {

constexpr int kFrames = 600;

// A stage whose script runs a little every frame and never ends by itself.
const char kStage[] =
    "#Quillvane[Stage]\n#Title[Bench]\n"
    "script_stage_main {\n"
    "  let n = 0;\n"
    "  let a = [];\n"
    "  @MainLoop {\n"
    "    n++;\n"
    "    a = [];\n"
    "    ascent(i in 0..32) { a = a ~ [sin(n + i) * cos(i)]; }\n"
    "  }\n"
    "}\n";

// Stops the loop after the last counted frame and keeps the time the frames took.
class FrameClock : public CTaskWorkSpace {
 public:
  explicit FrameClock(CGameAppBase& app) : app_(app) {}
  void Work() override {
    const auto now = std::chrono::steady_clock::now();
    if (frames_ == 0) start_ = now;
    if (++frames_ == kFrames + 1) {
      seconds = std::chrono::duration<double>(now - start_).count();
      app_.m_running = 0;
    }
  }
  double seconds = 0.0;

 private:
  CGameAppBase& app_;
  int frames_ = 0;
  std::chrono::steady_clock::time_point start_;
};

class BenchApp : public CBRAMBLEApp {
 public:
  int Initialize() override {
    if (CBRAMBLEApp::Initialize() == 0) return 0;
    ScriptEntry entry;
    entry.type = ScriptEntry::kStage;
    entry.scriptVersion = 2;
    entry.path = "script\\stage.txt";
    started = StartPlay(entry, g_pSystem->GetSavedSelection().chosenPlayer) != nullptr;
    clock = new FrameClock(*this);
    g_pTaskManager->AddTask(clock, 90, 7, 0);
    return 1;
  }
  int Finalize() override {
    if (clock != nullptr) seconds = clock->seconds;
    return CBRAMBLEApp::Finalize();
  }
  FrameClock* clock = nullptr;
  bool started = false;
  double seconds = 0.0;
};

void BM_SteppedStagePlay(benchmark::State& state) {
  const std::string dir = (std::filesystem::temp_directory_path() / "qv_bench_stage").string();
  std::filesystem::create_directories(dir + "/script");
  std::ofstream(dir + "/script/stage.txt") << kStage;
  std::filesystem::copy_file(std::string(QV_TEST_GAME_DIR) + "/qv_lar.dat", dir + "/qv_lar.dat",
                             std::filesystem::copy_options::overwrite_existing);
  plat::SetAppDirectory(dir);
  double seconds = 0.0;
  for (auto _ : state) {
    BenchApp app;
    app.EnableStepping();
    app.Start();
    if (app.Run() == 0) {
      state.SkipWithError("the engine could not start (no display?)");
      return;
    }
    if (!app.started) {
      state.SkipWithError("the play did not start");
      return;
    }
    seconds = app.seconds;
  }
  state.counters["frames_per_second"] = seconds > 0.0 ? kFrames / seconds : 0.0;
  state.counters["ms_per_frame"] = seconds * 1000.0 / kFrames;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SteppedStagePlay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
