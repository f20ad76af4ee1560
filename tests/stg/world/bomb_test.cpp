// The built-in bombs: when they act, the areas they register, their end with the cut-in, and the
// player's bomb key starting one.
#include <gtest/gtest.h>

#include "base/task_id.h"
#include "stg/play/stg_system.h"
#include "stg/player/player_base.h"
#include "stg/world/bomb_base.h"
#include "stg/world/stg_effect_base.h"
#include "stg/world/stg_task_effect.h"
#include "stg/support/play_tasks.h"
#include "stg/support/recording_collision_resolver.h"

namespace {

using stg_fakes::HitCall;

class BombTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tasks.AddTask(new CSTGTaskEffect, TASK_EFFECT, 3, 3);
    player = new CSTGPlayerBase;
    tasks.AddTask(player, TASK_PLAYER, 1, 3);
  }
  // One frame of the effects' work; the areas of that frame.
  std::vector<HitCall> Frame() {
    hits.calls.clear();
    for (int layer = 0; layer < CSTGTaskEffect::kWorkLayers; ++layer) g_pSTGTaskEffect->WorkLayer(layer);
    return hits.Of(HitCall::kBombCircle);
  }

  stg_fakes::SystemTask system;
  CSTGSystem play;
  stg_fakes::PlayTaskManager tasks;
  stg_fakes::RecordingCollisionResolver hits;
  CSTGPlayerBase* player = nullptr;
};

TEST_F(BombTest, DiscsActAfterTheCutInGrowUntilFrame167AndEndWithTheCutIn) {
  float x = 200, y = 300;
  g_pSTGTaskEffect->AddEffect(new CSTGEffectBase, EFFECT_ID_PLAYER_CUTIN);
  ASSERT_TRUE(StartBuiltInBomb(1, false, &x, &y));
  EXPECT_FALSE(StartBuiltInBomb(1, false, &x, &y));  // one bomb at a time
  EXPECT_EQ(player->m_invincibility, 240);
  int frame = 0;
  for (; frame <= 48; ++frame) EXPECT_TRUE(Frame().empty()) << frame;
  float radius = 0;
  for (; frame <= 240; ++frame) {
    std::vector<HitCall> areas = Frame();
    ASSERT_EQ(areas.size(), 3u) << frame;
    for (const HitCall& a : areas) {
      EXPECT_EQ(a.x, 200);
      EXPECT_EQ(a.y, 300);
      EXPECT_EQ(a.side, 2);
      EXPECT_EQ(a.damage, 3.5);
      EXPECT_EQ(a.flag, 1);
      EXPECT_EQ(a.owner, EFFECT_ID_PLAYER_BOMB);
    }
    if (frame == 167) radius = areas[1].r;
    if (frame > 167) EXPECT_EQ(areas[1].r, radius) << frame;
  }
  EXPECT_NEAR(radius, 152.32, 0.01);
  EXPECT_NE(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN), nullptr);
  EXPECT_TRUE(Frame().empty());  // frame 241 ends it, and the cut-in with it
  EXPECT_EQ(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB), nullptr);
  EXPECT_EQ(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN), nullptr);
}

}  // namespace
