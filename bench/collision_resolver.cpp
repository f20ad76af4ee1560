// The collision resolver and the enemies: the resolver's frame alone (registration, the pass
// and the after-frame drop) over scenes of enemy bullets (a tenth near the player), player
// shots of three circles each, enemies and erasing bomb circles, with the heap allocations per
// frame; and a whole headless frame (enemies, shots, collisions) of a KW boss keeping 20,000
// bullets in the air. Goal: the 5,000 bullets / 50 circles scene below 0.5 ms a frame with no
// allocation per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "platform/app_dir.h"
#include "platform/message_box.h"
#include "stg/play/stg_system.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/enemy_base.h"
#include "stg/world/enemy_script_kw.h"
#include "stg/world/hit_player.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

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

class Player : public CSTGCharBase {
 public:
  void Hit() override { ++hits; }
  int hits = 0;
};

// The world of a play without a display.
struct World {
  World() {
    SetGameRandom(&random);
    play = std::make_unique<CSTGSystem>();
    shots = std::make_unique<CSTGTaskShot>();
    effects = std::make_unique<CSTGTaskEffect>();
    enemies = std::make_unique<CSTGTaskEnemy>();
    hit = std::make_unique<CSTGTaskHit>();
    player.m_x = 224;
    player.m_y = 400;
    SetHitPlayerLookup(
        [](void* p, HitPlayer* out) {
          out->object = static_cast<Player*>(p);
          out->invincibility = 1000000;  // grazes and hits are settled, the player never dies
          out->grazeRadius = 18.973665961010276;
          return true;
        },
        &player);
  }
  ~World() {
    hit.reset();
    enemies.reset();
    effects.reset();
    shots.reset();
    play.reset();
    SetHitPlayerLookup(nullptr, nullptr);
    SetGameRandom(nullptr);
  }
  MersenneTwister random{1};
  Player player;
  std::unique_ptr<CSTGSystem> play;
  std::unique_ptr<CSTGTaskShot> shots;
  std::unique_ptr<CSTGTaskEffect> effects;
  std::unique_ptr<CSTGTaskEnemy> enemies;
  std::unique_ptr<CSTGTaskHit> hit;
};

// Args: enemy bullets, player shots, enemies, erasing bomb circles.
void ResolverFrame(benchmark::State& state) {
  const int bullets = static_cast<int>(state.range(0));
  const int player_shots = static_cast<int>(state.range(1));
  const int enemy_count = static_cast<int>(state.range(2));
  const int bombs = static_cast<int>(state.range(3));
  World w;
  MersenneTwister layout(7);
  auto at = [&](double lo, double hi) { return static_cast<float>(layout.GetReal(lo, hi)); };
  std::vector<CSTGEnemyBase*> es;
  for (int i = 0; i < enemy_count; ++i) {
    auto* e = new CSTGEnemyBase;
    e->m_x = at(40, 400);
    e->m_y = at(30, 200);
    e->m_life = 1e12;
    w.enemies->AddInitialisedEnemy(e, false, false);
    es.push_back(e);
  }
  std::vector<CSTGShotBase*> enemy_bullets;
  for (int i = 0; i < bullets; ++i) {
    // A tenth within 40 px of the player; the rest over the upper field.
    const bool near = i % 10 == 0;
    auto* s = new CSTGShot301(near ? at(184, 264) : at(32, 416), near ? at(360, 440) : at(16, 300),
                              0, 0, kShotNoGraphic, 0, kShotLifeBullet);
    w.shots->RegisterShot(s, kOwnerEnemy, 1);
    enemy_bullets.push_back(s);
  }
  std::vector<CSTGShotBase*> mine;
  for (int i = 0; i < player_shots; ++i) {
    auto* s = new CSTGShot301(at(32, 416), at(16, 464), 0, 0, kShotNoGraphic, 0, kShotLifeBullet);
    w.shots->RegisterShot(s, kOwnerPlayer, 0x10000);
    mine.push_back(s);
  }
  std::vector<std::pair<float, float>> circles;
  for (int i = 0; i < bombs; ++i) circles.push_back({at(32, 416), at(16, 464)});

  auto frame = [&] {
    CSTGTaskHit& h = *w.hit;
    h.AddBodyCircle(w.player.m_x, w.player.m_y, 1, CSTGTaskHit::kSidePlayer, 0);
    for (CSTGEnemyBase* e : es) h.AddBodyCircle(e->m_x, e->m_y, 16, CSTGTaskHit::kSideEnemy, e->m_taskId);
    for (CSTGShotBase* s : enemy_bullets) {
      s->m_life = kShotLifeBullet;  // every frame fresh bullets for the areas to erase
      if (h.IsNearPlayer(static_cast<int32_t>(s->m_x), static_cast<int32_t>(s->m_y), 4)) {
        h.AddAttackCircle(s->m_x, s->m_y, 4, CSTGTaskHit::kSideEnemy, 0, s);
      }
    }
    for (CSTGShotBase* s : mine) {
      s->m_life = kShotLifeBullet;
      for (int c = 0; c < 3; ++c) h.AddAttackCircleWithDamage(s->m_x, s->m_y - 8.0f * c, 6, 1.0, 0, s);
    }
    for (const auto& c : circles) h.AddBombCircle(c.first, c.second, 30, 0, 1.0, 1, 0x10002);
    h.Work();
    h.AfterFrame();
  };
  for (int i = 0; i < 10; ++i) frame();  // the arrays grow to the scene once
  const uint64_t before = g_allocations.load();
  uint64_t frames = 0;
  for (auto _ : state) {
    frame();
    ++frames;
  }
  state.counters["allocations_per_frame"] =
      frames > 0 ? static_cast<double>(g_allocations.load() - before) / frames : 0.0;
}

