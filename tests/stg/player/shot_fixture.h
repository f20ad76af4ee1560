// What the shot tests stand on: a game task manager with a player task to aim at, a play state
// with the default play area and a graze count, a recording collision resolver, the bonus
// items and enemy positions the shots reach, a seeded game generator and the shot manager.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/error_log.h"
#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "base/task_id.h"
#include "directx/direct_graphics.h"
#include "directx/sprite_list.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/gfx_recording_device.h"
#include "platform/app_dir.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"
#include "stg/host/stg_play_state.h"
#include "stg/player/shot_world.h"
#include "stg/player/stg_task_shot.h"
#include "stg/support/recording_collision_resolver.h"
#include "stg/support/stg_fakes.h"
#include "stg/world/stg_object_base.h"

namespace shot_test {

class FakePlayState : public CSTGPlayState {
 public:
  FakePlayState() { g_pSTGSystem = this; }
  ~FakePlayState() override {
    if (g_pSTGSystem == this) g_pSTGSystem = nullptr;
  }
  void AddRate(float) override {}
  void AddGrazeCount(int32_t n) override { m_grazeCount += n; }
  void SetPlayRules(int32_t, int32_t, int32_t) override {}
  void RegisterResource(int32_t kind, const std::string& path) override {
    resources.push_back({kind, path});
  }
  int RemoveDebugResource(int32_t, const std::string&) override { return 0; }
  int WriteDebugLog(const std::string&) override { return 0; }
  int SetDebugInfoText(int32_t, const std::string&, const std::string&) override { return 0; }
  int SetDebugInfoValue(int32_t, const std::string&, double) override { return 0; }
  void CreateDebugWindow() override {}
  int EndStage(int32_t) override { return 0; }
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
    plat::SetAppDirectory(folder.Os());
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
  // A shot-data file written into the application folder and loaded into a table.
  bool LoadUser(const std::string& text, const std::string& name = "data/shot.txt") {
    folder.Write(name, text);
    return shots->LoadUserShotData(WindowsPath(name));
  }
  bool LoadPlayer(const std::string& text, const std::string& name = "data/player.txt") {
    folder.Write(name, text);
    return shots->LoadPlayerShotData(WindowsPath(name));
  }
  static std::string WindowsPath(std::string p) {
    for (char& c : p) {
      if (c == '/') c = '\\';
    }
    return p;
  }

  template <typename T>
  T* Fire(T* shot, int32_t owner_kind = kOwnerEnemy, int32_t owner_id = 7) {
    shots->RegisterShot(shot, owner_kind, owner_id);
    return shot;
  }

  TempFolder folder;
  stg_fakes::TaskManager tasks;
  FakePlayer* player = nullptr;
  FakePlayState play;
  stg_fakes::RecordingCollisionResolver hit;
  std::vector<Item> items;
  std::map<int32_t, std::pair<float, float>> enemies;
  std::unique_ptr<CSTGTaskShot> shots;
};

// The same on a graphics object with the recording device (or the real GL device) and a
// texture list that holds a white "img\Shot.png" of the size the cells need, so the batches'
// vertex arrays can be read.
class ShotDrawTest : public ShotTest {
 protected:
  void SetUp() override {
    AppConfig() = ConfigBlock{};
    plat::SetDialogsRecorded(true);
    plat::ClearRecordedDialogs();
    log_ = std::make_unique<CError>();
    if (UseGl()) {
      CDirectGraphics::SetDeviceFactory(nullptr);
    } else {
      CDirectGraphics::SetDeviceFactory(
          [this](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
            auto d = std::make_unique<gfx::RecordingDevice>(p);
            device = d.get();
            return std::unique_ptr<gfx::Device>(std::move(d));
          });
    }
    graphics = std::make_unique<CDirectGraphics>();
    ASSERT_EQ(graphics->Initialize("shots", 0, 640, 480), 1);
    textures = std::make_unique<CTextureList>(graphics.get(), 0);
    Solid(CSTGTaskShot::kShotTexture, 512, 256, 0xFFFFFFFF);
    ShotTest::SetUp();
  }
  void TearDown() override {
    ShotTest::TearDown();
    textures.reset();
    graphics.reset();
    CDirectGraphics::SetDeviceFactory(nullptr);
    log_.reset();
    AppConfig() = ConfigBlock{};
  }
  virtual bool UseGl() const { return false; }

  // A texture of one colour under the name.
  CTextureData* Solid(const std::string& name, int w, int h, uint32_t argb) {
    std::vector<uint32_t> texels(static_cast<size_t>(w) * h, argb);
    return Image(name, w, h, texels);
  }
  CTextureData* Image(const std::string& name, int w, int h, const std::vector<uint32_t>& texels) {
    auto* t = new CTextureData(graphics.get());
    EXPECT_EQ(t->CreateTexture(w, h, gfx::kFmtA8R8G8B8), 1);
    t->GetTexture()->Upload(texels.data());
    EXPECT_EQ(textures->AddTexture(name, t), 1);
    return t;
  }

  // Corner k (0..3) of sprite i of a batch, before the batch is drawn.
  const gfx::ScreenVertex& Corner(ShotBatch batch, int sprite, int k) {
    static constexpr int kVertexOfCorner[4] = {0, 1, 2, 3};
    return shots->Batch(batch).GetVertices()[sprite * 6 + kVertexOfCorner[k]];
  }
  int Sprites(ShotBatch batch) { return shots->Batch(batch).GetSpriteCount(); }

  std::unique_ptr<CError> log_;
  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> textures;
  gfx::RecordingDevice* device = nullptr;
};

}  // namespace shot_test
