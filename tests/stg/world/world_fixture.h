// What the enemy and collision tests stand on: an application folder of their own, recorded
// message boxes, the game task manager, a play (the real stage-play object, without a display),
// the shot, effect and enemy managers and the collision resolver, a seeded game generator, a
// fake player, and the engine's own effects recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/task_id.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"
#include "stg/play/stg_system.h"
#include "stg/player/shot_base.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/stg_task_shot.h"
#include "stg/support/stg_fakes.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/enemy_base.h"
#include "stg/world/enemy_effects.h"
#include "stg/world/hit_player.h"
#include "stg/world/stg_effect_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace world_test {

// The player as the resolver sees it: hits are counted.
class FakePlayer : public CSTGCharBase {
 public:
  void Hit() override { ++hits; }
  int hits = 0;
  int32_t invincibility = 0;
  double grazeRadius = 0.0;
};

class WorldFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAppDirectory(app.Os());
    plat::SetDialogsRecorded(true);
    plat::ClearRecordedDialogs();
    random = std::make_unique<MersenneTwister>(4321);
    SetGameRandom(random.get());
    SetEnemyEffectSink(
        [](void* self, const EnemyEffectCall& c) {
          static_cast<WorldFixture*>(self)->effects_made.push_back(c);
        },
        this);
    play = std::make_unique<CSTGSystem>();
    shots = std::make_unique<CSTGTaskShot>();
    effects = std::make_unique<CSTGTaskEffect>();
    enemies = std::make_unique<CSTGTaskEnemy>();
    hit = std::make_unique<CSTGTaskHit>();
  }
  void TearDown() override {
    hit.reset();
    enemies.reset();
    effects.reset();
    shots.reset();
    play.reset();
    SetHitPlayerLookup(nullptr, nullptr);
    SetEnemyEffectSink(nullptr, nullptr);
    SetGameRandom(nullptr);
    plat::ClearRecordedDialogs();
  }

  // A player at (x, y) that the resolver finds; its body is registered by the test.
  FakePlayer* AddPlayer(float x, float y, double graze_radius) {
    auto* p = new FakePlayer;
    p->m_x = x;
    p->m_y = y;
    p->grazeRadius = graze_radius;
    tasks.AddTask(p, TASK_PLAYER, 1, 3);
    SetHitPlayerLookup(
        [](void*, HitPlayer* out) {
          auto* p = dynamic_cast<FakePlayer*>(g_pTaskManager->GetTask(TASK_PLAYER));
          if (p == nullptr) return false;
          out->object = p;
          out->invincibility = p->invincibility;
          out->grazeRadius = p->grazeRadius;
          return true;
        },
        nullptr);
    return p;
  }
  // A plain enemy (no script) with life, in the next slot.
  CSTGEnemyBase* AddEnemy(float x, float y, double life) {
    auto* e = new CSTGEnemyBase;
    e->m_x = x;
    e->m_y = y;
    e->m_life = life;
    EXPECT_EQ(enemies->AddInitialisedEnemy(e, false, false), 1);
    return e;
  }
  // A straight bullet registered with the shot manager.
  CSTGShotBase* AddBullet(float x, float y, int32_t owner_kind, int32_t owner_id = 1) {
    auto* s = new CSTGShot301(x, y, 0, 0, kShotNoGraphic, 0, kShotLifeBullet);
    shots->RegisterShot(s, owner_kind, owner_id);
    return s;
  }
  // Draws of the game generator since the fixture seeded it, found by stepping a copy.
  int DrawsSinceStart() const {
    MersenneTwister probe(4321);
    MersenneTwister now = *random;
    const uint32_t next = now.GenRand();
    for (int n = 0; n < 10000; ++n) {
      MersenneTwister p = probe;
      if (p.GenRand() == next) return n;
      probe.GenRand();
    }
    return -1;
  }
  int CountEffects(EnemyEffectCall::Kind kind) const {
    int n = 0;
    for (const EnemyEffectCall& c : effects_made) n += c.kind == kind ? 1 : 0;
    return n;
  }

  TempFolder app;
  stg_fakes::TaskManager tasks;
  std::unique_ptr<MersenneTwister> random;
  std::unique_ptr<CSTGSystem> play;
  std::unique_ptr<CSTGTaskShot> shots;
  std::unique_ptr<CSTGTaskEffect> effects;
  std::unique_ptr<CSTGTaskEnemy> enemies;
  std::unique_ptr<CSTGTaskHit> hit;
  std::vector<EnemyEffectCall> effects_made;
};

}  // namespace world_test

#include "stg/world/enemy_script_kw.h"

namespace world_test {

// Enemy scripts written into the application folder and played frame by frame.
class EnemyScriptFixture : public WorldFixture {
 protected:
  // The file below the application folder (UTF-8 path with '/', text UTF-8).
  std::string Write(const std::string& relative, const std::string& utf8_text) {
    app.Write(relative, cp932::FromUtf8(utf8_text));
    std::string windows = relative;
    for (char& c : windows) c = c == '/' ? '\\' : c;
    return app.In(windows);
  }
  EnemyCreateInfo Info(const std::string& path, float x = 100, float y = 100) {
    EnemyCreateInfo info;
    info.scriptPath = path;
    info.x = x;
    info.y = y;
    return info;
  }
  CSTGEnemyScriptKW* Enemy(const std::string& path, float x = 100, float y = 100) {
    auto* e = new CSTGEnemyScriptKW(Info(path, x, y));
    EXPECT_EQ(enemies->AddEnemy(e), 1);
    return e;
  }
  CSTGEnemyScriptKW* Boss(const std::string& path, float x = 100, float y = 100) {
    auto* e = new CSTGEnemyScriptKW(Info(path, x, y));
    EXPECT_EQ(enemies->AddBoss(e), 1);
    return e;
  }
  // One frame in the play's order: enemies, shots, then the collision pass.
  void Frame() {
    enemies->Work();
    shots->Work();
    hit->Work();
    hit->AfterFrame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // A value a script stored with SetCommonData(key, v), as a real (NaN when none).
  double Data(const std::string& key) const {
    const kw::value* v = play->m_commonData.GetDefaultArea().FindValue(cp932::FromUtf8(key));
    return v != nullptr ? v->as_real() : std::nan("");
  }
  bool HasData(const std::string& key) const {
    return play->m_commonData.GetDefaultArea().FindValue(cp932::FromUtf8(key)) != nullptr;
  }
  // The boxes since the last call, as UTF-8 "caption|text".
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const plat::DialogRecord& r : plat::RecordedDialogs()) {
      out.push_back(cp932::ToUtf8(r.caption) + "|" + cp932::ToUtf8(r.text));
    }
    plat::ClearRecordedDialogs();
    return out;
  }
};

}  // namespace world_test