BENCHMARK(ResolverFrame)
    ->ArgNames({"bullets", "player_shots", "enemies", "bomb_circles"})
    ->Args({1000, 100, 1, 0})
    ->Args({5000, 100, 20, 0})
    ->Args({5000, 100, 20, 50})  // the goal case
    ->Args({5000, 300, 20, 50})
    ->Args({5000, 300, 100, 500})
    ->Args({20000, 100, 20, 0})
    ->Args({20000, 300, 100, 50})
    ->Args({20000, 300, 100, 500})
    ->Unit(benchmark::kMicrosecond);

// A boss that keeps 20,000 slow bullets in the air, each frame firing a ring of 200 until the
// count is reached: the frame of the enemies, the shots and the collision pass.
void BossFrame20k(benchmark::State& state) {
  const std::string dir = (std::filesystem::temp_directory_path() / "qv_bench_boss").string();
  std::filesystem::create_directories(dir);
  plat::SetAppDirectory(dir);
  plat::SetDialogsRecorded(true);
  {
    std::ofstream f(dir + "/boss.txt", std::ios::binary | std::ios::trunc);
    f << "script_enemy_main {\n"
         "  let fired = 0;\n"
         "  @Initialize { SetLife(1000000); SetX(224); SetY(100); }\n"
         "  @MainLoop {\n"
         "    SetCollisionA(GetX, GetY, 24);\n"
         "    if (fired < 20000) {\n"
         "      ascent(i in 0..200) { CreateShot01(GetX, GetY, 0.05, i * 1.8, RED01, 0); }\n"
         "      fired += 200;\n"
         "    }\n"
         "  }\n"
         "}\n";
  }
  World w;
  w.shots->SetAutoDeleteClip(1000, 1000, 1000, 1000);
  EnemyCreateInfo info;
  info.scriptPath = plat::AppDirectory() + "boss.txt";
  auto* boss = new CSTGEnemyScriptKW(info);
  w.enemies->AddBoss(boss);
  auto frame = [&] {
    w.hit->AddBodyCircle(w.player.m_x, w.player.m_y, 1, CSTGTaskHit::kSidePlayer, 0);
    w.enemies->Work();
    w.shots->Work();
    w.hit->Work();
    w.hit->AfterFrame();
  };
  while (w.shots->CountEnemyShots() < 20000) {
    frame();
    if (boss->HasError()) {
      state.SkipWithError("the boss script failed");
      return;
    }
  }
  for (auto _ : state) frame();
  state.counters["bullets"] = w.shots->CountEnemyShots();
}
BENCHMARK(BossFrame20k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
