// What an older-language boss draws over its own drawing, read back from the GL device: the
// spell card's circle (its size from the time left, its brightness from the frames lived), the
// decoration particles while it lives, and the shared timer and life bar.
#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "stg/world/boss_fixture.h"
#include "stg/world/cutin_effects.h"
#include "stg/world/enemy_script_w.h"

namespace {

using boss_test::GlBossFixture;

class WScriptBossDrawing : public GlBossFixture {
 protected:
  void SetUp() override {
    GlBossFixture::SetUp();
    app.Write("script/boss.txt", cp932::FromUtf8(R"(script_enemy_main {
  @Initialize { SetLife(100); SetScore(1000); }
  @MainLoop { }
  @DrawLoop { }
})"));
    WScriptEnemyCreateInfo info;
    info.scriptPath = app.In("script\\boss.txt");
    info.x = 224;
    info.y = 240;
    ASSERT_EQ(AddWScriptBoss(new CSTGEnemyScript(info)), 1);
    boss = dynamic_cast<CSTGEnemyScript*>(enemies->GetBoss());
    ASSERT_NE(boss, nullptr);
    ASSERT_EQ(boss->GetErrorFlag(), 0);
    boss->m_decorations.clear();
  }
  void Frame() {
    dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
    dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
    system->numbers.clear();
    boss->Render();
  }
  int Level(int x, int y) { return static_cast<int>(dev->ReadBackBuffer({x, y, 1, 1})[0] & 0xFF); }

  CSTGEnemyScript* boss = nullptr;
};

TEST_F(WScriptBossDrawing, SpellCircleGrowsWithTheTimeLeftAndBrightens) {
  // No time limit: 1.5 times its 126 x 127 picture; 192 frames lived: grey 96, turned 192°.
  boss->m_frameCount = 192;
  Frame();
  EXPECT_NEAR(Level(224, 240 - 85), 96, 8);
  EXPECT_NEAR(Level(224 + 85, 240), 96, 8);
  EXPECT_EQ(Level(224, 240 - 140), 0);
  // Ten seconds left: 0.4 times.
  boss->m_timer = 600;
  Frame();
  EXPECT_NEAR(Level(224, 240 - 20), 96, 8);
  EXPECT_EQ(Level(224, 240 - 40), 0);
  // Dark in its first frames.
  boss->m_frameCount = 1;
  Frame();
  EXPECT_EQ(Level(224, 240 - 20), 0);
  // Only a spell card (a score) of a living boss has it.
  struct Case {
    int32_t score;
    double life;
  } without[] = {{0, 100}, {1000, 0}};
  boss->m_frameCount = 192;
  for (const Case& c : without) {
    boss->m_score = c.score;
    boss->m_life = c.life;
    Frame();
    EXPECT_EQ(Level(224, 240 - 20), 0) << c.score << " " << c.life;
  }
}

TEST_F(WScriptBossDrawing, DecorationsWhileItLivesAndTheOverlay) {
  boss->m_score = 0;
  BossDecoration d;
  d.alpha = 255;
  d.angle1 = 0;
  d.angle2 = 60;
  d.angle3 = 90;
  d.radius = 100;
  boss->m_decorations = {d};
  play->m_bossSteps.AddStep(0, 100, "a.txt");
  boss->m_life = 50;
  boss->m_maxLife = 100;
  boss->m_lifeBarFade = 1.0f;
  Frame();
  // (100, 0, 0) turned by yaw 0, pitch 60, roll 90 lies 50 below the boss; at roll 90 the
  // particle has its own size (21 pixels).
  EXPECT_GE(Level(224, 290), 0x80);
  EXPECT_GE(Level(224 + 9, 290), 0x80);
  EXPECT_EQ(Level(224 + 13, 290), 0);
  EXPECT_EQ(Level(224, 240), 0);
  // The half-full bar from x 104 and the seconds (no limit: 99).
  EXPECT_GE(Level(200, 25), 0x80);
  EXPECT_EQ(Level(250, 25), 0);
  ASSERT_EQ(system->numbers.size(), 1u);
  EXPECT_EQ(system->numbers[0].value, 99);
  // A boss without life shows its bar and timer, not its particles.
  boss->m_life = 0;
  Frame();
  EXPECT_EQ(Level(224, 290), 0);
  EXPECT_EQ(system->numbers.size(), 1u);
}

}  // namespace

namespace {

// A boss whose script sets the caption twice: the second title shows (its texture is not
// refused for the first one's name and then taken away with it).
TEST_F(GlBossFixture, ASecondSetTextShowsItsTitle) {
  app.Write("script/caption.txt", cp932::FromUtf8(R"(script_enemy_main {
  @Initialize { SetLife(100); SetText(First); SetText(Second Title); }
  @MainLoop { }
})"));
  WScriptEnemyCreateInfo info;
  info.scriptPath = app.In("script\\caption.txt");
  info.x = 224;
  info.y = 240;
  ASSERT_EQ(AddWScriptBoss(new CSTGEnemyScript(info)), 1);
  ASSERT_EQ(effects->EffectCount(), 1u);
  auto* caption = dynamic_cast<CSTGEnemyCaption01*>(effects->FindEffect(EFFECT_ID_ENEMY_CAPTION));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->m_text, "Second Title");
  for (int i = 0; i < 60; ++i) Step();
  ASSERT_EQ(caption->m_textAlpha, 255.0f);
  Clear();
  Draw();
  // The title's rows above the bar, left of the text's right end (400 on the default field).
  const int right = static_cast<int>(caption->m_textX);
  const std::vector<uint32_t> px = dev->ReadBackBuffer({right - 120, 16 + 24, 120, 9});
  int lit = 0;
  for (uint32_t p : px) lit += ((p >> 16) & 0xFF) > 0x40 ? 1 : 0;  // red: the gradient keeps it full
  EXPECT_GT(lit, 20);
}

}  // namespace

namespace {

using boss_test::BossFixture;

// SetRenderState in the boss's "@DrawLoop" sets the device's blend mode at once for the draws
// that follow; a name it does not know leaves the alpha blending the drawing starts with.
TEST_F(BossFixture, SetRenderStateChangesTheBlendModeForWhatFollows) {
  struct Case {
    const char* mode;
    int blend;
  } cases[] = {{"ALPHA", 1}, {"ADD", 2}, {"MULTIPLY", 3}, {"SUBTRACT", 4}, {"OTHER", 1}};
  gfx::Device* d = graphics->GetDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    graphics->SetBlendMode(c.blend);
    const uint32_t src = d->GetRenderState(gfx::kRsSrcBlend);
    const uint32_t dest = d->GetRenderState(gfx::kRsDestBlend);
    graphics->SetBlendMode(0);
    app.Write("script/state.txt", cp932::FromUtf8(std::string("script_enemy_main {\n"
                                                              "  @Initialize { SetLife(100); }\n"
                                                              "  @MainLoop { }\n"
                                                              "  @DrawLoop { SetRenderState(") +
                                                  c.mode + "); }\n}\n"));
    WScriptEnemyCreateInfo info;
    info.scriptPath = app.In("script\\state.txt");
    ASSERT_EQ(AddWScriptEnemy(new CSTGEnemyScript(info)), 1);
    enemies->Render();
    EXPECT_EQ(d->GetRenderState(gfx::kRsSrcBlend), src);
    EXPECT_EQ(d->GetRenderState(gfx::kRsDestBlend), dest);
    enemies->DeleteAllEnemies();
  }
}

}  // namespace
