// The collision resolver: hits and grazes on their exact boundaries, player shots against
// enemies with and without hit lists, enemy attacks against the player, spell attacks, bomb
// areas, the two questions, the random draws in their order, and a scene that repeats exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "stg/world/world_fixture.h"

namespace {

using world_test::FakePlayer;

class ResolverTest : public world_test::WorldFixture {};

// Circles: a hit strictly inside (a + b)², a graze inside (a + b)² + g² (the player's body only).
TEST_F(ResolverTest, CircleHitAndGrazeBoundaries) {
  struct Case {
    float distance;
    double graze_radius;
    int hits, grazes;
  } cases[] = {
      {3.9f, 0.0, 1, 0},
      {4.0f, 0.0, 0, 0},                     // exactly touching: no hit
      {4.0f, 1.0, 0, 1},                     // but a graze
      {std::sqrt(16.0f + 360.0f) - 0.01f, std::sqrt(360.0), 0, 1},
      {std::sqrt(16.0f + 360.0f) + 0.01f, std::sqrt(360.0), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    FakePlayer* p = AddPlayer(100, 100, c.graze_radius);
    CSTGShotBase* bullet = AddBullet(100 + c.distance, 100, kOwnerEnemy);
    hit->AddBodyCircle(100, 100, 0, CSTGTaskHit::kSidePlayer, 0);
    hit->AddAttackCircle(bullet->m_x, bullet->m_y, 4, CSTGTaskHit::kSideEnemy, 0, bullet);
    const int32_t grazes_before = play->m_grazeCount;
    hit->Work();
    EXPECT_EQ(p->hits, c.hits);
    EXPECT_EQ(play->m_grazeCount - grazes_before, c.grazes);
    EXPECT_EQ(bullet->m_grazeFlag, c.hits + c.grazes == 0 ? 1 : 0);
    EXPECT_EQ(CountEffects(EnemyEffectCall::kGraze), c.grazes);
    // Grazed once only, however many frames it stays near.
    hit->AfterFrame();
    hit->AddBodyCircle(100, 100, 0, CSTGTaskHit::kSidePlayer, 0);
    hit->AddAttackCircle(bullet->m_x, bullet->m_y, 4, CSTGTaskHit::kSideEnemy, 0, bullet);
    hit->Work();
    EXPECT_EQ(play->m_grazeCount - grazes_before, c.grazes);
    hit->AfterFrame();
    tasks.DeleteTask(TASK_PLAYER);
    shots->DeleteAllShots();
    effects_made.clear();
  }
}

// Segments touch within the body's radius plus the record's half width (half the width given),
// and only where the body lies within max(L - 18, 18) of both ends.
TEST_F(ResolverTest, SegmentBoundaries) {
  struct Case {
    float x1, x2;  // the beam from (x1, 0) to (x2, 0)
    float bx, by, br;
    bool hit;
  } cases[] = {
      {0, 100, 50, 2, 0, true},      // half width 2.5
      {0, 100, 50, 2.5f, 0, false},  // w equal to the reach: no hit
      {0, 100, 50, 4, 2, true},      // the body's radius counts
      {0, 100, 10, 0, 0, false},     // d2 = 90 > 82: outside the tested stretch
      {0, 100, 18, 0, 0, true},      // d2 = 82: just inside
      {0, 20, 10, 0, 0, true},       // a beam of 20: within 18 of both ends
      {0, 20, 1, 0, 0, false},       // d2 = 19
      {5, 5, 5, 1, 0, true},         // no length: the distance to its point counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "-" << c.x2 << " at " << c.bx << "," << c.by);
    CSTGEnemyBase* e = AddEnemy(c.bx, c.by, 100);
    hit->AddBodyCircle(c.bx, c.by, c.br, CSTGTaskHit::kSideEnemy, e->m_taskId);
    hit->AddAttackSegment(c.x1, 0, c.x2, 0, 5, CSTGTaskHit::kSidePlayer, 3.0, 0, nullptr);
    hit->Work();
    EXPECT_EQ(e->m_life, c.hit ? 97.0 : 100.0);
    // A segment hit makes no hit spark.
    EXPECT_EQ(CountEffects(EnemyEffectCall::kHit), 0);
    hit->AfterFrame();
    enemies->DeleteEnemy(e);
  }
  // An enemy beam grazes the player within r + half width + g.
  FakePlayer* p = AddPlayer(50, 4, 2.0);
  CSTGShotBase* beam = AddBullet(0, 0, kOwnerEnemy);
  hit->AddBodyCircle(50, 4, 1, CSTGTaskHit::kSidePlayer, 0);
  hit->AddAttackSegment(0, 0, 100, 0, 5, CSTGTaskHit::kSideEnemy, 1.0, 0, beam);
  hit->Work();
  EXPECT_EQ(p->hits, 0);
  EXPECT_EQ(play->m_grazeCount, 1);  // 4 < 1 + 2.5 + 2
  hit->AfterFrame();
  // Within r + half width it hits: the player is hit once, the beam takes the hit and its
  // other records are forgotten.
  hit->AddBodyCircle(50, 3, 1, CSTGTaskHit::kSidePlayer, 0);
  hit->AddAttackSegment(0, 0, 100, 0, 5, CSTGTaskHit::kSideEnemy, 1.0, 0, beam);
  hit->AddAttackSegment(0, 0, 100, 0, 5, CSTGTaskHit::kSideEnemy, 1.0, 0, beam);
  const int32_t life = beam->m_life;
  hit->Work();
  EXPECT_EQ(p->hits, 1);
  EXPECT_EQ(beam->m_life, life - 1);
  EXPECT_EQ(beam->m_hitFlag, 1);
  EXPECT_EQ(play->m_grazeCount, 1);
}

// Every bullet's touched flag is cleared before the pass: only what is touched this frame shows
// it afterwards.
TEST_F(ResolverTest, TouchedFlagsAreClearedBeforeThePass) {
  FakePlayer* p = AddPlayer(200, 300, 0);
  CSTGShotBase* touched = AddBullet(200, 300, kOwnerEnemy);
  CSTGShotBase* away = AddBullet(10, 10, kOwnerEnemy);
  CSTGShotBase* player_shot = AddBullet(20, 20, kOwnerPlayer, 0x10000);
  away->m_hitFlag = 1;
  player_shot->m_hitFlag = 1;
  hit->AddBodyCircle(200, 300, 2, CSTGTaskHit::kSidePlayer, 0);
  hit->AddAttackCircle(200, 301, 3, CSTGTaskHit::kSideEnemy, 0, touched);
  hit->Work();
  EXPECT_EQ(p->hits, 1);
  EXPECT_EQ(touched->m_hitFlag, 1);
  EXPECT_EQ(away->m_hitFlag, 0);
  EXPECT_EQ(player_shot->m_hitFlag, 0);
  hit->AfterFrame();
  hit->Work();  // a frame without records
  EXPECT_EQ(touched->m_hitFlag, 0);
}

// A plain player bullet damages the first enemy met in body order only; its other circles are
// forgotten at that hit.
TEST_F(ResolverTest, PlainPlayerBulletHitsOneEnemy) {
  CSTGEnemyBase* first = AddEnemy(100, 100, 50);
  CSTGEnemyBase* second = AddEnemy(110, 100, 50);
  CSTGShotBase* bullet = AddBullet(105, 100, kOwnerPlayer, 0x10000);
  play->m_grazeCount = 25;
  hit->AddBodyCircle(100, 100, 10, CSTGTaskHit::kSideEnemy, first->m_taskId);
  hit->AddBodyCircle(110, 100, 10, CSTGTaskHit::kSideEnemy, second->m_taskId);
  hit->AddAttackCircleWithDamage(104, 100, 3, 4.0, 0, bullet);
  hit->AddAttackCircleWithDamage(106, 100, 3, 4.0, 0, bullet);
  play->m_score = CSTGPlayState::kScoreCap;  // a hit pays past the cap
  const int64_t score = play->m_score;
  hit->Work();
  EXPECT_EQ(first->m_life, 46.0);
  EXPECT_EQ(second->m_life, 50.0);
  EXPECT_EQ(first->m_hitsThisFrame, 1);
  EXPECT_EQ(bullet->m_life, kShotLifeBullet - 1);
  EXPECT_EQ(bullet->m_hitFlag, 1);
  EXPECT_EQ(play->m_score - score, 2);  // 25 / 10, no rate
  EXPECT_FLOAT_EQ(play->m_rate, 1.0005f);
  EXPECT_EQ(DrawsSinceStart(), 1);  // the hit angle
  EXPECT_EQ(CountEffects(EnemyEffectCall::kHit), 1);
}

// A piercing attack (hit list) over two bodies of one enemy damages it once, but every pair
// takes a hit from the shot, draws an angle, scores and sparks.
TEST_F(ResolverTest, PiercingAttackDamagesEachEnemyOnce) {
  CSTGEnemyBase* e = AddEnemy(100, 100, 50);
  CSTGShotBase* bullet = AddBullet(100, 100, kOwnerPlayer, 0x10000);
  play->m_grazeCount = 30;
  hit->AddBodyCircle(95, 100, 10, CSTGTaskHit::kSideEnemy, e->m_taskId);
  hit->AddBodyCircle(105, 100, 10, CSTGTaskHit::kSideEnemy, e->m_taskId);
  hit->AddAttackCircleWithDamage(100, 100, 3, 5.0, 1, bullet);
  hit->Work();
  EXPECT_EQ(e->m_life, 45.0);
  EXPECT_EQ(e->m_hitsThisFrame, 1);
  EXPECT_EQ(bullet->m_life, kShotLifeBullet - 2);
  EXPECT_EQ(play->m_score, 6);
  EXPECT_EQ(DrawsSinceStart(), 2);
  EXPECT_EQ(CountEffects(EnemyEffectCall::kHit), 2);
}

// A plain bullet over a body whose enemy is gone is spent without damage.
TEST_F(ResolverTest, BulletOverAGoneEnemyIsSpent) {
  CSTGEnemyBase* e = AddEnemy(100, 100, 50);
  CSTGShotBase* bullet = AddBullet(100, 100, kOwnerPlayer, 0x10000);
  hit->AddBodyCircle(100, 100, 10, CSTGTaskHit::kSideEnemy, 77);  // no enemy 77
  hit->AddBodyCircle(100, 100, 10, CSTGTaskHit::kSideEnemy, e->m_taskId);
  hit->AddAttackCircleWithDamage(100, 100, 3, 5.0, 0, bullet);
  hit->Work();
  EXPECT_EQ(e->m_life, 50.0);
  EXPECT_EQ(bullet->m_life, kShotLifeBullet);
  EXPECT_EQ(DrawsSinceStart(), 0);
}

// Enemy attacks against the player: a touch circle hits unless the player is invincible; a
// bullet is spent either way.
TEST_F(ResolverTest, EnemyAttacksOnThePlayer) {
  FakePlayer* p = AddPlayer(200, 300, 0);
  CSTGShotBase* bullet = AddBullet(200, 300, kOwnerEnemy);
  struct Case {
    int32_t invincibility;
    bool with_shot;
    int hits;
  } cases[] = {{0, false, 1}, {5, false, 0}, {0, true, 1}, {5, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.invincibility << " " << c.with_shot);
    p->hits = 0;
    p->invincibility = c.invincibility;
    bullet->m_life = kShotLifeBullet;
    hit->AddBodyCircle(200, 300, 2, CSTGTaskHit::kSidePlayer, 0);
    hit->AddAttackCircle(200, 301, 3, CSTGTaskHit::kSideEnemy, 0, c.with_shot ? bullet : nullptr);
    hit->AddAttackCircle(200, 301, 3, CSTGTaskHit::kSideEnemy, 0, c.with_shot ? bullet : nullptr);
    hit->Work();
    // The second circle of the same bullet was forgotten at the first hit.
    EXPECT_EQ(p->hits, c.with_shot ? c.hits : 2 * c.hits);
    EXPECT_EQ(bullet->m_life, c.with_shot ? kShotLifeBullet - 1 : kShotLifeBullet);
    hit->AfterFrame();
  }
}

// A spell-side attack takes 1.0 straight off an enemy's life: no rate, no invincibility.
TEST_F(ResolverTest, SpellAttackIgnoresRatesAndInvincibility) {
  CSTGEnemyBase* e = AddEnemy(0, 0, 0.5);
  e->m_invincibility = 10;
  e->m_shotDamageRate = 0.0;
  hit->AddBodyCircle(0, 0, 5, CSTGTaskHit::kSideEnemy, e->m_taskId);
  hit->AddAttackCircle(0, 0, 5, CSTGTaskHit::kSideSpell, 0, nullptr);
  hit->Work();
  EXPECT_EQ(e->m_life, -0.5);
  EXPECT_EQ(e->m_hitsThisFrame, 0);
  EXPECT_EQ(DrawsSinceStart(), 0);
}

// Erasing bomb areas reach enemy bullets 8 px beyond a circle and 32 px beyond a beam's half
// width; player bullets and areas that do not erase are left alone.
TEST_F(ResolverTest, BombAreasEraseEnemyBullets) {
  struct Case {
    bool beam;
    float bx, by;
    int32_t erasing;
    bool erased;
  } cases[] = {
      {false, 100 + 57.9f, 100, 1, true},  // r 50 + 8
      {false, 100 + 58.0f, 100, 1, false},
      {false, 100, 100, 0, false},
      {true, 50, 41.9f, 1, true},  // half width 10 + 32
      {true, 50, 42.0f, 1, false},
      {true, 120, 0, 1, false},  // beyond the end: d2 > L
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.beam << " " << c.bx << "," << c.by);
    CSTGShotBase* enemy_bullet = AddBullet(c.bx, c.by, kOwnerEnemy);
    CSTGShotBase* player_bullet = AddBullet(c.bx, c.by, kOwnerPlayer, 0x10000);
    if (c.beam) {
      hit->AddBombSegment(0, 0, 100, 0, 10, 0, 1.0, c.erasing, 0x10002);
    } else {
      hit->AddBombCircle(100, 100, 50, 0, 1.0, c.erasing, 0x10002);
    }
    hit->Work();
    EXPECT_EQ(enemy_bullet->m_life, c.erased ? 0 : kShotLifeBullet);
    EXPECT_EQ(enemy_bullet->m_fading, c.erased ? 1 : 0);
    EXPECT_EQ(player_bullet->m_life, kShotLifeBullet);
    hit->AfterFrame();
    shots->DeleteAllShots();
  }
}

// Bomb areas against enemy bodies: damage once a frame per area and enemy, but a random hit
// point, 10 points and a hit on the owner for every touch.
TEST_F(ResolverTest, BombAreasAgainstEnemyBodies) {
  CSTGEnemyBase* e = AddEnemy(100, 100, 100);
  e->m_bombDamageRate = 0.5;
  struct Owner : CSTGEffectBase {};
  auto* owner = new Owner;
  const int32_t owner_id = effects->AddEffect(owner, 0);
  CSTGShotBase* owning_bullet = AddBullet(0, 0, kOwnerSpell, 0);
  hit->AddBodyCircle(95, 100, 8, CSTGTaskHit::kSideEnemy, e->m_taskId);
  hit->AddBodyCircle(105, 100, 8, CSTGTaskHit::kSideEnemy, e->m_taskId);
  hit->AddBodyCircle(105, 100, 0, CSTGTaskHit::kSideEnemy, e->m_taskId);  // r 0: no draws
  hit->AddBombCircle(100, 100, 20, 0, 6.0, 0, owner_id);
  hit->AddBombSegment(0, 100, 200, 100, 4, 0, 2.0, 0, owning_bullet->GetObjectId());
  hit->Work();
  EXPECT_EQ(e->m_life, 100 - 3.0 - 1.0);
  EXPECT_EQ(e->m_hitsThisFrame, 0);
  EXPECT_EQ(owner->m_hitFlag, 1);
  EXPECT_EQ(owning_bullet->m_life, kShotLifeBullet - 3);
  EXPECT_EQ(play->m_score, 60);   // six touches of 10 at rate 1
  EXPECT_EQ(DrawsSinceStart(), 8);  // x and y for each touch of a body with a radius
}

TEST_F(ResolverTest, AngleToEnemyAndNearPlayer) {
  EXPECT_EQ(hit->GetAngleToEnemy(0, 0), CSTGTaskHit::kNoEnemyAngle);
  CSTGEnemyBase* outside = AddEnemy(32 - 50.5f, 100, 10);
  CSTGEnemyBase* edge = AddEnemy(32 - 50, 100, 10);
  hit->AddBodyCircle(0, 0, 5, CSTGTaskHit::kSideEnemy, outside->m_taskId);
  hit->AddBodyCircle(0, 0, 5, CSTGTaskHit::kSideEnemy, 200);  // no such enemy
  hit->AddBodyCircle(10, 20, 5, CSTGTaskHit::kSideEnemy, edge->m_taskId);
  // Towards the record's centre (not the enemy), in degrees by 57.295776, not normalised.
  EXPECT_DOUBLE_EQ(hit->GetAngleToEnemy(20, 30), std::atan2(-10.0, -10.0) * 57.295776);

  EXPECT_FALSE(hit->IsNearPlayer(0, 0, 0));  // no player body
  AddPlayer(200, 300, 10.0);
  hit->AddBodyCircle(200, 300, 2, CSTGTaskHit::kSidePlayer, 0);
  // r + 2 + 10 + 36 = r + 48.
  EXPECT_TRUE(hit->IsNearPlayer(200 + 51, 300, 3));
  EXPECT_FALSE(hit->IsNearPlayer(200 + 52, 300, 3));
  EXPECT_FALSE(hit->IsNearPlayer(200, 300, -1000));
}

// The real resolver, counting the attack circles it takes.
class CountingResolver : public CSTGTaskHit {
 public:
  void AddAttackCircle(float x, float y, float r, int32_t side, int32_t flag,
                       CSTGShotBase* shot) override {
    ++circles;
    CSTGTaskHit::AddAttackCircle(x, y, r, side, flag, shot);
  }
  int circles = 0;
};

// A shot whose Work is the test's step, to act in the middle of a walk of the shots.
class StepShot : public CSTGShotBase {
 public:
  explicit StepShot(std::function<void()> step) : m_step(std::move(step)) {}
  void Work() override { m_step(); }

