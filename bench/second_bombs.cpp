// The second character's bombs, each from its start to its end: every frame the effects' Work
// and Render (stars, beams through the sprite batch, on the recording device) and the collision
// pass with 5,000 enemy bullets over the field and 20 enemies, with the heap allocations per
// frame. The bullets are made fresh each frame so the bomb areas always have bullets to erase.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/error_log.h"
#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/task_id.h"
#include "base/task_manager.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/gfx_recording_device.h"
#include "platform/message_box.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_base.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/bomb_base.h"
#include "stg/world/bomb_second.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {
// Counts every call of the replaced operator new below, from whichever thread. Relaxed ordering is
// enough, since the number is only read as a total and guards no other data.
std::atomic<uint64_t> g_allocations{0};
}
// Replacement allocation functions must have global scope, which is why the unnamed namespace is
// closed around them. malloc may return null for zero bytes, so one byte is asked for instead and
// null always means failure.
void* operator new(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// Both forms must use free, because the memory comes from malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// Installs itself as the global task manager. The destructor deletes the tasks while
// g_pTaskManager still points here, and only then clears it.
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

// The managers are torn down by hand in the destructor body; random, tasks and log go afterwards
// as members, in reverse order of declaration.
struct World {
  World() {
    plat::SetDialogsRecorded(true);
    log = std::make_unique<CError>();
    // The factory has to be in place before Initialize, so that the window gets a recording
    // device.
    CDirectGraphics::SetDeviceFactory([](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
      auto d = std::make_unique<gfx::RecordingDevice>(p);
      d->keep_vertices = false;
      return std::unique_ptr<gfx::Device>(std::move(d));
    });
    graphics = std::make_unique<CDirectGraphics>();
    graphics->Initialize("bombs", 0, 640, 480);
    textures = std::make_unique<CTextureList>(graphics.get(), 0);
    // Textures made in memory under the names the bombs use, so no image files are needed.
    for (const char* name : {CSTGBomb2AStar::kTexture, CSTGBomb2B::kTexture}) {
      auto* t = new CTextureData(graphics.get());
      t->CreateTexture(128, 128, gfx::kFmtA8R8G8B8);
      textures->AddTexture(name, t);
    }
    SetGameRandom(&random);
    play = std::make_unique<CSTGSystem>();
    shots = std::make_unique<CSTGTaskShot>();
    effects = std::make_unique<CSTGTaskEffect>();
    enemies = std::make_unique<CSTGTaskEnemy>();
    hit = std::make_unique<CSTGTaskHit>();
    player = new CSTGPlayerBase;
    player->m_x = 224;
    player->m_y = 400;
    tasks.AddTask(player, TASK_PLAYER, 1, 3);
    // A generator of its own with a fixed seed gives the same layout in each World and takes no
    // draws from the game's random.
    MersenneTwister layout(7);
    for (int i = 0; i < 20; ++i) {
      auto* e = new CSTGEnemyBase;
      e->m_x = static_cast<float>(layout.GetReal(40, 400));
      e->m_y = static_cast<float>(layout.GetReal(30, 300));
      e->m_life = 1e12;
      enemies->AddInitialisedEnemy(e, false, false);
      es.push_back(e);
    }
    // Frame never calls shots->Work, so the shot manager's own pass is not in the timing. Frame
    // uses the raw pointers in bullets and es, so these objects must outlive the run.
    for (int i = 0; i < 5000; ++i) {
      auto* s = new CSTGShot301(static_cast<float>(layout.GetReal(32, 416)),
                                static_cast<float>(layout.GetReal(16, 464)), 0, 0, kShotNoGraphic, 0,
                                kShotLifeBullet);
      shots->RegisterShot(s, kOwnerEnemy, 1);
      bullets.push_back(s);
    }
  }
  ~World() {
    effects->DeleteAllEffects();
    hit.reset();
    enemies.reset();
    effects.reset();
    shots.reset();
    play.reset();
    // Cleared here because the generator is a member and dies with this World.
    SetGameRandom(nullptr);
    textures.reset();
    graphics.reset();
    CDirectGraphics::SetDeviceFactory(nullptr);
  }
  void Frame() {
    // Undoes what the last frame's bomb did to the bullets. These 5,000 resets are part of the
    // timed frame.
    for (CSTGShotBase* s : bullets) {
      s->m_life = kShotLifeBullet;
      s->m_fading = 0;
    }
    // The enemies' own Work is not run, so their circles are registered by hand. This and the
    // effects' work come before hit->Work, which then resolves them within the same frame.
    for (CSTGEnemyBase* e : es) hit->AddBodyCircle(e->m_x, e->m_y, 16, CSTGTaskHit::kSideEnemy, e->m_taskId);
    for (int layer = 0; layer < CSTGTaskEffect::kWorkLayers; ++layer) effects->WorkLayer(layer);
    for (int layer = 0; layer < CSTGTaskEffect::kDrawLayers; ++layer) effects->RenderLayer(layer);
    hit->Work();
    hit->AfterFrame();
  }

  MersenneTwister random{1};
  Tasks tasks;
  std::unique_ptr<CError> log;
  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> textures;
  std::unique_ptr<CSTGSystem> play;
  std::unique_ptr<CSTGTaskShot> shots;
  std::unique_ptr<CSTGTaskEffect> effects;
  std::unique_ptr<CSTGTaskEnemy> enemies;
  std::unique_ptr<CSTGTaskHit> hit;
  CSTGPlayerBase* player = nullptr;
  std::vector<CSTGEnemyBase*> es;
  std::vector<CSTGShotBase*> bullets;
};

// Arg: the player kind (10 or 11) and the slow key (1) or not (0). One iteration is one whole
// bomb; the counter "frame" is the time per frame.
void WholeBomb(benchmark::State& state) {
  const int32_t kind = static_cast<int32_t>(state.range(0));
  const bool slow = state.range(1) == 1;
  // Built outside the timed loop. Its random sequence runs on from one iteration to the next, so
  // successive bombs may differ.
  World w;
  uint64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    // Copies, so a write through the pointers cannot move the player.
    float x = w.player->m_x, y = w.player->m_y;
    StartBuiltInBomb(kind, slow, &x, &y);
    // Read after the bomb is started: its creation is timed but its allocations are not counted.
    const uint64_t before = g_allocations.load();
    uint64_t n = 0;
    // The bomb lasts as long as an effect with this id is found, so the frame count comes from the
    // bomb itself.
    while (w.effects->FindEffect(EFFECT_ID_PLAYER_BOMB) != nullptr) {
      w.Frame();
      ++n;
    }
    allocations += g_allocations.load() - before;
    frames += n;
    w.effects->DeleteAllEffects();  // the stars still flying
  }
  // The rate flag divides by the elapsed seconds and the invert flag turns that over: 200 frames
  // in 0.05 s give 0.00025 s a frame.
  state.counters["frame"] = benchmark::Counter(static_cast<double>(frames),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0.0;
}

BENCHMARK(WholeBomb)
    ->ArgNames({"kind", "slow"})
    ->Args({10, 1})  // the stream of stars
    ->Args({10, 0})  // the ring of stars
    ->Args({11, 1})  // the wide beams
    ->Args({11, 0})  // the turning beams
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
