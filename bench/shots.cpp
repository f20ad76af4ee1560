// The shot manager's frame: every shot's Work and Render (sprites queued into the six batches,
// the batches handed to the device), with the collision registrations of a resolver that keeps
// its records in reused arrays. CPU side on a device that draws nothing; one run on the real
// GL device. Also: heap allocations per frame in a steady field, sinuate lasers with long
// trails, and a churn of bullets created and leaving every frame across the id wrap.
// Each case reports its frame's time (frame_ms) beside that of a straight-line reference loop
// run in the same iteration (reference_ms: only points moved and four vertices written each),
// and their ratio (x_reference), which a loaded machine disturbs far less than either time.
// Goals: 100,000 straight bullets in 4 ms of engine CPU a frame, 50,000 changing ones with
// their hit circles in 4 ms and 100,000 in 8 ms, 50,000 drawn on the GL device in 10 ms of the
// main thread's CPU; no allocation in a steady frame, and a frame of 100,000 bullets drawn
// whole.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/sprite_list.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/gfx_recording_device.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/shot_sinuate.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"

// ---- counting every heap allocation of the process ----

namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// A device that draws nothing and writes no log: only the engine's own work is timed.
class QuietDevice : public gfx::RecordingDevice {
 public:
  using RecordingDevice::RecordingDevice;
  void SetRenderState(gfx::RenderState, uint32_t) override {}
  void SetTextureStageState(int, gfx::TextureStageState, uint32_t) override {}
  void SetTexture(int, gfx::Texture*) override {}
  void DrawPrimitiveUP(gfx::PrimitiveType, int primitives, const gfx::ScreenVertex*) override {
    sprites += primitives / 2;
  }
  void DrawQuadsUP(int quads, const gfx::ScreenVertex*) override { sprites += quads; }
  int64_t sprites = 0;
};

// The resolver's registrations as a resolver that keeps its records in arrays it reuses would
// take them; the near test is the resolver's formula against one player body.
class BenchResolver : public CSTGTaskHit {
 public:
  struct Record {
    float x1, y1, x2, y2, r;
    int32_t side, flag;
    double damage;
    const CSTGShotBase* shot;
  };
  BenchResolver() { records.reserve(1 << 20); }
  void AddBodyCircle(float, float, float, int32_t, int32_t) override {}
  void AddAttackCircle(float x, float y, float r, int32_t side, int32_t flag,
                       CSTGShotBase* shot) override {
    records.push_back({x, y, x, y, r, side, flag, 1.0, shot});
  }
  void AddAttackCircleWithDamage(float x, float y, float r, double damage, int32_t flag,
                                 CSTGShotBase* shot) override {
    records.push_back({x, y, x, y, r, 0, flag, damage, shot});
  }
  void AddAttackSegment(float x1, float y1, float x2, float y2, float width, int32_t side,
                        double damage, int32_t flag, CSTGShotBase* shot) override {
    records.push_back({x1, y1, x2, y2, width * 0.5f, side, flag, damage, shot});
  }
  void AddBombCircle(float, float, float, int32_t, double, int32_t, int32_t) override {}
  void AddBombSegment(float, float, float, float, float, int32_t, double, int32_t,
                      int32_t) override {}
  void ForgetShot(const CSTGShotBase*) override {}
  bool IsNearPlayer(int32_t x, int32_t y, int32_t r) override {
    double dx = x - player_x, dy = y - player_y;
    return std::sqrt(dx * dx + dy * dy) <= r + 2.0 + graze + 36.0;
  }
  double GetAngleToEnemy(float, float) override { return kNoEnemyAngle; }
  void Drop() {
    records.clear();
    ++m_recordGeneration;
  }
  std::vector<Record> records;
  double player_x = 224, player_y = 400, graze = 20;
};

class NoScenes : public CGameTaskManager {
 public:
  NoScenes() { g_pTaskManager = this; }
  ~NoScenes() override {
    DeleteAllTasks();
    g_pTaskManager = nullptr;
  }
  void ClearTasks(int) override {}
  int AddTaskByType(int32_t, int32_t) override { return 0; }
};

// One user graphic that spins and one plain, on their own image.
const char kUserData[] =
    "#UserShotData\nShotImage = \"bench_user.png\"\n"
    "ShotData { id = 1 render = ALPHA rect = (0, 0, 16, 16) angular_velocity = rand(-4, 4) }\n"
    "ShotData { id = 2 render = ADD rect = (16, 0, 32, 16) }\n";

