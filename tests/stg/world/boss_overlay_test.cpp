// The boss overlay read back from the GL device: the life bar of a single step, the whole
// group's bar with its ticks and the small bars of the groups to come, and the timer's digits.
#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "stg/world/boss_fixture.h"
#include "stg/world/boss_overlay.h"
#include "stg/world/enemy_script_kw.h"

namespace {

using boss_test::GlBossFixture;

class BossOverlay : public GlBossFixture {
 protected:
  void SetUp() override {
    GlBossFixture::SetUp();
    app.Write("script/boss.txt", cp932::FromUtf8(R"(script_enemy_main {
  @Initialize { SetLife(100); }
  @MainLoop { }
  @DrawLoop { }
})"));
    EnemyCreateInfo info;
    info.scriptPath = app.In("script\\boss.txt");
    info.x = 224;
    info.y = 400;
    boss = new CSTGEnemyScriptKW(info);
    ASSERT_EQ(enemies->AddBoss(boss), 1);
    boss->m_lifeBarFade = 1.0f;
  }
  void Frame() {
    dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
    dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
    system->numbers.clear();
    boss->Render();
  }
  bool Lit(int x, int y) { return (dev->ReadBackBuffer({x, y, 1, 1})[0] & 0xFF) >= 0x80; }

  CSTGEnemyScriptKW* boss = nullptr;
};

TEST_F(BossOverlay, SingleStepBarAndTimer) {
  play->m_bossSteps.AddStep(0, 100, "a.txt");
  boss->m_life = 50;
  Frame();
  // Play field (32, 16): the bar from x 104 over 270 x ratio, rows 24 to 27.
  EXPECT_FALSE(Lit(103, 25));
  EXPECT_TRUE(Lit(104, 25));
  EXPECT_TRUE(Lit(238, 25));
  EXPECT_FALSE(Lit(240, 25));
  EXPECT_TRUE(Lit(150, 24));
  EXPECT_TRUE(Lit(150, 27));
  EXPECT_FALSE(Lit(150, 23));
  EXPECT_FALSE(Lit(150, 28));
  // No time limit shows 99, at the top right of the play field.
  ASSERT_EQ(system->numbers.size(), 1u);
  EXPECT_EQ(system->numbers[0].value, 99);
  EXPECT_EQ(system->numbers[0].x, 384.0f);
  EXPECT_EQ(system->numbers[0].y, 20.0f);
  EXPECT_EQ(system->numbers[0].size, 24);
  // Timed: whole seconds left.
  boss->m_timer = 1799;
  Frame();
  EXPECT_EQ(system->numbers[0].value, 29);
  // The bar grows in with its fade.
  boss->m_lifeBarFade = 0.0f;
  Frame();
  EXPECT_FALSE(Lit(110, 25));
}

TEST_F(BossOverlay, GroupBarTicksAndSmallBars) {
  play->m_bossSteps.AddStep(0, 100, "a.txt");
  play->m_bossSteps.AddStep(0, 100, "b.txt");
  play->m_bossSteps.AddStep(1, 100, "c.txt");
  play->m_bossSteps.m_currentIndex = 0;  // as the play start leaves it
  boss->m_life = 100;
  Frame();
  // The whole group (200) full: the bar to 374; ticks at its start, end and middle reach above
  // and below it; one small bar for the group to come.
  EXPECT_TRUE(Lit(370, 25));
  EXPECT_TRUE(Lit(104, 30));
  EXPECT_TRUE(Lit(239, 30));
  EXPECT_TRUE(Lit(374, 30));
  EXPECT_FALSE(Lit(200, 30));
  EXPECT_TRUE(Lit(60, 25));
  EXPECT_FALSE(Lit(36, 25));
  EXPECT_FALSE(Lit(96, 25));
  // No step list: no bar at all.
  play->m_bossSteps.Clear();
  Frame();
  EXPECT_FALSE(Lit(150, 25));
  EXPECT_FALSE(Lit(60, 25));
}

}  // namespace
