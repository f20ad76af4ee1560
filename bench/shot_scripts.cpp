// Shot scripts: the shot manager's frame (Work + Render, sprites queued and handed to a device
// that draws nothing) over 1,000 / 5,000 / 20,000 KW shot scripts with a trivial body and over
// 200 KW lasers with full trails; a burst of 500 older-language shot scripts made from one
// 50 KB enemy text in one frame, shared and unshared, and a frame of 500 of them; an older
// enemy's volley of 1,000 named pending bullets with five changes each.
// Goal: 5,000 KW shot scripts within 4 ms of engine CPU per frame; an older shot script made in
// 5 us, holding at most 4 KB of heap of its own, and 500 of them within 0.5 ms a frame.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/gfx_recording_device.h"
#include "platform/message_box.h"
#include "stg/host/builtin_table.h"
#include "stg/play/stg_system.h"
#include "stg/player/shot_script_kw.h"
#include "stg/player/shot_script_w.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/enemy_script_w.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/stg_task_enemy.h"

namespace {

// Heap bytes in use through operator new, as the allocator counts them (its rounding included).
std::atomic<int64_t> g_heapBytes{0};

}  // namespace

void* operator new(size_t size) {
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  g_heapBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_heapBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

// Draws nothing; counts the triangles it was handed.
class QuietDevice : public gfx::RecordingDevice {
 public:
  using RecordingDevice::RecordingDevice;
  void SetRenderState(gfx::RenderState, uint32_t) override {}
  void SetTextureStageState(int, gfx::TextureStageState, uint32_t) override {}
  void SetTexture(int, gfx::Texture*) override {}
  void DrawPrimitiveUP(gfx::PrimitiveType, int count, const gfx::ScreenVertex*) override {
    triangles += count;
  }
  static inline int64_t triangles = 0;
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

// The resolver, counting the attack segments registered with it.
class CountingHit : public CSTGTaskHit {
 public:
  void AddAttackSegment(float x1, float y1, float x2, float y2, float width, int32_t side,
                        double damage, int32_t flag, CSTGShotBase* shot) override {
    ++segments;
    CSTGTaskHit::AddAttackSegment(x1, y1, x2, y2, width, side, damage, flag, shot);
  }
  int64_t segments = 0;
};

struct Scene {
  Scene() {
    plat::SetDialogsRecorded(true);
    CDirectGraphics::SetDeviceFactory([](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
      return std::unique_ptr<gfx::Device>(std::make_unique<QuietDevice>(p));
    });
    graphics = std::make_unique<CDirectGraphics>();
    ok = graphics->Initialize("bench", 0, 640, 480) == 1;
    CDirectGraphics::SetDeviceFactory(nullptr);
    if (!ok) return;
    textures = std::make_unique<CTextureList>(graphics.get(), 0);
    auto* t = new CTextureData(graphics.get());
    t->CreateTexture(512, 256, gfx::kFmtA8R8G8B8);
    textures->AddTexture(CSTGTaskShot::kShotTexture, t);
    play = std::make_unique<CSTGSystem>();
    shots = std::make_unique<CSTGTaskShot>();
    enemies = std::make_unique<CSTGTaskEnemy>();
    hit = std::make_unique<CountingHit>();
  }
  ~Scene() {
    if (shots) shots->DeleteAllShots();
    hit.reset();
    enemies.reset();
    shots.reset();
    play.reset();
    textures.reset();
    graphics.reset();
  }
  bool ok = false;
  NoScenes tasks;
  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> textures;
  std::unique_ptr<CSTGSystem> play;
  std::unique_ptr<CSTGTaskShot> shots;
  std::unique_ptr<CSTGTaskEnemy> enemies;
  std::unique_ptr<CountingHit> hit;
};

void BM_KwShotScriptFrame(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("no graphics");
    return;
  }
  auto text = std::make_shared<const std::string>(
      "@Initialize { SetDefault(RED01); } @MainLoop { SetAngle(GetAngle + 1); }"
      " @DrawLoop { DrawGraphicDefault; }");
  ShotScriptRequest q;
  q.scriptPath = q.cacheKey = "bench.txt";
  q.hostText = q.source = text;
  q.engine = CompileForKind(STGScriptKind::kShot, &scene.play->m_scriptTypeManager, *text);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    q.x = static_cast<float>(40 + (i * 7) % 360);
    q.y = static_cast<float>(30 + (i * 13) % 420);
    scene.shots->RegisterShot(new CSTGShotScriptKW(q), kOwnerEnemy, 1);
  }
  for (auto _ : state) {
    scene.shots->Work();
    scene.shots->Render();
  }
  state.counters["shots"] = static_cast<double>(scene.shots->CountShots());
}
BENCHMARK(BM_KwShotScriptFrame)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// 200 KW shot scripts drawn as lasers along trails of 256 points, each circling in the field
// and registering its trail's segments with the collision resolver every frame: the shots'
// Work and Render and the resolver's records. Counters: triangles handed to the device and
// attack segments registered, per frame.
void BM_KwLaserShotScriptFrame(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("no graphics");
    return;
  }
  auto text = std::make_shared<const std::string>(
      "@Initialize { SetLaser(8, 256, RED01); SetSpeed(2); }"
      " @MainLoop { SetAngle(GetAngle + 1.5); SetCollisionLaser; } @DrawLoop { DrawLaser; }");
  ShotScriptRequest q;
  q.scriptPath = q.cacheKey = "laser.txt";
  q.hostText = q.source = text;
  q.engine = CompileForKind(STGScriptKind::kShot, &scene.play->m_scriptTypeManager, *text);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    q.x = static_cast<float>(120 + (i * 37) % 200);
    q.y = static_cast<float>(120 + (i * 53) % 240);
    q.angle = static_cast<float>(i * 7);
    scene.shots->RegisterShot(new CSTGShotScriptKW(q), kOwnerEnemy, 1);
  }
  auto frame = [&] {
    scene.shots->Work();
    scene.shots->Render();
    scene.hit->AfterFrame();
  };
  for (int f = 0; f < 256; ++f) frame();  // full trails
  const int64_t segments = scene.hit->segments;
  const int64_t triangles = QuietDevice::triangles;
  for (auto _ : state) frame();
  const double frames = static_cast<double>(state.iterations());
  state.counters["shots"] = static_cast<double>(scene.shots->CountShots());
  state.counters["triangles/frame"] = static_cast<double>(QuietDevice::triangles - triangles) / frames;
  state.counters["segments/frame"] = static_cast<double>(scene.hit->segments - segments) / frames;
}
BENCHMARK(BM_KwLaserShotScriptFrame)->Arg(200)->Unit(benchmark::kMillisecond);