struct Scene {
  explicit Scene(bool gl) {
    if (!gl) {
      CDirectGraphics::SetDeviceFactory(
          [this](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
            auto d = std::make_unique<QuietDevice>(p);
            quiet = d.get();
            return std::unique_ptr<gfx::Device>(std::move(d));
          });
    }
    graphics = std::make_unique<CDirectGraphics>();
    ok = graphics->Initialize("bench", 0, 640, 480) == 1;
    CDirectGraphics::SetDeviceFactory(nullptr);
    if (!ok) return;
    textures = std::make_unique<CTextureList>(graphics.get(), 0);
    Solid(CSTGTaskShot::kShotTexture, 512, 256);
    Solid("bench_user.png", 64, 64);
    graphics->SetViewport(0, 0, 640, 480);
    folder = std::filesystem::temp_directory_path() / "qv_lar_bench_shots";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "shot.txt") << kUserData;
    plat::SetAppDirectory(folder.string());
  }
  ~Scene() {
    shots.reset();
    hit.reset();
    textures.reset();
    graphics.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  void Solid(const char* name, int w, int h) {
    auto* t = new CTextureData(graphics.get());
    t->CreateTexture(w, h, gfx::kFmtA8R8G8B8);
    std::vector<uint32_t> texels(static_cast<size_t>(w) * h, 0xFFFFFFFFu);
    t->GetTexture()->Upload(texels.data());
    textures->AddTexture(name, t);
  }
  // A fresh play: a new resolver and shot manager with the user shot data loaded.
  void NewPlay() {
    shots.reset();  // takes "img\Shot.png" with it
    if (textures->HasTexture(CSTGTaskShot::kShotTexture) == 0) {
      Solid(CSTGTaskShot::kShotTexture, 512, 256);
    }
    hit = std::make_unique<BenchResolver>();
    shots = std::make_unique<CSTGTaskShot>();
    shots->LoadUserShotData("shot.txt");
  }
  void Frame() {
    hit->Drop();
    shots->Work();
    shots->Render();
  }

  NoScenes tasks;
  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> textures;
  std::unique_ptr<BenchResolver> hit;
  std::unique_ptr<CSTGTaskShot> shots;
  QuietDevice* quiet = nullptr;
  std::filesystem::path folder;
  bool ok = false;
};

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The CPU time of the calling thread alone, in milliseconds (the software rasterizer's own
// threads are not counted).
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Page faults the calling thread took so far: a driver that makes fresh memory every frame shows
// here, each fault costing the main thread far more on a loaded machine than on a quiet one.
long ThreadPageFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt + u.ru_majflt;
}

// The floor a frame of bullets approaches: the same number of points moved in a straight line
// (double step, float store, as the bullets do), each tested against the clip rectangle and
// written as four vertices. Run beside every case, so that a loaded machine slows both alike.
class ReferenceLoop {
 public:
  explicit ReferenceLoop(int count) {
    points_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      Point& p = points_[static_cast<size_t>(i)];
      p.x = 48.0f + static_cast<float>((i * 37) % 352);
      p.y = 32.0f + static_cast<float>((i * 53) % 416);
      double a = static_cast<double>(static_cast<float>(i % 360) * 0.017453292f);
      p.c = std::cos(a);
      p.s = std::sin(a);
      p.speed = 0.01f;
    }
    vertices_.reset(new gfx::ScreenVertex[points_.size() * 4]);
  }
  // One frame's time in milliseconds.
  double Frame() {
    auto t0 = Clock::now();
    gfx::ScreenVertex* out = vertices_.get();
    size_t outside = 0;
    for (Point& p : points_) {
      p.x = static_cast<float>(static_cast<double>(p.x) + p.c * static_cast<double>(p.speed));
      p.y = static_cast<float>(static_cast<double>(p.y) + p.s * static_cast<double>(p.speed));
      outside += !(p.x >= -32.0f && p.x <= 480.0f && p.y >= -48.0f && p.y <= 528.0f) ? 1 : 0;
      out[0] = {p.x - 8.0f, p.y - 8.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFFFFFFu, 0.0f, 0.0f};
      out[1] = {p.x + 8.0f, p.y - 8.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFFFFFFu, 0.0625f, 0.0f};
      out[2] = {p.x - 8.0f, p.y + 8.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFFFFFFu, 0.0f, 0.0625f};
      out[3] = {p.x + 8.0f, p.y + 8.0f, 0.5f, 1.0f, 0xFFFFFFFFu, 0xFFFFFFu, 0.0625f, 0.0625f};
      out += 4;
    }
    benchmark::DoNotOptimize(outside);
    benchmark::DoNotOptimize(vertices_.get());
    benchmark::ClobberMemory();
    return Ms(Clock::now() - t0);
  }

 private:
  struct Point {
    float x, y;
    double c, s;
    float speed;
  };
  std::vector<Point> points_;
  std::unique_ptr<gfx::ScreenVertex[]> vertices_;
};

