// Items: the point value by height and its payment by the rate, the rise and fall, homing, the
// pickup distance, the value shown after pickup, the four kinds' payouts, the removal margins,
// the drawing (markers, digits, one batch per texture) and ten thousand items from a mass
// conversion.
#include "stg/world/items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/error_log.h"
#include "base/task_id.h"
#include "directx/direct_graphics.h"
#include "directx/sprite_list.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/app_dir.h"
#include "platform/gfx_recording_device.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_base.h"
#include "stg/player/player_world.h"
#include "stg/player/shot_bullets.h"
#include "stg/player/stg_task_shot.h"
#include "stg/support/recording_collision_resolver.h"
#include "stg/support/stg_fakes.h"

namespace {

class SoundWorld : public CSTGPlayerWorld {
 public:
  void PlaySystemSE(int id) override { sounds.push_back(id); }
  std::vector<int> sounds;
};

class Items : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetAppDirectory(folder.Os());
    plat::SetDialogsRecorded(true);
    SetPlayerWorld(&world);
    play = std::make_unique<CSTGSystem>();
    player = new CSTGPlayerBase;
    player->m_x = 224.0f;
    player->m_y = 400.0f;
    player->m_itemCollectLine = 144;
    tasks.AddTask(player, TASK_PLAYER, 1, 3);
    items = std::make_unique<CSTGItemManager>();
  }
  void TearDown() override {
    items.reset();
    play.reset();
    SetPlayerWorld(nullptr);
  }
  template <typename T>
  T* Add(T* item) {
    items->AddItem(item);
    return item;
  }
  bool Alive(const CSTGItemBase* item) const {
    for (const CSTGItemBase* i : items->GetItems()) {
      if (i == item) return true;
    }
    return false;
  }
  // Far from every item of the test, so nothing is picked up.
  void PlayerAway() {
    player->m_x = 600.0f;
    player->m_y = 40.0f;
  }

  TempFolder folder;
  stg_fakes::TaskManager tasks;
  SoundWorld world;
  std::unique_ptr<CSTGSystem> play;
  CSTGPlayerBase* player = nullptr;
  std::unique_ptr<CSTGItemManager> items;
};

TEST_F(Items, APointItemIsWorthItsHeightBetweenTheCollectLineAndTheBottom) {
  struct Case {
    float y;
    int32_t line, bottom, value;
  };
  const Case cases[] = {
      {144.0f, 144, 464, 10000}, {100.0f, 144, 464, 10000}, {304.0f, 144, 464, 5000},
      {464.0f, 144, 464, 0},     {500.0f, 144, 464, -1125}, {300.0f, 464, 464, 10000},
      {465.0f, 464, 464, 0},  // a collect line on the bottom leaves nothing to divide by
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(CSTGItem_Score::ValueAtHeight(c.y, c.line, c.bottom), c.value);
  }
}

TEST_F(Items, APointItemPaysByTheRateAndShowsWhatItPaid) {
  play->m_rate = 2.5f;
  auto* top = Add(new CSTGItem_Score(0, 0));
  top->m_y = 144.0f;
  top->Collect(144);
  EXPECT_EQ(play->m_score, 25000);
  EXPECT_EQ(top->m_value, 25000);
  EXPECT_EQ(top->m_blue, 128);
  EXPECT_EQ(play->m_pointCount, 1);
  EXPECT_EQ(top->m_collected, 1);
  EXPECT_EQ(world.sounds, std::vector<int>{12});

  play->m_rateSystemOn = 0;
  auto* low = Add(new CSTGItem_Score(0, 0));
  low->m_y = 304.0f;
  low->Collect(144);
  EXPECT_EQ(play->m_score, 30000);
  EXPECT_EQ(low->m_value, 5000);
  EXPECT_EQ(low->m_blue, 255);
}

