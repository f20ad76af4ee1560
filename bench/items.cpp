// Items at scale: one frame of 5,000 (and 20,000) homing items (each item's Work, the pickups,
// the sprite append of every item and of the digits of the taken ones) and the heap allocations
// it makes; and a mass conversion of 10,000 enemy bullets into bonus items.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "base/config.h"
#include "base/error_log.h"
#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/gfx_recording_device.h"
#include "platform/message_box.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_base.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/items.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}
void* operator new(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

class Tasks : public CGameTaskManager {
 public:
  Tasks() { g_pTaskManager = this; }
  ~Tasks() override {
    DeleteAllTasks();
    g_pTaskManager = nullptr;
  }
  void ClearTasks(int) override {}
  int AddTaskByType(int32_t, int32_t) override { return 0; }
};

// A play with a player, the item manager and graphics on the recording device with both item
// textures, so every sprite is really appended.
struct World {
  World() {
    plat::SetDialogsRecorded(true);
    log = std::make_unique<CError>();
    // The device keeps no vertices: the draws cost their submission, not a test's copy.
    CDirectGraphics::SetDeviceFactory([this](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
      auto d = std::make_unique<gfx::RecordingDevice>(p);
      d->keep_vertices = false;
      device = d.get();
      return std::unique_ptr<gfx::Device>(std::move(d));
    });
    graphics = std::make_unique<CDirectGraphics>();
    graphics->Initialize("items", 0, 640, 480);
    textures = std::make_unique<CTextureList>(graphics.get(), 0);
    for (const char* name : {CSTGItemManager::kItemTexture, CSTGItemManager::kDigitTexture}) {
      auto* t = new CTextureData(graphics.get());
      t->CreateTexture(512, 64, gfx::kFmtA8R8G8B8);
      textures->AddTexture(name, t);
    }
    play = std::make_unique<CSTGSystem>();
    player = new CSTGPlayerBase;
    tasks.AddTask(player, TASK_PLAYER, 1, 3);
    items = std::make_unique<CSTGItemManager>();
  }
  ~World() {
    items.reset();
    play.reset();
    textures.reset();
    graphics.reset();
    CDirectGraphics::SetDeviceFactory(nullptr);
  }
  // New homing items on the upper half of the field until there are n.
  void Refill(size_t n, MersenneTwister& random) {
    while (items->CountItems() < n) {
      auto* item = new CSTGItem_Score(static_cast<float>(random.GetReal(40, 400)),
                                      static_cast<float>(random.GetReal(20, 240)));
      item->m_autoCollect = 1;
      items->AddItem(item);
    }
  }

  Tasks tasks;
  gfx::RecordingDevice* device = nullptr;
  std::unique_ptr<CError> log;
  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> textures;
  std::unique_ptr<CSTGSystem> play;
  CSTGPlayerBase* player = nullptr;
  std::unique_ptr<CSTGItemManager> items;
};

// The item manager's Work and Render of one frame; the field is refilled between frames (not
// timed) so it holds the same number of homing items each time.
void HomingItems(benchmark::State& state) {
  World w;
  MersenneTwister random(7);
  const size_t n = static_cast<size_t>(state.range(0));
  w.Refill(n, random);
  uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.Refill(n, random);
    w.device->ClearLog();
    const uint64_t before = g_allocations.load();
    state.ResumeTiming();
    w.items->Work();
    w.items->Render();
    state.PauseTiming();
    allocations += g_allocations.load() - before;
    state.ResumeTiming();
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.counters["items"] = static_cast<double>(n);
}
BENCHMARK(HomingItems)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// 10,000 enemy bullets turned into bonus items at once (their creation included), then the
// first frame of those items.
void MassConversion(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    state.PauseTiming();
    auto shots = std::make_unique<CSTGTaskShot>();
    for (int i = 0; i < 10000; ++i) {
      shots->RegisterShot(new CSTGShot301(40.0f + (i % 380), 20.0f + (i / 380) * 8.0f, 0, 90,
                                          -65535, 0, 5),
                          kOwnerEnemy, 1);
    }
    state.ResumeTiming();
    shots->TurnAllEnemyShotsToItems();
    w.items->Work();
    w.items->Render();
    state.PauseTiming();
    w.device->ClearLog();
    shots.reset();
    w.items->DeleteAllItems();
    w.items->Work();
    state.ResumeTiming();
  }
}
BENCHMARK(MassConversion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