Scene* g_cpu = nullptr;
Scene* g_gl = nullptr;
Scene& Cpu() {
  if (g_cpu == nullptr) g_cpu = new Scene(false);
  return *g_cpu;
}
Scene& Gl() {
  if (g_gl == nullptr) g_gl = new Scene(true);
  return *g_gl;
}

// Bullets that stay on the field: each circles by its schedule (so its angle, and its cos and
// sin, change every frame). Three in five are built-in alpha graphics, one a built-in
// additive one, one a user graphic (half of those spinning).
void FillField(Scene& s, int count) {
  static const int32_t kGraphics[5] = {-65535, -65527, -65519, 1, 2};
  for (int i = 0; i < count; ++i) {
    float x = 48.0f + static_cast<float>((i * 37) % 352);
    float y = 32.0f + static_cast<float>((i * 53) % 416);
    auto* b = new CSTGShot401(x, y, 0, 5);
    b->SetShotDataA(0, 1.0f, static_cast<float>(i % 360), 2.0f, 0, 0, kGraphics[i % 5]);
    s.shots->RegisterShot(b, kOwnerEnemy, 1);
  }
}

// Straight bullets (the common kind, whose cos and sin stay) that never leave: their
// auto-delete flag is off, so the field stays full however far they fly.
void FillStraight(Scene& s, int count) {
  static const int32_t kGraphics[5] = {-65535, -65527, -65519, 1, 2};
  for (int i = 0; i < count; ++i) {
    float x = 48.0f + static_cast<float>((i * 37) % 352);
    float y = 32.0f + static_cast<float>((i * 53) % 416);
    auto* b = new CSTGShot301(x, y, 0.01f, static_cast<float>(i % 360), kGraphics[i % 5], 0, 5);
    b->m_autoDelete = 0;
    s.shots->RegisterShot(b, kOwnerEnemy, 1);
  }
}