TEST_F(Items, ABonusItemPaysItsValueWithoutTheRateAndHomesAtOnce) {
  play->m_rate = 2.5f;
  auto* b = Add(new CSTGItem_Bonus(100, 300, 350));
  EXPECT_EQ(b->m_autoCollect, 1);
  b->Collect(144);
  EXPECT_EQ(play->m_score, 350);
  EXPECT_EQ(b->m_value, 350);
  // Past the cap, up to the end of 64 bits, where the score stays instead of wrapping.
  play->m_score = CSTGPlayState::kScoreCap;
  Add(new CSTGItem_Bonus(100, 300, 350))->Collect(144);
  EXPECT_EQ(play->m_score, CSTGPlayState::kScoreCap + 350);
  play->m_score = std::numeric_limits<int64_t>::max() - 100;
  Add(new CSTGItem_Bonus(100, 300, 350))->Collect(144);
  EXPECT_EQ(play->m_score, std::numeric_limits<int64_t>::max());
}

TEST_F(Items, ExtraLivesAndBombsPayTheirStockAndVanishAtOnce) {
  player->m_lives = 2;
  player->m_bombs = 2.5f;
  auto* life = Add(new CSTGItem_1UP(224, 400));
  auto* bomb = Add(new CSTGItem_Bomb(224, 400));
  items->Work();
  EXPECT_EQ(player->m_lives, 3);
  EXPECT_EQ(player->m_bombs, 3.0f);
  EXPECT_EQ(world.sounds, (std::vector<int>{11, 12}));
  EXPECT_FALSE(Alive(life));
  EXPECT_FALSE(Alive(bomb));
  items->Work();
  EXPECT_EQ(items->CountItems(), 0u);
}

TEST_F(Items, ANewItemRisesSlowingForSixtyFramesThenFallsFasterToTwoAndAHalf) {
  PlayerAway();
  auto* item = Add(new CSTGItem_Score(224, 400));
  std::vector<double> steps;
  float y = item->m_y;
  for (int i = 0; i < 80; ++i) {
    items->Work();
    steps.push_back(static_cast<double>(item->m_y) - y);
    y = item->m_y;
  }
  double rise = 0;
  for (int i = 0; i < 60; ++i) {
    EXPECT_NEAR(steps[i], -(2.95 - 0.05 * i), 1e-4) << i;
    rise -= steps[i];
  }
  EXPECT_NEAR(rise, 88.5, 1e-3);
  EXPECT_EQ(steps[60], 0.0);
  EXPECT_NEAR(steps[61], 0.05, 1e-4);
  EXPECT_NEAR(steps[70], 0.5, 1e-4);
  // Fifty frames of fall reach the top speed; thirty more keep it, still inside the area.
  for (int i = 0; i < 60; ++i) items->Work();
  ASSERT_TRUE(Alive(item));
  EXPECT_FLOAT_EQ(item->m_speed, 2.5f);
}

TEST_F(Items, AnItemIsTakenCloserThanTwentyFourPixelsOnly) {
  PlayerAway();
  auto* at = Add(new CSTGItem_Score(200, 400));
  auto* inside = Add(new CSTGItem_Score(247.9f, 400));
  for (int i = 0; i < 60; ++i) items->Work();
  // The next frame is the one in which both stand still: 24 and 23.9 pixels away.
  player->m_x = 224.0f;
  player->m_y = at->m_y;
  items->Work();
  EXPECT_EQ(at->m_collected, 0);
  EXPECT_EQ(inside->m_collected, 1);
}

TEST_F(Items, ATakenItemRisesFadesAndGoesOnTheThirtyFirstFrame) {
  auto* item = Add(new CSTGItem_Score(224, 400));
  item->m_frameCounter = 60;
  items->Work();  // taken where it stands
  ASSERT_EQ(item->m_collected, 1);
  PlayerAway();
  for (int i = 1; i <= 30; ++i) {
    const float y = item->m_y;
    items->Work();
    ASSERT_TRUE(Alive(item)) << i;
    EXPECT_NEAR(item->m_y - y, -1.0, 1e-4);
    EXPECT_EQ(item->m_alpha, 255 - 8 * i);
  }
  items->Work();
  EXPECT_FALSE(Alive(item));
}

