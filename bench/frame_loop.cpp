// The real message loop on the real clock (a window under Xvfb): the mean frame period over 600
// frames, whose goal is 1000 / 60 ms within 2 percent; and the cost of one frame's task passes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/bramble_app.h"
#include "app/w_task_manager.h"
#include "base/task_manager.h"
#include "platform/app_dir.h"

namespace {

constexpr int kFrames = 600;
constexpr double kTargetPeriodMs = 1000.0 / 60.0;

// Counts its Work calls and stops the loop after the last frame.
class FrameCounter : public CTaskWorkSpace {
 public:
  explicit FrameCounter(CGameAppBase& app) : app_(app) {}
  void Work() override {
    auto now = std::chrono::steady_clock::now();
    if (frames_ == 0) start_ = now;
    if (++frames_ == kFrames + 1) {
      end_ = now;
      app_.m_running = 0;
    }
  }
  double MeanPeriodMs() const {
    return std::chrono::duration<double, std::milli>(end_ - start_).count() / kFrames;
  }

 private:
  CGameAppBase& app_;
  int frames_ = 0;
  std::chrono::steady_clock::time_point start_, end_;
};

class BenchApp : public CBRAMBLEApp {
 public:
  int Initialize() override {
    if (CBRAMBLEApp::Initialize() == 0) return 0;
    counter = new FrameCounter(*this);
    g_pTaskManager->AddTask(counter, 90, 0, 0);
    return 1;
  }
  FrameCounter* counter = nullptr;
  double mean = 0;
  int Finalize() override {
    if (counter != nullptr) mean = counter->MeanPeriodMs();
    return CBRAMBLEApp::Finalize();
  }
};

void BM_FrameLoop600(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "qv_bench_app").string();
  std::filesystem::create_directories(dir);
  plat::SetAppDirectory(dir);
  double mean = 0;
  for (auto _ : state) {
    BenchApp app;
    app.Start();
    if (app.Run() == 0) {
      state.SkipWithError("the engine could not start (no display?)");
      return;
    }
    mean = app.mean;
  }
  state.counters["mean_frame_ms"] = mean;
  state.counters["off_target_pct"] = (mean - kTargetPeriodMs) / kTargetPeriodMs * 100.0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FrameLoop600)->Iterations(1)->Unit(benchmark::kMillisecond);

class Idle : public CTaskWorkSpace {};

// Eight Work walks, nine Render walks and eight AfterFrame walks over 30 tasks.
void BM_TaskPasses30(benchmark::State& state) {
  CWTaskManager tm;
  for (int i = 0; i < 30; ++i) tm.AddTask(new Idle, 100 + i, i % 8, i % 9);
  for (auto _ : state) {
    tm.Work();
    tm.Render();
    tm.AfterFrame();
  }
}
BENCHMARK(BM_TaskPasses30);

}  // namespace

BENCHMARK_MAIN();