// range(2): 0 circling bullets, 1 straight ones.
void BM_Bullets(benchmark::State& state) {
  Scene& s = Cpu();
  if (!s.ok) {
    state.SkipWithError("no graphics");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  const bool adjacent = state.range(1) != 0;
  s.NewPlay();
  if (state.range(2) != 0) {
    FillStraight(s, count);
  } else {
    FillField(s, count);
  }
  // The player's body beside every bullet, or far below the field.
  s.hit->player_x = 224;
  s.hit->player_y = adjacent ? 240 : 4000;
  s.hit->graze = adjacent ? 1000 : 20;
  s.Frame();
  s.Frame();
  ReferenceLoop reference(count);
  reference.Frame();
  uint64_t allocations = 0;
  int64_t drawn = s.quiet->sprites;
  size_t registrations = 0;
  double work_ms = 0, render_ms = 0, reference_ms = 0;
  for (auto _ : state) {
    uint64_t before = g_allocations.load();
    auto t0 = Clock::now();
    s.hit->Drop();
    s.shots->Work();
    auto t1 = Clock::now();
    s.shots->Render();
    auto t2 = Clock::now();
    allocations += g_allocations.load() - before;
    work_ms += Ms(t1 - t0);
    render_ms += Ms(t2 - t1);
    registrations += s.hit->records.size();
    reference_ms += reference.Frame();
  }
  double frames = static_cast<double>(state.iterations());
  state.counters["work_ms"] = work_ms / frames;
  state.counters["render_ms"] = render_ms / frames;
  state.counters["frame_ms"] = (work_ms + render_ms) / frames;
  state.counters["reference_ms"] = reference_ms / frames;
  state.counters["x_reference"] = (work_ms + render_ms) / reference_ms;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
  state.counters["sprites_per_frame"] = static_cast<double>(s.quiet->sprites - drawn) / frames;
  state.counters["circles_per_frame"] = static_cast<double>(registrations) / frames;
  state.counters["live"] = static_cast<double>(s.shots->CountShots());
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Bullets)
    ->ArgsProduct({{1000, 10000, 50000, 100000}, {0, 1}, {0, 1}})
    ->ArgNames({"bullets", "adjacent", "straight"})
    ->Unit(benchmark::kMillisecond);

// 200 sinuate lasers with trails of 64 points, weaving across the field.
void BM_SinuateLasers(benchmark::State& state) {
  Scene& s = Cpu();
  if (!s.ok) {
    state.SkipWithError("no graphics");
    return;
  }
  s.NewPlay();
  s.hit->player_y = 240;
  s.hit->graze = 1000;
  for (int i = 0; i < 200; ++i) {
    auto* l = new CSTGLaser203(64.0f + static_cast<float>((i * 31) % 320),
                               48.0f + static_cast<float>((i * 17) % 384), 12, 64, -65533, 0);
    l->SetLaserDataC(0, 2.0f, static_cast<float>(i * 7 % 360), 3.0f, 0, 0);
    s.shots->RegisterShot(l, kOwnerEnemy, 1);
  }
  for (int i = 0; i < 70; ++i) s.Frame();  // trails full
  uint64_t allocations = 0;
  int64_t drawn = s.quiet->sprites;
  size_t segments = 0;
  for (auto _ : state) {
    uint64_t before = g_allocations.load();
    s.Frame();
    allocations += g_allocations.load() - before;
    segments += s.hit->records.size();
  }
  double frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
  state.counters["sprites_per_frame"] = static_cast<double>(s.quiet->sprites - drawn) / frames;
  state.counters["segments_per_frame"] = static_cast<double>(segments) / frames;
  state.counters["live"] = static_cast<double>(s.shots->CountShots());
}
BENCHMARK(BM_SinuateLasers)->Unit(benchmark::kMillisecond);

// 1,000 bullets made at the right edge every frame, each gone by its next frame's check, while
// 1,000 long-lived ones hold ids the counter must pass over; 1,500 frames wrap the ids twice.
void BM_Churn(benchmark::State& state) {
  Scene& s = Cpu();
  if (!s.ok) {
    state.SkipWithError("no graphics");
    return;
  }
  s.NewPlay();
  s.hit->player_y = 4000;
  FillField(s, 1000);
  int32_t wraps = 0, last_id = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      auto* b = new CSTGShot301(470.0f, 16.0f + static_cast<float>(i % 448), 30.0f, 0.0f, -65535, 0, 5);
      int32_t id = s.shots->RegisterShot(b, kOwnerEnemy, 1);
      if (id < last_id) ++wraps;
      last_id = id;
    }
    s.Frame();
  }
  state.counters["id_wraps"] = wraps;
  state.counters["live"] = static_cast<double>(s.shots->CountShots());
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Churn)->Iterations(1500)->Unit(benchmark::kMillisecond);

// The 50,000-bullet frame on the real GL device under Xvfb: Work, Render and the driver's
// drawing with the wait for it.
void BM_BulletsOnGl(benchmark::State& state) {
  Scene& s = Gl();
  if (!s.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  s.NewPlay();
  FillField(s, count);
  s.hit->player_y = 4000;
  s.Frame();
  ReferenceLoop reference(count);
  reference.Frame();
  double cpu_ms = 0, reference_ms = 0;
  long faults = 0;
  for (auto _ : state) {
    long faults0 = ThreadPageFaults();
    double cpu0 = ThreadCpuMs();
    s.Frame();
    s.graphics->GetDevice()->ReadBackBuffer({0, 0, 1, 1});
    cpu_ms += ThreadCpuMs() - cpu0;
    faults += ThreadPageFaults() - faults0;
    reference_ms += reference.Frame();
  }
  double frames = static_cast<double>(state.iterations());
  state.counters["main_cpu_ms"] = cpu_ms / frames;
  state.counters["main_faults_per_frame"] = static_cast<double>(faults) / frames;
  state.counters["reference_ms"] = reference_ms / frames;
  state.counters["x_reference"] = cpu_ms / reference_ms;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BulletsOnGl)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

// The scenes go before the window system does.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  delete g_cpu;
  delete g_gl;
  benchmark::Shutdown();
  return 0;
}