TEST_F(Items, CollectAllHomesOnThePlayerAndWithoutOneFlyDown) {
  auto* item = Add(new CSTGItem_Score(224, 100));
  items->CollectAll();
  items->Work();
  EXPECT_EQ(item->m_speed, 8.0f);
  // Kept: through 180 / 3.14, straight down is a little more than 90 degrees.
  EXPECT_FLOAT_EQ(item->m_angle, static_cast<float>(90.0 * 3.14159265358979 / 3.14));
  tasks.DeleteTask(TASK_PLAYER);
  auto* lost = Add(new CSTGItem_Score(100, 100));
  lost->m_autoCollect = 1;
  items->Work();
  EXPECT_EQ(lost->m_angle, 90.0f);
  EXPECT_NEAR(lost->m_y, 108.0f, 1e-4);
}

TEST_F(Items, ItemsBeyondTheMarginsAreRemoved) {
  PlayerAway();
  struct Case {
    float x, y;
    bool stays;
  };
  const Case cases[] = {{-49.0f, 200.0f, true}, {-51.0f, 200.0f, false}, {691.0f, 200.0f, false},
                        {300.0f, -99.0f, true}, {300.0f, -101.0f, false}, {300.0f, 531.0f, false}};
  std::vector<CSTGItemBase*> made;
  for (const Case& c : cases) made.push_back(Add(new CSTGItem_Score(c.x, c.y)));
  items->Work();
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(Alive(made[i]), cases[i].stays) << i;
  EXPECT_EQ(items->DeleteItem(12345), 0);
}

// An item that runs a step of the test from its Work and notes its Work and its end.
class StepItem : public CSTGItemBase {
 public:
  StepItem(std::string name, std::vector<std::string>* log)
      : CSTGItemBase(ITEM_SCORE, 200.0f, 200.0f, SourceRect{}, 0), name_(std::move(name)),
        log_(log) {}
  ~StepItem() override { log_->push_back(name_ + ".free"); }
  void Work() override {
    log_->push_back(name_ + ".work");
    // The step may remove this item: it runs from a copy.
    if (std::function<void(StepItem*)> s = step) s(this);
    // Still whole after leaving: it is freed once the walk is over.
    ++m_frameCounter;
  }
  void Collect(int32_t) override {}
  void Leave() { DeleteSelf(); }
  std::function<void(StepItem*)> step;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// Items leave during the walk (themselves, one another, or the manager with them all): nothing
// that left works again, and nothing is freed while the walk may still be inside it.
TEST_F(Items, ItemsAndTheirManagerLeavingDuringTheWalk) {
  PlayerAway();
  std::vector<std::string> log;
  auto* a = Add(new StepItem("a", &log));
  auto* b = Add(new StepItem("b", &log));
  Add(new StepItem("c", &log));
  a->step = [this, b](StepItem* self) {
    self->Leave();
    items->DeleteItem(b->m_itemId);
  };
  items->Work();
  EXPECT_EQ(log, (std::vector<std::string>{"a.work", "c.work", "a.free", "b.free"}));
  EXPECT_EQ(items->CountItems(), 1u);

  log.clear();
  auto* killer = Add(new StepItem("killer", &log));
  Add(new StepItem("d", &log));
  killer->step = [this](StepItem*) { items.reset(); };
  CSTGItemManager* raw = items.get();
  raw->Work();
  EXPECT_EQ(log, (std::vector<std::string>{"c.work", "killer.work", "c.free", "killer.free",
                                           "d.free"}));
  EXPECT_EQ(g_pSTGItemManager, nullptr);
}

TEST_F(Items, TenThousandItemsFromAMassConversionAreAllCollected) {
  stg_fakes::RecordingCollisionResolver hit;
  auto shots = std::make_unique<CSTGTaskShot>();
  for (int i = 0; i < 10000; ++i) {
    auto* s = new CSTGShot301(40.0f + (i % 380), 40.0f + (i / 380) * 10.0f, 0, 90, -65535, 0, 5);
    shots->RegisterShot(s, kOwnerEnemy, 1);
  }
  play->m_grazeCount = 400;
  shots->TurnAllEnemyShotsToItems();
  ASSERT_EQ(items->CountItems(), 10000u);
  int frames = 0;
  while (items->CountItems() > 0 && frames < 400) {
    items->Work();
    ++frames;
  }
  EXPECT_EQ(items->CountItems(), 0u);
  // Each worth (400 / 40 + 30) x 10.
  EXPECT_EQ(play->m_score, 10000 * 400);
  shots.reset();
}

class ItemDrawing : public Items {
 protected:
  void SetUp() override {
    AppConfig() = ConfigBlock{};
    log_ = std::make_unique<CError>();
    CDirectGraphics::SetDeviceFactory([](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
      return std::unique_ptr<gfx::Device>(std::make_unique<gfx::RecordingDevice>(p));
    });
    graphics = std::make_unique<CDirectGraphics>();
    ASSERT_EQ(graphics->Initialize("items", 0, 640, 480), 1);
    textures = std::make_unique<CTextureList>(graphics.get(), 0);
    for (const char* name : {CSTGItemManager::kItemTexture, CSTGItemManager::kDigitTexture}) {
      auto* t = new CTextureData(graphics.get());
      ASSERT_EQ(t->CreateTexture(512, 64, gfx::kFmtA8R8G8B8), 1);
      ASSERT_EQ(textures->AddTexture(name, t), 1);
    }
    Items::SetUp();
  }
  void TearDown() override {
    Items::TearDown();
    textures.reset();
    graphics.reset();
    CDirectGraphics::SetDeviceFactory(nullptr);
    log_.reset();
  }
  const gfx::ScreenVertex& Vertex(CSpriteList& list, int sprite, int k) {
    return list.GetVertices()[sprite * 6 + k];
  }

