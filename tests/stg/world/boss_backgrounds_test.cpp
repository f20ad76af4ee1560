// The backgrounds and the magic circle frame by frame: the spell-card background taking the
// stage background at its 60th frame and giving it back, stops under a time stop and under the
// player's cut-in, dimming under a bomb, the frame picture's redraw rule, and the circle's
// radius, pause, colour and release.
#include <gtest/gtest.h>

#include <cmath>

#include "base/config.h"
#include "directx/direct_graphics.h"
#include "stg/world/background_stage.h"
#include "stg/world/bomb_base.h"
#include "stg/world/boss_fixture.h"
#include "stg/world/cutin_effects.h"
#include "stg/world/enemy_base.h"
#include "stg/world/magic_circle.h"

namespace {

using boss_test::BossFixture;

class BossBackgrounds : public BossFixture {
 protected:
  template <typename T>
  T* AddBackground(T* b, int32_t id) {
    tasks->AddTask(b, id, 3, 0);
    return b;
  }
  void StepTask(int32_t id, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      CTaskWorkSpace* t = tasks->GetTask(id);
      if (t != nullptr && t->m_workEnable > 0) t->Work();
    }
  }
  CSTGEnemyBase* AddBoss(float x, float y) {
    auto* e = new CSTGEnemyBase;
    e->m_x = x;
    e->m_y = y;
    e->m_life = 100;
    EXPECT_EQ(enemies->AddInitialisedEnemy(e, true, false), 1);
    return e;
  }
  // Draws from the frame picture's texture since the last clear.
  int FrameDraws() const {
    const gfx::Texture* frame = list->LookupTexture("img\\STG_Frame.png")->GetTexture();
    int n = 0;
    for (const auto& d : device->draws) n += d.texture == frame ? 1 : 0;
    return n;
  }
};

TEST_F(BossBackgrounds, SpellBackgroundTakesTheStageBackgroundAtFrame60AndGivesItBack) {
  AddSlot(TASK_STAGE_BACKGROUND);
  AddBackground(new CSTGBackGround_SpellCardDefault, TASK_SPELL_BACKGROUND);
  StepTask(TASK_SPELL_BACKGROUND, 60);
  EXPECT_EQ(Work(TASK_STAGE_BACKGROUND), 1);
  StepTask(TASK_SPELL_BACKGROUND);  // its frame 60
  EXPECT_EQ(Work(TASK_STAGE_BACKGROUND), 0);
  EXPECT_EQ(DrawOn(TASK_STAGE_BACKGROUND), 0);
  tasks->DeleteTask(TASK_SPELL_BACKGROUND);
  EXPECT_EQ(Work(TASK_STAGE_BACKGROUND), 1);
  EXPECT_EQ(DrawOn(TASK_STAGE_BACKGROUND), 1);

  // A spell card that ends before frame 60 leaves the stage background alone.
  AddBackground(new CSTGBackGround_SpellCardDefault, TASK_SPELL_BACKGROUND);
  StepTask(TASK_SPELL_BACKGROUND, 30);
  tasks->DeleteTask(TASK_SPELL_BACKGROUND);
  EXPECT_EQ(Work(TASK_STAGE_BACKGROUND), 1);
  EXPECT_EQ(DrawOn(TASK_STAGE_BACKGROUND), 1);

  // Under a time stop the default spell background stands completely still.
  auto* b = AddBackground(new CSTGBackGround_SpellCardDefault, TASK_SPELL_BACKGROUND);
  StepTask(TASK_SPELL_BACKGROUND, 10);
  effects->AddEffect(new CTimeStop(30, 0, 0, 0), EFFECT_ID_TIME_STOP);
  const float layer2 = b->m_layer2X;
  StepTask(TASK_SPELL_BACKGROUND, 20);
  EXPECT_EQ(b->m_frameCounter, 10);
  EXPECT_EQ(b->m_layer2X, layer2);
  EXPECT_FLOAT_EQ(b->m_layer1Y, 256.0f + 256.0f - 10.0f);
}