// 500 older shot scripts from one 50 KB text, made in one frame (and deleted again). Shared
// (argument 1): as an enemy makes them, from one source of its text made afresh in the frame;
// unshared (0): each from a copy of its own, which loads and scans the whole text again.
void BM_WShotScriptBurst(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("no graphics");
    return;
  }
  std::string text = "script_enemy_main { real f; @Initialize { } @MainLoop { f++; } }\n";
  while (text.size() < 50 * 1024) {
    text += "// a line of the enemy's text that no block of this benchmark uses at all\n";
  }
  text += "script_shot s { real t; @Initialize { SetDefault(RED01); } @MainLoop { t++; SetAngle(t); } }\n";
  CWScriptBase scan;
  WScriptBlockMap blocks;
  ScanWScriptBlocks(scan, text, "script_shot", &blocks, "");
  const WScriptBlockRange r = blocks.at("s");
  const bool shared = state.range(0) != 0;
  int64_t heap = 0;
  for (auto _ : state) {
    auto source = std::make_shared<WScriptShotSource>(text);
    int64_t first = 0;
    for (int i = 0; i < 500; ++i) {
      CSTGShotScript* shot =
          shared ? new CSTGShotScript(source, r.start, r.end, 100, 100, 1, 0, 0, 0)
                 : new CSTGShotScript(text, r.start, r.end, 100, 100, 1, 0, 0, 0);
      scene.shots->RegisterShot(shot, kOwnerEnemy, kWScriptShotOwner);
      if (i == 0) first = g_heapBytes.load(std::memory_order_relaxed);
    }
    heap = g_heapBytes.load(std::memory_order_relaxed) - first;
    state.PauseTiming();
    state.counters["shots"] = static_cast<double>(scene.shots->CountShots());
    scene.shots->DeleteAllShots();
    scene.shots->Work();
    state.ResumeTiming();
  }
  // What each shot after the first holds of its own (the first also holds the source's load).
  state.counters["heap bytes/shot"] = static_cast<double>(heap) / 499.0;
}
BENCHMARK(BM_WShotScriptBurst)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A frame of 500 older shot scripts of one block (the interpreter reads their text every
// frame): the shot manager's Work and Render.
void BM_WShotScriptFrame(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("no graphics");
    return;
  }
  const std::string text =
      "script_shot s { real t; @Initialize { SetDefault(RED01); }"
      " @MainLoop { t++; SetAngle(GetAngle + 1); } @DrawLoop { DrawGraphicDefault(); } }";
  CWScriptBase scan;
  WScriptBlockMap blocks;
  ScanWScriptBlocks(scan, text, "script_shot", &blocks, "");
  const WScriptBlockRange r = blocks.at("s");
  auto source = std::make_shared<WScriptShotSource>(text);
  const int n = static_cast<int>(state.range(0));
  int64_t first = 0;
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(40 + (i * 7) % 360);
    const float y = static_cast<float>(30 + (i * 13) % 420);
    scene.shots->RegisterShot(new CSTGShotScript(source, r.start, r.end, x, y, 0, 0, 0, 0),
                              kOwnerEnemy, kWScriptShotOwner);
    if (i == 0) first = g_heapBytes.load(std::memory_order_relaxed);
  }
  const int64_t heap = g_heapBytes.load(std::memory_order_relaxed) - first;
  for (auto _ : state) {
    scene.shots->Work();
    scene.shots->Render();
  }
  state.counters["shots"] = static_cast<double>(scene.shots->CountShots());
  state.counters["heap bytes/shot"] = static_cast<double>(heap) / static_cast<double>(n - 1);
}
BENCHMARK(BM_WShotScriptFrame)->Arg(500)->Unit(benchmark::kMillisecond);

