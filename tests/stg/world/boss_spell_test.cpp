// A boss script's spell card through the enemy built-ins: SetScore starts the magic circle and
// the spell background (which takes task 1002 at its frame 60), the cut-in, caption, time stop
// and charge built-ins add their effects under their ids, a capture pays the bonus and
// releases the circle, a time-out pays nothing and deletes it.
#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "stg/player/player_base.h"
#include "stg/player/player_characters.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/background_stage.h"
#include "stg/world/boss_fixture.h"
#include "stg/world/collision_resolver.h"
#include "stg/world/cutin_effects.h"
#include "stg/world/effect_explosions.h"
#include "stg/world/enemy_script_kw.h"
#include "stg/world/items.h"
#include "stg/world/magic_circle.h"

namespace {

using boss_test::BossFixture;

constexpr const char* kSpell = R"(script_enemy_main {
  @Initialize {
    SetLife(100);
    SetTimer(2);
    SetScore(1000);
    CutIn(ASTER, "Winter", "img\Boss.png", 0, 0, 256, 512);
    TimeStop(30, 1, 1, 0);
    Concentration02(60);
    SetCommonData("dir", GetCurrentScriptDirectory);
    CreateItem(0, 100.7, 50);
    CreateItem(2, 120, 50);
    CreateItem(3, 140, 50);
  }
  @MainLoop {
    if (GetLife == 50) { SetText(""); }
    if (GetLife == 40) { SetText("Frost"); LastSpell; }
    if (GetLife == 30) { MagicCircle(false); }
    if (GetLife == 20) { MotionBlur(300, 30, 100); }
    if (GetLife == 10) { MotionBlur(ALL, 30, 100); }
  }
  @DrawLoop { }
  @BackGround { }
})";

class BossSpell : public BossFixture {
 protected:
  void SetUp() override {
    BossFixture::SetUp();
    shots = new CSTGTaskShot;
    tasks->AddTask(shots, TASK_SHOT, 3, 4);
    tasks->AddTask(new CSTGTaskHit, TASK_HIT, 5, 5);
    items = new CSTGItemManager;
    tasks->AddTask(items, TASK_ITEM, 4, 3);
    AddSlot(TASK_PLAYER);
    AddSlot(TASK_STAGE_BACKGROUND);
  }
  CSTGEnemyScriptKW* Start(const std::string& text) {
    app.Write("script/boss.txt", cp932::FromUtf8(text));
    EnemyCreateInfo info;
    info.scriptPath = app.In("script\\boss.txt");
    info.x = 224;
    info.y = 120;
    auto* boss = new CSTGEnemyScriptKW(info);
    EXPECT_EQ(enemies->AddBoss(boss), 1);
    return boss;
  }
  // One frame: the tasks in priority order, the effects after each priority.
  void Frame() {
    for (int p = 0; p < 8; ++p) {
      for (int32_t id : {TASK_ENEMY, TASK_STAGE_BACKGROUND, TASK_SPELL_BACKGROUND}) {
        CTaskWorkSpace* t = tasks->GetTask(id);
        if (t != nullptr && t->m_workEnable > 0 && t->m_workPriority == p) t->Work();
      }
      effects->WorkLayer(p);
    }
  }
  CSTGTaskShot* shots = nullptr;
  CSTGItemManager* items = nullptr;
};

