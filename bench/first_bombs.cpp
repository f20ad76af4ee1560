// The first character's four bombs, each from its start to the end of its last part, in a play
// of 5,000 enemy bullets (made fresh every frame for the areas to erase) and 20 enemies whose
// bodies the areas wear down: the effect walk, the bomb areas and the collision pass together,
// per frame of the bomb.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "stg/play/stg_system.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/bomb_base.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace {

struct World {
  World() {
    SetGameRandom(&random);
    play = std::make_unique<CSTGSystem>();
    shots = std::make_unique<CSTGTaskShot>();
    effects = std::make_unique<CSTGTaskEffect>();
    enemies = std::make_unique<CSTGTaskEnemy>();
    hit = std::make_unique<CSTGTaskHit>();
  }
  ~World() {
    hit.reset();
    enemies.reset();
    effects.reset();
    shots.reset();
    play.reset();
    SetGameRandom(nullptr);
  }
  MersenneTwister random{1};
  std::unique_ptr<CSTGSystem> play;
  std::unique_ptr<CSTGTaskShot> shots;
  std::unique_ptr<CSTGTaskEffect> effects;
  std::unique_ptr<CSTGTaskEnemy> enemies;
  std::unique_ptr<CSTGTaskHit> hit;
};

// Arg: 0 the homing spheres, 1 the returning fan, 2 the discs, 3 the squares and blasts.
void FirstBomb(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const int32_t kind = which < 2 ? 0 : 1;
  const bool slow = which % 2 == 0;
  World w;
  MersenneTwister layout(7);
  auto at = [&](double lo, double hi) { return static_cast<float>(layout.GetReal(lo, hi)); };
  std::vector<CSTGEnemyBase*> enemies;
  for (int i = 0; i < 20; ++i) {
    auto* e = new CSTGEnemyBase;
    e->m_x = at(40, 400);
    e->m_y = at(30, 300);
    e->m_life = 1e12;
    w.enemies->AddInitialisedEnemy(e, false, false);
    enemies.push_back(e);
  }
  std::vector<CSTGShotBase*> bullets;
  for (int i = 0; i < 5000; ++i) {
    auto* s = new CSTGShot301(at(32, 416), at(16, 464), 0, 0, kShotNoGraphic, 0, kShotLifeBullet);
    w.shots->RegisterShot(s, kOwnerEnemy, 1);
    bullets.push_back(s);
  }
  uint64_t frames = 0;
  for (auto _ : state) {
    float x = 224, y = 400;
    StartBuiltInBomb(kind, slow, &x, &y);
    while (w.effects->EffectCount() > 0) {
      for (CSTGEnemyBase* e : enemies) {
        w.hit->AddBodyCircle(e->m_x, e->m_y, 16, CSTGTaskHit::kSideEnemy, e->m_taskId);
      }
      for (CSTGShotBase* s : bullets) s->m_life = kShotLifeBullet;
      for (int layer = 0; layer < CSTGTaskEffect::kWorkLayers; ++layer) w.effects->WorkLayer(layer);
      w.hit->Work();
      w.hit->AfterFrame();
      ++frames;
    }
  }
  state.counters["frames_per_bomb"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["time_per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(FirstBomb)->ArgName("bomb")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