// One frame of an older enemy that makes 1,000 named pending bullets, gives each five changes
// and fires it (pending shots are found by the text of their name), and deletes them again.
void BM_WNamedShotVolley(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("no graphics");
    return;
  }
  WScriptEnemyCreateInfo info;
  info.sourceText = std::make_shared<const std::string>(
      "script_enemy_main { real a; @Initialize { SetLife(1000); } @MainLoop { a = 0;"
      " loop (1000) { CreateShotA(v, 224, 100, 0);"
      " SetShotDataA(v, 0, 1, a, 0, 0.02, 3, RED01); SetShotDataA(v, 30, NULL, NULL, 1, 0, 3, BLUE01);"
      " SetShotDataA(v, 60, NULL, NULL, 0, 0, 3, AQUA01); SetShotDataA(v, 90, 2, NULL, -1, 0, 4, WHITE01);"
      " SetShotDataA(v, 120, NULL, NULL, 0, 0.1, 5, RED02); FireShot(v); a += 0.36; } } }");
  AddWScriptBoss(new CSTGEnemyScript(info));
  for (auto _ : state) {
    scene.enemies->Work();
    state.PauseTiming();
    state.counters["shots"] = static_cast<double>(scene.shots->CountShots());
    scene.shots->DeleteAllShots();
    scene.shots->Work();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WNamedShotVolley)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