TEST_F(BossSpell, SpellCardStartsItsCircleBackgroundAndEffects) {
  CSTGEnemyScriptKW* boss = Start(kSpell);
  EXPECT_TRUE(plat::RecordedDialogs().empty());
  CMagicCircle* circle = FindMagicCircle(boss->m_magicCircleId);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->m_timerLength, 120);
  EXPECT_EQ(play->m_enemyMarker, 1);
  EXPECT_NE(dynamic_cast<CSTGBackGround_SpellCard*>(tasks->GetTask(TASK_SPELL_BACKGROUND)), nullptr);
  EXPECT_NE(dynamic_cast<CSTGEnemyCutIn01*>(effects->FindEffect(EFFECT_ID_ENEMY_CUTIN)), nullptr);
  EXPECT_NE(dynamic_cast<CTimeStop*>(effects->FindEffect(EFFECT_ID_TIME_STOP)), nullptr);
  EXPECT_EQ(Work(TASK_PLAYER), 0);
  EXPECT_EQ(effects->EffectCount(), 4u);  // circle, cut-in, time stop, charge
  EXPECT_EQ(play->m_commonData.GetDefaultArea().FindValue("dir")->as_string(), kw::to_wide("script\\"));
  EXPECT_EQ(items->CountItems(), 2u);  // kind 3 makes none

  for (int i = 0; i < 59; ++i) Frame();
  EXPECT_EQ(Work(TASK_STAGE_BACKGROUND), 1);
  Frame();  // the spell background's 60th frame
  EXPECT_EQ(Work(TASK_STAGE_BACKGROUND), 0);
  EXPECT_EQ(Work(TASK_PLAYER), 1);  // the time stop is over

  // Captions by SetText: an empty text only removes one.
  boss->m_life = 40;
  Frame();
  auto* caption = dynamic_cast<CSTGEnemyCaption01*>(effects->FindEffect(EFFECT_ID_ENEMY_CAPTION));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(boss->m_lastSpell, 1);
  boss->m_life = 50;
  Frame();
  EXPECT_EQ(effects->FindEffect(EFFECT_ID_ENEMY_CAPTION), nullptr);
  boss->m_life = 30;
  Frame();
  EXPECT_EQ(circle->m_visible, 0);
  EXPECT_EQ(play->m_enemyMarker, 0);
  // Motion blur: an unknown mode adds nothing; ALL draws at priority 1.
  boss->m_life = 20;
  Frame();
  EXPECT_EQ(tasks->GetTask(TASK_SCREEN_EFFECT), nullptr);
  boss->m_life = 10;
  Frame();
  ASSERT_NE(tasks->GetTask(TASK_SCREEN_EFFECT), nullptr);
  EXPECT_EQ(tasks->GetTask(TASK_SCREEN_EFFECT)->m_drawPriority, 1);
}

TEST_F(BossSpell, ADrawLoopErrorShowsOneBoxAndDrawsNothingMore) {
  CSTGEnemyScriptKW* boss = Start(R"(script_enemy_main {
  let a = [1];
  @Initialize { SetLife(100); }
  @MainLoop { }
  @DrawLoop { let b = a[5]; }
})");
  ASSERT_TRUE(plat::RecordedDialogs().empty());
  play->m_bossSteps.AddStep(0, 100, "a.txt");
  device->draws.clear();
  boss->Render();
  boss->Render();
  EXPECT_EQ(plat::RecordedDialogs().size(), 1u);
  EXPECT_TRUE(boss->HasError());
  // Neither the life bar nor anything else was drawn.
  EXPECT_TRUE(device->draws.empty());
  system->numbers.clear();
  boss->Render();
  EXPECT_TRUE(system->numbers.empty());
  // A boss that cannot be drawn cannot be fought: the play ends back to the list, and
  // nothing of the field runs any more.
  EXPECT_TRUE(play->IsEndAsked());
  const int32_t frame = boss->m_frameCount;
  Frame();
  EXPECT_EQ(boss->m_frameCount, frame);
}

