// The built-in bombs against the real collision resolver: an enemy standing where a bomb is used
// takes damage from the frame the bomb's areas first reach it and never after its parts have
// gone, the areas erase enemy bullets, and a homing sphere that touches the enemy bursts there.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stg/world/bomb_1a.h"
#include "stg/world/bomb_base.h"
#include "stg/world/world_fixture.h"

namespace {

class BombAreas : public world_test::WorldFixture {
 protected:
  // One frame in the play's order: the enemy's body, the effects, the collision pass. The
  // enemy's loss of life that frame.
  double Frame(CSTGEnemyBase* enemy) {
    const double before = enemy->m_life;
    hit->AddBodyCircle(enemy->m_x, enemy->m_y, 16, CSTGTaskHit::kSideEnemy, enemy->m_taskId);
    for (int layer = 0; layer < CSTGTaskEffect::kWorkLayers; ++layer) effects->WorkLayer(layer);
    hit->Work();
    hit->AfterFrame();
    return before - enemy->m_life;
  }
};

TEST_F(BombAreas, EachBombDamagesAnEnemyForItsFramesAndErasesBullets) {
  struct Case {
    const char* name;
    int32_t kind;
    bool slow;
    int first;      // the first frame its areas reach the enemy
    int last;       // the last (-1: it depends on where the random parts fall)
    double damage;  // the whole damage taken (-1: not pinned)
  } cases[] = {
      {"1A1", 0, true, 60, -1, -1},
      {"1A2", 0, false, 50, -1, -1},
      // Three discs of 3.5 every frame from 49 to 240.
      {"1B1", 1, true, 49, 240, 3 * 3.5 * 192},
      // The squares reach 255 pixels away from their frame 17.
      {"1B2", 1, false, 48 + 17, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSTGEnemyBase* enemy = AddEnemy(200, 240, 1e6);
    float x = 200, y = 240;
    ASSERT_TRUE(StartBuiltInBomb(c.kind, c.slow, &x, &y));
    CSTGShotBase* bullet = nullptr;
    int first = -1, last = -1;
    double total = 0;
    for (int frame = 0; frame < 800 && (effects->EffectCount() > 0 || frame <= last + 10); ++frame) {
      if (frame == c.first - 1) bullet = AddBullet(210, 250, kOwnerEnemy);
      const double damage = Frame(enemy);
      if (frame == c.first - 1) EXPECT_EQ(bullet->m_life, kShotLifeBullet);
      if (frame == c.first) EXPECT_EQ(bullet->m_life, 0);  // erased
      if (damage > 0) {
        if (first < 0) first = frame;
        last = frame;
        total += damage;
      }
    }
    EXPECT_EQ(effects->EffectCount(), 0u);
    EXPECT_EQ(first, c.first);
    if (c.last >= 0) EXPECT_EQ(last, c.last);
    if (c.damage >= 0) EXPECT_EQ(total, c.damage);
    EXPECT_GT(total, 0);
    enemies->DeleteAllEnemies();
    shots->DeleteAllShots();
  }
}

// A homing sphere that touches an enemy becomes an explosion at once, long before its time.
TEST_F(BombAreas, AHomingSphereBurstsOnTheEnemyItTouches) {
  CSTGEnemyBase* enemy = AddEnemy(200, 100, 1e6);
  auto* s = new CSTGBomb1A1_Sphere1(200, 300, 0, 179);
  const int32_t id = effects->AddEffect(s, 0);
  int frame = 0;
  while (effects->GetEffect(id) != nullptr && frame < 179) {
    Frame(enemy);
    ++frame;
  }
  // It turned towards the enemy 200 pixels above and reached it within its time.
  EXPECT_LT(frame, 100);
  std::vector<CSTGBomb1A_Explosion*> bursts;
  for (int32_t i = CSTGTaskEffect::kFirstId; i < CSTGTaskEffect::kFirstId + 10; ++i) {
    if (auto* e = dynamic_cast<CSTGBomb1A_Explosion*>(effects->GetEffect(i))) bursts.push_back(e);
  }
  ASSERT_EQ(bursts.size(), 1u);
  // Where its circle of 25 met the body of 16.
  EXPECT_LT(std::hypot(bursts[0]->m_x - 200.0f, bursts[0]->m_y - 100.0f), 41.0f);
  // The explosion's 128 with damage 4 each frame.
  EXPECT_EQ(Frame(enemy), 4.0);
}

}  // namespace