  std::unique_ptr<CError> log_;
  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> textures;
};

TEST_F(ItemDrawing, ItemsAboveThePlayAreaShowAMarkerAndTakenOnesTheirDigits) {
  auto* above = Add(new CSTGItem_1UP(100, 10));
  auto* bonus_above = Add(new CSTGItem_Bonus(150, 10, 5));
  auto* inside = Add(new CSTGItem_Bomb(200, 300));
  auto* taken = Add(new CSTGItem_Score(300, 200));
  taken->m_collected = 1;
  taken->m_value = 305;
  auto* zero = Add(new CSTGItem_Score(300, 250));
  zero->m_collected = 1;
  zero->m_value = 0;
  (void)above, (void)bonus_above, (void)inside;
  for (CSTGItemBase* i : items->GetItems()) i->Render();
  CSpriteList& list = items->ItemList();
  ASSERT_EQ(list.GetSpriteCount(), 2);  // the 1UP's marker and the bomb item
  EXPECT_EQ(Vertex(list, 0, 0).diffuse, 0xFFF31BE3u);
  EXPECT_NEAR(Vertex(list, 0, 0).y, 21.0f - 5.0f, 0.01);  // the marker's 10-pixel cell at top + 5
  EXPECT_EQ(Vertex(list, 1, 0).diffuse, 0xFFFFFFFFu);
  CSpriteList& digits = items->DigitList();
  ASSERT_EQ(digits.GetSpriteCount(), 4);  // 3, 0, 5 and the single 0
  EXPECT_EQ(Vertex(digits, 0, 0).x, 300.0f);
  EXPECT_EQ(Vertex(digits, 1, 0).x, 307.0f);
  EXPECT_EQ(Vertex(digits, 2, 3).y, 214.0f);
  // Digit 3's cell starts at 108 of the font's 512.
  EXPECT_NEAR(Vertex(digits, 0, 0).u, 108.0f / 512.0f, 1e-6);
  items->Render();
  EXPECT_EQ(list.GetSpriteCount(), 0);
  EXPECT_EQ(digits.GetSpriteCount(), 0);
}

}  // namespace
