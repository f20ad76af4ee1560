// The first character's bombs in a headless play: the bomb key (with the slow key or without)
// starts the shot type's bomb and the cut-in, the bomb lives to its exact last frame with the
// cut-in ending beside it, and its areas wear down the enemy of the play through the engine's
// own collision resolver.
#include <gtest/gtest.h>

#include "stg/player/player_characters.h"
#include "stg/player/player_fixture.h"
#include "stg/player/shot_bullets.h"
#include "stg/world/bomb_1a.h"
#include "stg/world/bomb_1b2.h"
#include "stg/world/bomb_base.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_enemy.h"

namespace {

using player_test::kBomb;
using player_test::kSlow;

// The game world's own seam, with its sounds noted.
class QuietWorld : public CSTGPlayerWorld {
 public:
  void PlaySystemSE(int id) override { sounds.push_back(id); }
  std::vector<int> sounds;
};

class BombPlay : public player_test::PlayerPlay {
 protected:
  void SetUp() override {
    PlayerPlay::SetUp();
    SetPlayerWorld(&real);
    engine_resolver = true;
    // The single script's enemy stands 100 pixels above the player's start and offers its body.
    app.Write("script/s.txt",
              "#Quillvane[Single]\n#ScriptVersion[2]\nscript_enemy_main {\n"
              "  @Initialize { SetLife(100000); SetX(224); SetY(300); }\n"
              "  @MainLoop { SetCollisionA(GetX, GetY, 16); }\n"
              "  @DrawLoop { }\n}\n");
    // The play's script version is known from the stage's first frame on.
    app.Write("stage/stage0.txt",
              "script_stage_main { let started = false;\n"
              "  @MainLoop { if (!started) { CreateEnemyBossFromSingleScriptFile; started = true; } } }");
  }
  const CSTGEnemyBase* Enemy() const {
    return g_pSTGTaskEnemy != nullptr ? g_pSTGTaskEnemy->GetBoss() : nullptr;
  }

  QuietWorld real;
};

TEST_F(BombPlay, TheBombKeyStartsTheShotTypesBombWhichRunsToItsLastFrame) {
  struct Case {
    const char* name;
    int32_t kind;
    bool slow;
    int frames;  // frames the bomb lives, its first included
    int32_t invincible;
  } cases[] = {
      {"1A1", kPlayerSoranA, true, 361, 360},
      {"1A2", kPlayerSoranA, false, 181, 180},
      {"1B1", kPlayerSoranB, true, 241, 240},
      {"1B2", kPlayerSoranB, false, 241, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    real.sounds.clear();
    CSTGPlayerBase* p = Start(c.kind);
    ASSERT_NE(p, nullptr);
    Hold(kSlow, c.slow);
    Frames(10);
    ASSERT_NE(Enemy(), nullptr);
    const double life = Enemy()->m_life;
    const float bombs = p->m_bombs;
    Frame({kBomb});
    CSTGEffectBase* bomb = g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB);
    ASSERT_NE(bomb, nullptr);
    const bool right_class = c.kind == kPlayerSoranA
                                 ? (c.slow ? dynamic_cast<CSTGBomb1A1*>(bomb) != nullptr
                                           : dynamic_cast<CSTGBomb1A2*>(bomb) != nullptr)
                                 : (c.slow ? dynamic_cast<CSTGBomb1B1*>(bomb) != nullptr
                                           : dynamic_cast<CSTGBomb1B2*>(bomb) != nullptr);
    EXPECT_TRUE(right_class);
    EXPECT_NE(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN), nullptr);
    EXPECT_EQ(p->m_bombs, bombs - 1.0f);
    EXPECT_GE(p->m_invincibility, c.invincible - 1);
    int frames = 1;
    while (g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB) != nullptr && frames < 1000) {
      // The cut-in ends with the bomb, not before.
      EXPECT_NE(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN), nullptr) << frames;
      Frame();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames + 1);
    EXPECT_EQ(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_CUTIN), nullptr);
    ASSERT_NE(Enemy(), nullptr);
    EXPECT_LT(Enemy()->m_life, life);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    g_pSystem->EndScene(1);
  }
}

// Hit, the player has a few frames in which a bomb still saves it: the bomb starts, its
// invincibility covers the player, and no life is lost.
TEST_F(BombPlay, ABombInTheWindowAfterAHitSavesThePlayer) {
  CSTGPlayerBase* p = Start(kPlayerSoranA);
  ASSERT_NE(p, nullptr);
  Frames(10);
  const int32_t lives = p->m_lives;
  g_pSTGTaskShot->RegisterShot(new CSTGShot301(p->m_x, p->m_y, 0, 90, -65535, 0, 5), kOwnerEnemy, 1);
  int frames = 0;
  while (p->GetState() != PLAYER_BORDER && frames < 10) {
    Frame();
    ++frames;
  }
  ASSERT_EQ(p->GetState(), PLAYER_BORDER);
  Frame({kBomb});
  ASSERT_NE(g_pSTGTaskEffect->FindEffect(EFFECT_ID_PLAYER_BOMB), nullptr);
  Frames(300);
  EXPECT_EQ(FindPlayer(), p);
  EXPECT_EQ(p->m_lives, lives);
  EXPECT_EQ(p->GetState(), PLAYER_NORMAL);
  EXPECT_EQ(play->m_missCount, 0);
}

}  // namespace
