/*
 * Checks the rules that shots share for fading, timed removal, the playfield border, item drops
 * and hit circles, by running shot objects through a task one frame at a time. A test hands a shot
 * to `shots` through Fire or RegisterShot, sets its fields, runs Frame, and then reads the shot
 * itself or what the fakes recorded in `hit` and `items`. Where a shot may have been removed, it
 * is looked up by id instead of through its old pointer. Loops that count results clear the
 * records or build a new task for each case, so that cases do not add up.
 */
#include "stg/player/shot_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "stg/player/shot_bullets.h"
#include "stg/player/shot_fixture.h"
#include "stg/player/shot_lasers.h"

namespace shot_test {
namespace {

using stg_fakes::HitCall;

class ShotBaseTest : public ShotTest {
 protected:
  // Frames until the shot is gone (at most `limit`), the draw alpha seen after each.
  int FramesUntilGone(int32_t id, std::vector<int32_t>* alphas, int limit = 200) {
    // The lookup comes before the alpha is read, so the frame that removes the shot adds no entry:
    // a result of n leaves n - 1 alphas. A result of -1 means the shot outlived the limit.
    for (int n = 1; n <= limit; ++n) {
      Frame();
      CSTGShotBase* s = shots->GetShot(id);
      if (s == nullptr) return n;
      alphas->push_back(s->m_drawAlpha);
    }
    return -1;
  }
};

TEST_F(ShotBaseTest, FadesLastTheirFramesAndEndOnTheCheckThatCountsThem) {
  struct Case {
    const char* name;
    CSTGShotBase* shot;
    int32_t owner_kind;
    int frames;             // the frame in which it is gone
    int32_t first, last;    // draw alpha after the first and the last drawn frame
  };
  auto laser = new CSTGObjLaser;
  laser->m_life = 0;
  auto bullet = new CSTGObjShot;
  bullet->m_life = 0;
  auto player_bullet = new CSTGObjShot;
  player_bullet->m_life = 0;
  // Alpha falls from 255 in equal steps: by 4 for the bullet, 255 - 4 * 59 = 19 after frame 59,
  // and by 25 for the laser, 255 - 25 * 10 = 5 after frame 10. The player's bullet has no fade and
  // goes at its first check.
  const Case cases[] = {
      {"bullet", bullet, kOwnerEnemy, 60, 251, 19},
      {"laser object", laser, kOwnerEnemy, 11, 230, 5},
      {"player bullet", player_bullet, kOwnerPlayer, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t id = shots->RegisterShot(c.shot, c.owner_kind, 1);
    std::vector<int32_t> alphas;
    EXPECT_EQ(FramesUntilGone(id, &alphas), c.frames);
    // A shot gone in frame 1 leaves `alphas` empty, and front() or back() of an empty vector is
    // undefined.
    if (c.frames > 1) {
      EXPECT_EQ(alphas.front(), c.first);
      EXPECT_EQ(alphas.back(), c.last);
    }
  }
}

TEST_F(ShotBaseTest, KillTimeCountsOnlyAfterTheDelayAndOnlyWithAutoDelete) {
  auto* delayed = Fire(new CSTGShot301(200, 200, 0, 0, -65535, 2, 5));
  delayed->m_killTime = 0;
  Frame();
  EXPECT_EQ(shots->GetShot(delayed->GetObjectId()), delayed);  // delay 2: not yet
  Frame();
  EXPECT_EQ(shots->CountShots(), 0u);  // delay 1 with kill time 0: gone before it shows

  auto* kept = Fire(new CSTGShot401(200, 200, 0, 5));
  kept->m_killTime = 1;
  kept->m_autoDelete = 0;
  Frames(5);
  EXPECT_EQ(shots->GetShot(kept->GetObjectId()), kept);
  // The counter runs down even with auto delete off, 1 - 5 = -4; the flag holds back the removal,
  // not the count.
  EXPECT_EQ(kept->m_killTime, -4);

  auto* timed = Fire(new CSTGShot301(200, 200, 0, 0, -65535, 0, 5));
  // Zero is tested before the decrement: three frames take 3 down to 0, and the fourth finds 0 and
  // removes the shot.
  timed->m_killTime = 3;
  Frames(3);
  EXPECT_EQ(shots->GetShot(timed->GetObjectId()), timed);
  Frame();
  EXPECT_EQ(shots->CountShots(), 1u);  // only `kept` is left
}

TEST_F(ShotBaseTest, TheBorderIsStrictAndABrokenPositionIsOutside) {
  struct Case {
    float x, y;
    bool stays;
  };
  // Exactly on the border still counts as inside. Comparisons with NaN are false, so a check that
  // asks whether x is beyond a limit would keep the NaN shot; it has to fail a test for being
  // inside.
  const Case cases[] = {{480.0f, 100.0f, true},
                        {480.01f, 100.0f, false},
                        {-32.0f, 528.0f, true},
                        {100.0f, -48.5f, false},
                        {std::numeric_limits<float>::quiet_NaN(), 100.0f, false},
                        {std::numeric_limits<float>::infinity(), 100.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    shots = std::make_unique<CSTGTaskShot>();
    Fire(new CSTGShot301(c.x, c.y, 0, 0, -65535, 0, 5));
    Frame();
    EXPECT_EQ(shots->CountShots(), c.stays ? 1u : 0u);
  }
}

// The direction a bullet keeps is that of its angle's bits: at -0 degrees its sine is -0, so a
// bullet at y = -0 stays at -0 (with the sine of 0 it would come to +0).
TEST_F(ShotBaseTest, ABulletMovesByTheSineOfItsAnglesVeryBits) {
  auto* s = Fire(new CSTGShot301(100.0f, -0.0f, 1.0f, -0.0f, -65535, 0, 5));
  Frame();
  EXPECT_EQ(s->m_x, 101.0f);
  // This comparison holds for both zeros, so the sign bit has to be checked separately.
  EXPECT_EQ(s->m_y, 0.0f);
  EXPECT_TRUE(std::signbit(s->m_y));
  // 0.0f compares equal to -0.0f, so a stored sine refreshed on a plain value comparison would
  // stay at -0 and fail the last check.
  s->m_angle = 0.0f;
  Frame();
  EXPECT_EQ(s->m_x, 102.0f);
  EXPECT_FALSE(std::signbit(s->m_y));
}

TEST_F(ShotBaseTest, ItemsCarryTheGrazeBonusOrTheFixedHundred) {
  struct Case {
    int32_t graze;
    bool fixed;
    int32_t value;
  };
  // The bonus is 300 plus 10 for each full 40 grazes: 39 / 40 = 0 gives 300, and 80 / 40 = 2 gives
  // 320. The fixed value ignores the graze count.
  const Case cases[] = {{0, false, 300}, {39, false, 300}, {40, false, 310},
                        {80, false, 320}, {80, true, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graze);
    items.clear();
    play.m_grazeCount = c.graze;
    auto* s = Fire(new CSTGObjShot);
    // Item coordinates are cut toward zero: -3.7 becomes -3, where rounding down would give -4.
    s->m_x = 10.9f;
    s->m_y = -3.7f;
    s->Damage(5, c.fixed);
    s->Damage(5, c.fixed);  // nothing is left to damage: no second item
    EXPECT_EQ(items, (std::vector<Item>{{10, -3, c.value}}));
    EXPECT_EQ(s->m_fadeCounter, 60);
    EXPECT_EQ(s->m_drawAlpha, 0);
  }
  // Without the to-item flag the shot still vanishes at its next check.
  items.clear();
  auto* s = Fire(new CSTGObjShot);
  s->m_x = 100;
  s->m_y = 100;
  s->m_toItem = 0;
  s->ToItem();
  EXPECT_TRUE(items.empty());
  int32_t id = s->GetObjectId();
  Frame();
  EXPECT_EQ(shots->GetShot(id), nullptr);
}

struct Circle {
  float x, y, r;
};

TEST_F(ShotBaseTest, HitCirclesLieAlongTheFlightWithSquaredOffsets) {
  struct Case {
    const char* name;
    SourceRect rect;
    float angle;
    int32_t owner_kind;
    bool damage;  // RegisterDamageCircles instead
    std::vector<Circle> circles;
  };
  // With radius r and n circles, circle i lies (i * i - 2) * r along the flight for n = 4: r = 5
  // gives -10, -5, 10 and 35. Reversed edges count by their absolute size, and a rectangle without
  // width yields no circles.
  const Case cases[] = {
      {"16x16 enemy", {0, 0, 16, 16}, 0, kOwnerEnemy, false, {{100, 200, 3}}},
      {"16x16 player", {0, 0, 16, 16}, 0, kOwnerPlayer, false, {{100, 200, 8}}},
      {"10x40 enemy", {0, 0, 10, 40}, 0, kOwnerEnemy, false,
       {{94, 200, 3}, {97, 200, 3}, {106, 200, 3}, {121, 200, 3}}},
      {"10x40 player damage", {0, 0, 10, 40}, 0, kOwnerPlayer, true,
       {{90, 200, 5}, {95, 200, 5}, {110, 200, 5}, {135, 200, 5}}},
      {"40x10 spell, flying down", {40, 10, 0, 0}, 90, kOwnerSpell, false,
       {{100, 180, 10}, {100, 190, 10}, {100, 220, 10}, {100, 270, 10}}},
      {"no width", {5, 0, 5, 16}, 0, kOwnerEnemy, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hit.DropRecords();
    auto* s = Fire(new CSTGObjShot, c.owner_kind);
    if (c.damage) {
      s->RegisterDamageCircles(100, 200, c.rect, c.angle, 2.5, s->GetObjectId());
    } else {
      s->RegisterHitCircles(100, 200, c.rect, c.angle, c.owner_kind, s->GetObjectId());
    }
    ASSERT_EQ(hit.calls.size(), c.circles.size());
    for (size_t i = 0; i < c.circles.size(); ++i) {
      const HitCall& h = hit.calls[i];
      EXPECT_EQ(h.kind, c.damage ? HitCall::kAttackCircleWithDamage : HitCall::kAttackCircle);
      // The cosine of 90 degrees is not exactly zero in floating point, so positions get a
      // tolerance while radii are compared exactly.
      EXPECT_NEAR(h.x, c.circles[i].x, 1e-4);
      EXPECT_NEAR(h.y, c.circles[i].y, 1e-4);
      EXPECT_EQ(h.r, c.circles[i].r);
      EXPECT_EQ(h.side, c.damage ? kOwnerPlayer : c.owner_kind);
      EXPECT_EQ(h.damage, c.damage ? 2.5 : 1.0);
      EXPECT_EQ(h.flag, 0);
      EXPECT_EQ(h.shot, s);
    }
  }
}

TEST_F(ShotBaseTest, EnemyBulletsFarFromThePlayerOrFadingRegisterNothing) {
  auto* s = Fire(new CSTGObjShot);
  hit.near_player = false;
  // The distance query takes whole coordinates cut toward zero and the same radius 3 as the circle
  // it would save.
  s->RegisterHitCircles(100.7f, -20.2f, {0, 0, 16, 16}, 0, kOwnerEnemy, s->GetObjectId());
  EXPECT_TRUE(hit.calls.empty());
  ASSERT_EQ(hit.near_queries.size(), 1u);
  EXPECT_EQ(hit.near_queries[0].x, 100);
  EXPECT_EQ(hit.near_queries[0].y, -20);
  EXPECT_EQ(hit.near_queries[0].r, 3);
  hit.near_player = true;
  s->m_fading = 1;
  s->RegisterHitCircles(100, 100, {0, 0, 16, 16}, 0, kOwnerEnemy, s->GetObjectId());
  s->RegisterDamageCircles(100, 100, {0, 0, 16, 16}, 0, 1.0, s->GetObjectId());
  EXPECT_TRUE(hit.calls.empty());
}

TEST_F(ShotBaseTest, ABrokenDataRectangleMakesABoundedRow) {
  auto* s = Fire(new CSTGObjShot, kOwnerPlayer);
  // The width, 4000000000, does not fit in 32 signed bits, and at height 1 it would ask for
  // billions of circles; the row stops at 16384.
  s->RegisterHitCircles(100, 100, {-2000000000, 0, 2000000000, 1}, 0, kOwnerPlayer,
                        s->GetObjectId());
  EXPECT_EQ(hit.calls.size(), 16384u);
}

}  // namespace
}  // namespace shot_test
