// What the shot tests stand on: a game task manager with a player task to aim at, a play state
// with the default play area and a graze count, a recording collision resolver, the bonus
// items and enemy positions the shots reach, a seeded game generator and the shot manager.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/task_id.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/shot_world.h"
#include "stg/player/stg_task_shot.h"
#include "stg/support/recording_collision_resolver.h"
#include "stg/support/stg_fakes.h"

namespace shot_test {

class FakePlayState : public CSTGPlayState {
 public:
  FakePlayState() { g_pSTGSystem = this; }
  ~FakePlayState() override {
    if (g_pSTGSystem == this) g_pSTGSystem = nullptr;
  }
  void AddScoreByRate(int32_t) override {}
  void AddRate(float) override {}
  void AddGrazeCount(int32_t n) override { m_grazeCount += n; }
  void SetPlayRules(int32_t, int32_t, int32_t) override {}
  void RegisterResource(int32_t kind, const std::string& path) override {
    resources.push_back({kind, path});
  }
  void RemoveDebugResource(int32_t, const std::string&) override {}
  int WriteDebugLog(const std::string&) override { return 0; }
  void SetDebugInfoText(int32_t, const std::string&, const std::string&) override {}
  void SetDebugInfoValue(int32_t, const std::string&, double) override {}
  void CreateDebugWindow() override {}
  void RaiseFatalError(const std::string&, const std::string&) override {}
  void SetViewport(int) override {}
  std::string GetMainScriptPath() const override { return ""; }
  PlayerInfoRecord GetPlayerInfo() const override { return {}; }
  std::string GetScriptArchivePath() const override { return ""; }
  void AddArchivePath(const std::string&) override {}

  struct Resource {
    int32_t kind;
    std::string path;
  };
  std::vector<Resource> resources;
};

// The player task the shots aim at.
class FakePlayer : public CSTGObjectBase {};

struct Item {
  int32_t x, y, value;
  bool operator==(const Item& o) const { return x == o.x && y == o.y && value == o.value; }
};

class ShotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameRandom().Initialize(1234);
    player = new FakePlayer;
    player->m_x = 224.0f;
    player->m_y = 400.0f;
    tasks.AddTask(player, TASK_PLAYER, 1, 3);
    SetShotBonusItemSink(
        [](void* self, int32_t x, int32_t y, int32_t v) {
          static_cast<ShotTest*>(self)->items.push_back({x, y, v});
        },
        this);
    SetShotEnemyLookup(
        [](void* self, int32_t id, float* x, float* y) {
          auto& e = static_cast<ShotTest*>(self)->enemies;
          auto it = e.find(id);
          if (it == e.end()) return false;
          *x = it->second.first;
          *y = it->second.second;
          return true;
        },
        this);
    shots = std::make_unique<CSTGTaskShot>();
  }
  void TearDown() override {
    shots.reset();
    SetShotBonusItemSink(nullptr, nullptr);
    SetShotEnemyLookup(nullptr, nullptr);
  }

  // One frame of the shots as the play runs it: the records of the last frame dropped, the
  // shots' Work, then their Render.
  void Frame() {
    hit.DropRecords();
    shots->Work();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  template <typename T>
  T* Fire(T* shot, int32_t owner_kind = kOwnerEnemy, int32_t owner_id = 7) {
    shots->RegisterShot(shot, owner_kind, owner_id);
    return shot;
  }

  stg_fakes::TaskManager tasks;
  FakePlayer* player = nullptr;
  FakePlayState play;
  stg_fakes::RecordingCollisionResolver hit;
  std::vector<Item> items;
  std::map<int32_t, std::pair<float, float>> enemies;
  std::unique_ptr<CSTGTaskShot> shots;
};

}  // namespace shot_test