 private:
  std::function<void()> m_step;
};

// Enemy bullets register only near the player; the player's graze radius that decides it is
// the one of the walk the bullet works in, and a player gone in the middle of a walk is gone
// for the bullets after it.
TEST_F(ResolverTest, NearTestFollowsThePlayerFromWalkToWalkAndWithinOne) {
  hit.reset();
  auto counting = std::make_unique<CountingResolver>();
  CountingResolver* h = counting.get();
  hit = std::move(counting);
  FakePlayer* player = AddPlayer(200, 300, 10.0);
  auto bullet = [&](float x) {
    auto* s = new CSTGShot301(x, 300, 0, 0, kShotBuiltInFirst, 0, kShotLifeBullet);
    shots->RegisterShot(s, kOwnerEnemy, 1);
    return s;
  };
  CSTGShotBase* first = bullet(0);
  const SourceRect& rect = first->m_graphicRect;
  const int32_t w = std::abs(rect.right - rect.left), ht = std::abs(rect.bottom - rect.top);
  const int32_t r = std::max(3, std::min(w, ht) / 3 - 3);
  const int row = std::max(w, ht) / std::min(w, ht);
  // Near while the distance is at most r + 2 (the body) + the graze radius + 36.
  first->m_x = static_cast<float>(200 + r + 2 + 10 + 36);
  auto frame = [&] {
    hit->AddBodyCircle(200, 300, 2, CSTGTaskHit::kSidePlayer, 0);
    h->circles = 0;
    shots->Work();
    hit->AfterFrame();
    return h->circles;
  };
  EXPECT_EQ(frame(), row);
  player->grazeRadius = 9.0;
  EXPECT_EQ(frame(), 0);
  player->grazeRadius = 10.0;
  EXPECT_EQ(frame(), row);

  shots->RegisterShot(new StepShot([&] { tasks.DeleteTask(TASK_PLAYER); }), kOwnerEnemy, 1);
  bullet(first->m_x);
  EXPECT_EQ(frame(), row);  // the second bullet finds no player: no graze radius
}

// The records of a frame go with the after-frame pass; forgetting a shot disables exactly its
// records, also among many.
TEST_F(ResolverTest, RecordsAndForgetting) {
  CSTGEnemyBase* e = AddEnemy(0, 0, 1000);
  std::vector<CSTGShotBase*> bullets;
  for (int i = 0; i < 600; ++i) bullets.push_back(AddBullet(0, 0, kOwnerPlayer, 0x10000));
  hit->AddBodyCircle(0, 0, 5, CSTGTaskHit::kSideEnemy, e->m_taskId);
  for (CSTGShotBase* b : bullets) {
    hit->AddAttackCircleWithDamage(0, 0, 1, 1.0, 0, b);
    hit->AddAttackCircleWithDamage(0, 0, 1, 1.0, 0, b);
  }
  for (size_t i = 0; i < bullets.size(); i += 2) hit->ForgetShot(bullets[i]);
  hit->Work();
  EXPECT_EQ(e->m_life, 700.0);  // one hit per remembered bullet
  const uint64_t generation = hit->GetRecordGeneration();
  hit->AfterFrame();
  EXPECT_NE(hit->GetRecordGeneration(), generation);
  hit->AfterFrame();  // several a frame: nothing left to forget
  hit->Work();
  EXPECT_EQ(e->m_life, 700.0);
}

// A whole scene twice from the same seed: the same state, the same draws.
TEST_F(ResolverTest, SceneRepeatsExactly) {
  auto run = [this]() {
    random->Initialize(99);
    enemies->DeleteAllEnemies();
    shots->DeleteAllShots();
    play->m_score = 0;
    play->m_grazeCount = 0;
    play->m_rate = 1.0f;
    tasks.DeleteTask(TASK_PLAYER);
    FakePlayer* p = AddPlayer(200, 400, std::sqrt(360.0));
    std::vector<CSTGEnemyBase*> es;
    for (int i = 0; i < 5; ++i) es.push_back(AddEnemy(100.0f + 40 * i, 100, 200));
    std::string digest;
    for (int frame = 0; frame < 30; ++frame) {
      hit->AddBodyCircle(p->m_x, p->m_y, 1, CSTGTaskHit::kSidePlayer, 0);
      for (CSTGEnemyBase* e : es) {
        hit->AddBodyCircle(e->m_x, e->m_y, 16, CSTGTaskHit::kSideEnemy, e->m_taskId);
      }
      for (int i = 0; i < 8; ++i) {
        const float x = 100.0f + static_cast<float>(random->GetReal(0, 160));
        CSTGShotBase* s = AddBullet(x, 110, kOwnerPlayer, 0x10000);
        hit->AddAttackCircleWithDamage(x, 110, 4, 1.5, i % 2, s);
        CSTGShotBase* b = AddBullet(200 + static_cast<float>(random->GetReal(-25, 25)), 400,
                                    kOwnerEnemy);
        hit->AddAttackCircle(b->m_x, b->m_y, 3, CSTGTaskHit::kSideEnemy, 0, b);
      }
      hit->AddBombCircle(150, 100, 30, 0, 0.5, 1, 0x10002);
      hit->Work();
      hit->AfterFrame();
      shots->Work();
      for (CSTGEnemyBase* e : es) digest += std::to_string(e->m_life) + ",";
      digest += std::to_string(play->m_score) + "/" + std::to_string(play->m_grazeCount) + "/" +
                std::to_string(p->hits) + "/" + std::to_string(random->GenRand()) + ";";
    }
    return digest;
  };
  const std::string first = run();
  EXPECT_EQ(run(), first);
  EXPECT_NE(first.find("/"), std::string::npos);
}

}  // namespace