TEST_F(BossSpell, CaptureReleasesTheCircleAndPaysTheBonusTimeOutPaysNothing) {
  struct Case {
    const char* name;
    bool capture;
  } cases[] = {{"captured", true}, {"timed out", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play->m_score = 0;
    CSTGEnemyScriptKW* boss = Start(kSpell);
    const int32_t circle_id = boss->m_magicCircleId;
    CMagicCircle* circle = FindMagicCircle(circle_id);
    ASSERT_NE(circle, nullptr);
    int32_t bonus = 0;
    if (c.capture) {
      for (int i = 0; i < 30; ++i) Frame();
      bonus = boss->GetSpellCardBonus();
      // Taken before the frame's timer step: (rate + 2) x 1000 x 91 / 120.
      EXPECT_EQ(bonus, static_cast<int32_t>((play->GetRateFactor() + 2.0) * 1000 * 91 / 120));
      boss->m_life = 0;
    }
    int frames = 0;
    while (enemies->GetBoss() != nullptr && frames < 400) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(enemies->GetBoss(), nullptr);
    EXPECT_EQ(tasks->GetTask(TASK_SPELL_BACKGROUND), nullptr);
    EXPECT_EQ(Work(TASK_STAGE_BACKGROUND), 1);
    EXPECT_EQ(DrawOn(TASK_STAGE_BACKGROUND), 1);
    if (c.capture) {
      EXPECT_GT(bonus, 0);
      EXPECT_EQ(play->m_score, bonus);
      // The circle was released to fly to the player (it outlives the boss by its own frames).
      EXPECT_EQ(circle->m_mode, 1);
    } else {
      EXPECT_EQ(play->m_score, 0);
      EXPECT_EQ(effects->GetEffect(circle_id), nullptr);
    }
    effects->DeleteAllEffects();
  }
}

// Expert also ends the player's invincibility at once.
TEST_F(BossSpell, ExpertEndsThePlayersInvincibility) {
  tasks->DeleteTask(TASK_PLAYER);
  tasks->AddTask(MakeBuiltInPlayer(kPlayerTelviaA), TASK_PLAYER, 1, 3);
  CSTGPlayerBase* player = FindPlayer();
  ASSERT_NE(player, nullptr);
  player->m_invincibility = 120;
  Start("script_enemy_main { @Initialize { SetLife(10); Expert; } @MainLoop { } @DrawLoop { } }");
  Frame();
  EXPECT_EQ(player->m_invincibility, 0);
}

// The boss's own spell-card background: its "BackGround" event with the boss's alpha scaled by
// the background's fade-in, and by a half while a bomb lives.
TEST_F(BossSpell, TheSpellBackgroundDrawsTheBossesEventFadingIn) {
  CSTGEnemyScriptKW* boss = Start(R"(script_enemy_main {
  @Initialize { SetLife(100); SetScore(1000); }
  @MainLoop { }
  @BackGround { SetTexture("img\System.png"); SetGraphicRect(0, 0, 32, 32); DrawGraphic(100, 100); }
})");
  auto* background = dynamic_cast<CSTGBackGround_SpellCard*>(tasks->GetTask(TASK_SPELL_BACKGROUND));
  ASSERT_NE(background, nullptr);
  static_cast<CSTGScriptKWBase*>(boss)->m_alpha = 200;
  auto alpha_drawn = [&]() -> int64_t {
    device->draws.clear();
    background->Render();
    for (const gfx::RecordingDevice::DrawRecord& d : device->draws) {
      if (d.kind == "screen" && d.screen.size() >= 4 && d.screen[0].x >= 80 && d.screen[0].x <= 120) {
        return d.screen[0].diffuse >> 24;
      }
    }
    return -1;
  };
  for (int i = 0; i < 30; ++i) background->Work();
  EXPECT_NEAR(alpha_drawn(), 100, 1);
  for (int i = 0; i < 60; ++i) background->Work();
  EXPECT_EQ(alpha_drawn(), 200);
  EXPECT_EQ(static_cast<CSTGScriptKWBase*>(boss)->m_alpha, 200);
  effects->AddEffect(new CSTGEffectBase, EFFECT_ID_PLAYER_BOMB);
  EXPECT_EQ(alpha_drawn(), 100);
  effects->DeleteEffect(EFFECT_ID_PLAYER_BOMB);
  EXPECT_TRUE(plat::RecordedDialogs().empty());
}

}  // namespace
