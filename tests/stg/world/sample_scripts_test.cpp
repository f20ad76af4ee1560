// The bundled frost boss: each of its files plays without a box, fires, can be beaten, and the
// plural script steps through its bosses with their groups and lives.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/script_entry.h"
#include "stg/play/play_start.h"
#include "stg/support/source_files.h"
#include "stg/world/world_fixture.h"

namespace {

// A bundled script, by its path in the game's script folder.
std::string ReadSource(const std::string& relative) {
  return stg_test::ReadSourceFile("assets/game/script/" + relative);
}

class SampleScripts : public world_test::EnemyScriptFixture {
 protected:
  void SetUp() override {
    EnemyScriptFixture::SetUp();
    for (const char* f : {"frost/frost_lattice.txt", "frost/frost_plural.txt",
                          "frost/steps/opening.txt", "frost/steps/blizzard.txt"}) {
      app.Write(std::string("script/") + f, ReadSource(f));
    }
    player = AddPlayer(224, 400, 18.97);
  }
  void PlayerFrame() {
    hit->AddBodyCircle(player->m_x, player->m_y, 1, CSTGTaskHit::kSidePlayer, 0);
    Frame();
  }
  world_test::FakePlayer* player = nullptr;
};

TEST_F(SampleScripts, EachBossFileFiresAndCanBeBeaten) {
  for (const char* file : {"frost\\frost_lattice.txt", "frost\\steps\\opening.txt",
                           "frost\\steps\\blizzard.txt"}) {
    SCOPED_TRACE(file);
    CSTGEnemyScriptKW* boss = Boss(app.In(std::string("script\\") + file), 224, 100);
    ASSERT_FALSE(boss->HasError());
    int32_t most = 0;
    // Twelve seconds: every attack of the lattice at least once.
    for (int i = 0; i < 720; ++i) {
      PlayerFrame();
      most = std::max(most, shots->CountEnemyShots());
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ASSERT_EQ(enemies->GetBoss(), boss);
    EXPECT_GT(most, 50);
    EXPECT_GT(player->hits + play->m_grazeCount, 0);  // the fire reaches the player
    boss->m_life = 0;
    for (int i = 0; i < 200 && enemies->GetBoss() != nullptr; ++i) PlayerFrame();
    EXPECT_EQ(enemies->GetBoss(), nullptr);
    shots->DeleteAllShots();
    shots->Work();
  }
}

TEST_F(SampleScripts, PluralScriptStepsThroughItsBosses) {
  ScriptEntry entry;
  entry.type = 1;
  entry.path = "script\\frost\\frost_plural.txt";  // relative to the application folder
  ASSERT_TRUE(ReadPluralSteps(entry, ReadSource("frost/frost_plural.txt"), play->m_bossSteps));
  const auto& steps = play->m_bossSteps.Steps();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].group, 0);
  EXPECT_EQ(steps[1].group, 0);
  EXPECT_EQ(steps[2].group, 1);
  EXPECT_EQ(steps[0].life, 600);
  EXPECT_EQ(steps[1].life, 700);
  EXPECT_EQ(steps[2].life, 900);
  play->m_bossSteps.m_currentIndex = 0;
  // The play starts the first step; each beaten boss hands over to the next.
  Boss(play->m_bossSteps.GetCurrentPath(), 224, 100);
  std::vector<double> lives;
  for (int step = 0; step < 3; ++step) {
    CSTGEnemyBase* boss = enemies->GetBoss();
    ASSERT_NE(boss, nullptr) << step;
    lives.push_back(boss->m_maxLife);
    for (int i = 0; i < 90; ++i) PlayerFrame();
    boss->m_life = 0;
    // Until the next step's boss stands (with its life) or the last one is gone.
    for (int i = 0; i < 300; ++i) {
      PlayerFrame();
      CSTGEnemyBase* now = enemies->GetBoss();
      if (now == nullptr || now->m_life > 0) break;
    }
  }
  EXPECT_EQ(lives, (std::vector<double>{600, 700, 900}));
  EXPECT_EQ(enemies->GetBoss(), nullptr);
  EXPECT_EQ(play->m_bossSteps.m_highestGroup, 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

}  // namespace