TEST_F(BossBackgrounds, UserBackgroundScrollsWithWrapStopsAndFadesUnderTheSpellBackground) {
  Solid("img\\Sky.png", 128, 256, 0xFF336699u);
  auto* b = AddBackground(new CSTGBackGround_User("img\\Sky.png", 3.0f, -5.0f), TASK_STAGE_BACKGROUND);
  StepTask(TASK_STAGE_BACKGROUND, 43);  // x 129 -> wraps to 1; y -215
  EXPECT_FLOAT_EQ(b->m_scrollX, 1.0f);
  EXPECT_FLOAT_EQ(b->m_scrollY, -215.0f);
  StepTask(TASK_STAGE_BACKGROUND, 9);  // y -260 -> -4
  EXPECT_FLOAT_EQ(b->m_scrollY, -4.0f);
  // Held by the cut-in (task value 1): no scroll, the frame still counts.
  tasks->SetTaskValue(TASK_STAGE_BACKGROUND, 1);
  const int32_t frames = b->m_frameCounter;
  StepTask(TASK_STAGE_BACKGROUND, 5);
  EXPECT_FLOAT_EQ(b->m_scrollX, 28.0f);
  EXPECT_EQ(b->m_frameCounter, frames + 5);
  tasks->SetTaskValue(TASK_STAGE_BACKGROUND, 0);
  // Time stopped: nothing changes at all.
  effects->AddEffect(new CTimeStop(10, 0, 0, 0), EFFECT_ID_TIME_STOP);
  StepTask(TASK_STAGE_BACKGROUND, 5);
  EXPECT_EQ(b->m_frameCounter, frames + 5);
  effects->DeleteAllEffects();
  // Under a spell-card background it fades out at 1/30 a frame.
  AddSlot(TASK_SPELL_BACKGROUND);
  StepTask(TASK_STAGE_BACKGROUND, 15);
  EXPECT_NEAR(b->m_fade2, 0.5f, 1e-5);
  StepTask(TASK_STAGE_BACKGROUND, 30);
  EXPECT_EQ(b->m_fade2, 0.0f);
  // The visible rectangle is the scroll window over the play field, at the fade's alpha.
  tasks->DeleteTask(TASK_SPELL_BACKGROUND);
  StepTask(TASK_STAGE_BACKGROUND);
  device->draws.clear();
  b->Render();
  const auto& quad = device->draws.back().screen;
  EXPECT_EQ(quad[0].diffuse, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(quad[0].x, 31.5f);
  EXPECT_FLOAT_EQ(quad[0].y, 15.5f);
}

TEST_F(BossBackgrounds, DefaultBackgroundDimsUnderABombAndComesBack) {
  auto* b = AddBackground(new CSTGBackGround_Default, TASK_STAGE_BACKGROUND);
  ASSERT_EQ(b->m_water.GetCells().size(), 64u);
  effects->AddEffect(new CSTGEffectBase, EFFECT_ID_PLAYER_BOMB);
  b->SetFade(1);
  float fades[8];
  for (float& f : fades) {
    StepTask(TASK_STAGE_BACKGROUND);
    f = b->m_fade;
  }
  EXPECT_NEAR(fades[0], 0.9f, 1e-5);
  EXPECT_NEAR(fades[6], 0.3f, 1e-5);
  EXPECT_NEAR(fades[7], 0.3f, 1e-5);
  EXPECT_EQ(b->m_waterOpacity, 0.25f);
  effects->DeleteEffect(EFFECT_ID_PLAYER_BOMB);
  b->SetFade(0);
  StepTask(TASK_STAGE_BACKGROUND);
  EXPECT_EQ(b->m_fade, 1.0f);
  EXPECT_FLOAT_EQ(b->m_waterOpacity, 0.3f);
  // The water scrolls; its edges stay within their ripple bounds.
  const float v = b->m_water.GetCells()[10].v[0];
  StepTask(TASK_STAGE_BACKGROUND, 100);
  EXPECT_NE(b->m_water.GetCells()[10].v[0], v);
  for (const SheetCell& c : b->m_water.GetCells()) {
    EXPECT_GE(c.position[0].x, -532.0f);
    EXPECT_LE(c.position[0].x, -468.0f);
    EXPECT_GE(c.position[1].x, 468.0f);
    EXPECT_LE(c.position[1].x, 532.0f);
  }
}

TEST_F(BossBackgrounds, FramePictureIsRedrawnByItsRule) {
  Solid("img\\Sky.png", 128, 256, 0xFF336699u);
  auto* b = AddBackground(new CSTGBackGround_User("img\\Sky.png", 0, 0), TASK_STAGE_BACKGROUND);
  struct Case {
    int32_t frame;
    int32_t redraw;
    bool boss;
    int draws;
  } cases[] = {{0, 0, false, 4}, {90, 0, false, 4}, {91, 0, false, 0}, {91, 3, false, 4},
               {91, 0, true, 1}, {10, 0, true, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    b->m_frameCounter = c.frame;
    graphics->SetFrameRedrawCount(c.redraw);
    CSTGEnemyBase* boss = c.boss ? AddBoss(100, 100) : nullptr;
    device->draws.clear();
    b->DrawFrame();
    EXPECT_EQ(FrameDraws(), c.draws);
    if (boss != nullptr) enemies->DeleteEnemy(boss);
  }
  // Configured to redraw always.
  AppConfig().flag14 = 1;
  b->m_frameCounter = 500;
  graphics->SetFrameRedrawCount(0);
  device->draws.clear();
  b->DrawFrame();
  EXPECT_EQ(FrameDraws(), 4);
}

TEST_F(BossBackgrounds, MagicCircleShrinksWithTheTimerPausesUnderTheCutInAndBurstsAtTheRelease) {
  CSTGEnemyBase* boss = AddBoss(224, 120);
  auto* circle = new CMagicCircle;
  circle->SetTimer(3600);
  effects->AddEffect(circle, 0);
  for (int i = 0; i < 1800; ++i) Step();
  // Half the time left: half the radius, behind by the easing's lag (16 and 64 frames of the
  // target's fall of 307.2 / 3600 a frame).
  const float fall = 307.2f / 3600.0f;
  EXPECT_NEAR(circle->m_outer[0], 153.6f + 16 * fall, 0.05f);
  EXPECT_NEAR(circle->m_inner[0], 307.2f * (0.5f - 0.04f) + 64 * fall, 0.05f);
  // Follows the boss.
  boss->m_x = 100;
  Step();
  const SheetCell& cell = circle->m_sheet.GetCells()[0];
  const float r = std::hypot(cell.position[0].x - 100.0f, cell.position[0].y - 120.0f);
  EXPECT_NEAR(r, circle->m_outer[0], 1.0f);

  // A bomb whose cut-in holds the play: nothing turns or shrinks while the bomb's flag is up.
  // The circle, earlier in the list, works once before the cut-in first raises the flag.
  AddSlot(TASK_PLAYER);
  auto* bomb = new CSTGBombBase;
  effects->AddEffect(bomb, EFFECT_ID_PLAYER_BOMB);
  effects->AddEffect(new CSTGPlayerCutIn01("Spell", "img\\None.png"), EFFECT_ID_PLAYER_CUTIN);
  Step();
  EXPECT_EQ(bomb->m_cutInRunning, 1);
  const int32_t left = circle->m_timerLeft;
  const float rotation = circle->m_rotation;
  for (int i = 0; i < 48; ++i) Step();
  EXPECT_EQ(circle->m_timerLeft, left);
  EXPECT_EQ(circle->m_rotation, rotation);
  EXPECT_EQ(bomb->m_cutInRunning, 0);
  Step();
  EXPECT_EQ(circle->m_timerLeft, left - 1);
  // The bomb's flag is what counts: raised without a cut-in it holds the circle; a cut-in
  // without a bomb does not.
  bomb->m_cutInRunning = 1;
  effects->DeleteEffect(EFFECT_ID_PLAYER_CUTIN);
  Step();
  EXPECT_EQ(circle->m_timerLeft, left - 1);
  effects->DeleteEffect(EFFECT_ID_PLAYER_BOMB);
  effects->AddEffect(new CSTGPlayerCutIn01("Spell", "img\\None.png"), EFFECT_ID_PLAYER_CUTIN);
  Step();
  EXPECT_EQ(circle->m_timerLeft, left - 2);
  effects->DeleteEffect(EFFECT_ID_PLAYER_CUTIN);

  // Blue; red from the next draw once the boss's last spell is declared.
  device->draws.clear();
  Draw();
  ASSERT_EQ(device->draws.size(), 1u);
  EXPECT_EQ(device->draws[0].screen[0].diffuse, 0xFFC0C0FFu);
  boss->m_lastSpell = 1;
  device->draws.clear();
  Draw();
  ASSERT_EQ(device->draws.size(), 1u);
  EXPECT_EQ(device->draws[0].screen[0].diffuse, 0xFFFFC0C0u);
  boss->m_lastSpell = 0;

  // Released: re-forms around a point moving to the player, bursts, gone in its 107th frame.
  tasks->GetTask(TASK_PLAYER);
  auto* player = static_cast<boss_test::Player*>(tasks->GetTask(TASK_PLAYER));
  player->m_x = 224;
  player->m_y = 400;
  circle->Release(100, 120);
  for (int i = 0; i < 106; ++i) Step();
  ASSERT_NE(effects->GetEffect(circle->m_taskId), nullptr);
  EXPECT_EQ(circle->m_opacity, 0.0f);
  Step();
  EXPECT_EQ(effects->EffectCount(), 0u);
}

TEST_F(BossBackgrounds, MagicCircleOfATimerOfNoLengthHasNoRadius) {
  AddBoss(224, 120);
  auto* circle = new CMagicCircle;
  circle->SetTimer(0);
  effects->AddEffect(circle, 0);
  for (int i = 0; i < 60; ++i) Step();
  for (int i = 0; i < CMagicCircle::kCells; ++i) {
    ASSERT_EQ(circle->m_outer[i], 0.0f) << i;
    ASSERT_EQ(circle->m_inner[i], 0.0f) << i;
  }
}

TEST_F(BossBackgrounds, MagicCircleGoesWithItsBoss) {
  CSTGEnemyBase* boss = AddBoss(224, 120);
  const int32_t id = effects->AddEffect(new CMagicCircle, 0);
  Step();
  enemies->DeleteEnemy(boss);
  Step();
  EXPECT_EQ(effects->GetEffect(id), nullptr);
}

}  // namespace
