// The player's cut-in and the bomb it comes with: the running bomb's cut-in flag is 1 while the
// cut-in holds the play, 0 from its 48th frame or from its early end, and the bomb's end takes
// the cut-in.
#include <gtest/gtest.h>

#include "boss_fixture.h"
#include "stg/world/bomb_base.h"
#include "stg/world/cutin_effects.h"

namespace {

// A bomb of a fixed number of frames under the reserved id.
class TestBomb : public CSTGBombBase {
 public:
  explicit TestBomb(int32_t frames) : frames_(frames) {}
  void Work() override {
    if (++m_frameCounter == frames_ && g_pSTGTaskEffect != nullptr) {
      g_pSTGTaskEffect->DeleteEffect(EFFECT_ID_PLAYER_BOMB);
    }
  }

 private:
  int32_t frames_;
};

class PlayerCutInBomb : public boss_test::BossFixture {
 protected:
  TestBomb* AddBombAndCutIn(int32_t frames) {
    auto* bomb = new TestBomb(frames);
    effects->AddEffect(new CSTGPlayerCutIn01("Spell", "img\\None.png"), EFFECT_ID_PLAYER_CUTIN);
    effects->AddEffect(bomb, EFFECT_ID_PLAYER_BOMB);
    return bomb;
  }
};

TEST_F(PlayerCutInBomb, TheBombsFlagIsSetWhileTheCutInHoldsThePlay) {
  AddSlot(TASK_PLAYER);
  TestBomb* bomb = AddBombAndCutIn(300);
  EXPECT_EQ(bomb->m_cutInRunning, 0);  // until the cut-in's first frame
  for (int c = 0; c < 48; ++c) {
    Step();
    ASSERT_EQ(bomb->m_cutInRunning, 1) << c;
    ASSERT_TRUE(PlayerCutInHolding());
  }
  Step();  // the cut-in's 48th frame
  EXPECT_EQ(bomb->m_cutInRunning, 0);
  EXPECT_EQ(Work(TASK_PLAYER), 1);
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(bomb->m_cutInRunning, 0);
}

TEST_F(PlayerCutInBomb, ACutInGoingEarlyClearsTheFlagAndTheBombsEndTakesTheCutIn) {
  AddSlot(TASK_PLAYER);
  TestBomb* bomb = AddBombAndCutIn(300);
  for (int i = 0; i < 20; ++i) Step();
  ASSERT_EQ(bomb->m_cutInRunning, 1);
  effects->DeleteEffect(EFFECT_ID_PLAYER_CUTIN);
  EXPECT_EQ(bomb->m_cutInRunning, 0);
  EXPECT_EQ(Work(TASK_PLAYER), 1);

  // A bomb ending while its cut-in holds the play: both go, and the play works again.
  effects->DeleteEffect(EFFECT_ID_PLAYER_BOMB);
  AddBombAndCutIn(20);
  for (int i = 0; i < 19; ++i) Step();
  ASSERT_EQ(Work(TASK_PLAYER), 0);
  Step();
  EXPECT_EQ(effects->FindEffect(EFFECT_ID_PLAYER_BOMB), nullptr);
  EXPECT_EQ(effects->FindEffect(EFFECT_ID_PLAYER_CUTIN), nullptr);
  EXPECT_EQ(Work(TASK_PLAYER), 1);
}

}  // namespace
