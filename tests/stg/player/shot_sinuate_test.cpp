/*
 * Checks lasers whose body is a trail of the head's past positions: which joins of the trail hurt,
 * how long it stays, when the laser leaves the field, how scheduled changes apply and how the
 * ribbon is drawn. The tests hand a laser to the manager `shots` through Fire and step it with
 * Frame, which moves the head and adds its new position to the trail. They then read the trail,
 * the attack segments noted in `hit`, or the sprites of a batch.
 */
#include "stg/player/shot_sinuate.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "stg/player/shot_bullets.h"
#include "stg/player/shot_fixture.h"

namespace shot_test {
namespace {

using stg_fakes::HitCall;

CSTGObjSinuatableLaser* Sinuate(float x, float y, float speed, float angle, int32_t length) {
  auto* l = new CSTGObjSinuatableLaser;
  l->m_x = x;
  l->m_y = y;
  l->m_speed = speed;
  l->m_angle = angle;
  l->m_trailLength = length;
  l->m_width = 12;
  l->SetGraphicFromType(-65535);
  return l;
}

class SinuateTest : public ShotTest {};

TEST_F(SinuateTest, TheMiddleOfTheTrailHurtsTheNewestEighthNever) {
  auto* l = Fire(Sinuate(100, 100, 1, 0, 32));
  std::map<int, size_t> segments_at;  // trail points -> segments
  for (int n = 1; n <= 32; ++n) {
    Frame();
    // `hit` holds the segments of the current frame alone, not a running total. Up to 24 points
    // the count is the n - 1 joins less n / 8 at the newest end: 16 points give 15 - 2 = 13, 24
    // give 23 - 3 = 20.
    segments_at[n] = hit.Of(HitCall::kAttackSegment).size();
    if (n == 16) {
      // Counted from the newest point (x 116): the first segment joins points 2 and 3.
      auto first = hit.Of(HitCall::kAttackSegment).front();
      EXPECT_EQ(first.x, 114.0f);
      EXPECT_EQ(first.x2, 113.0f);
      EXPECT_EQ(first.r, 6.0f);
      EXPECT_EQ(first.side, 1);
    }
  }
  EXPECT_EQ(segments_at[1], 0u);
  EXPECT_EQ(segments_at[2], 1u);
  EXPECT_EQ(segments_at[7], 6u);
  EXPECT_EQ(segments_at[8], 6u);
  EXPECT_EQ(segments_at[16], 13u);
  EXPECT_EQ(segments_at[24], 20u);
  EXPECT_EQ(segments_at[32], 26u);
  EXPECT_EQ(l->m_trail.size(), 32u);
}

TEST_F(SinuateTest, ATrailKeepsItsLengthAndAShortLaserObjectIsInert) {
  auto* inert = Fire(Sinuate(100, 100, 1, 0, 7));
  // Asked for 3 points, this laser is raised to 8; the plain one above keeps its 7 and neither
  // moves nor counts frames.
  auto* scheduled = new CSTGLaser203(100, 200, 12, 3, -65535, 0);
  scheduled->SetLaserDataC(0, 1, 0, 0, 0, 0);
  Fire(scheduled);
  Frames(12);
  EXPECT_EQ(inert->m_x, 100.0f);
  EXPECT_EQ(inert->m_frameCounter, 0);
  EXPECT_TRUE(inert->m_trail.empty());
  EXPECT_EQ(scheduled->m_trailLength, 8);
  ASSERT_EQ(scheduled->m_trail.size(), 8u);
  EXPECT_EQ(scheduled->m_trail.Oldest().x, 105.0f);  // the oldest of the last eight heads
  // A trail made shorter loses one point a frame.
  auto* shrinking = Fire(Sinuate(100, 300, 1, 0, 20));
  Frames(20);
  shrinking->m_trailLength = 10;
  Frame();
  EXPECT_EQ(shrinking->m_trail.size(), 20u);
}

TEST_F(SinuateTest, TheOldestPointDecidesTheBorderTheHeadOnlyOnTheLeft) {
  struct Case {
    const char* name;
    float oldest_x, oldest_y, head_x, head_y;
    bool stays;
  };
  // The limits here are x from -32 to 480 and y down to 528. An oldest point at 490 or 540 ends
  // the laser even with the head inside; one at -40 ends it only when the head, here at -35, is
  // past -32 too.
  const Case cases[] = {
      {"inside", 100, 100, 100, 100, true},
      {"oldest left, head inside", -40, 100, 100, 100, true},
      {"both left", -40, 100, -35, 100, false},
      {"oldest right, head inside", 490, 100, 100, 100, false},
      {"oldest below, head inside", 100, 540, 100, 100, false},
      {"oldest inside, head outside", 100, 100, 600, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shots = std::make_unique<CSTGTaskShot>();
    auto* l = Fire(Sinuate(c.head_x, c.head_y, 0, 0, 8));
    // Pushed before the first frame, so that it is older than the point the head adds.
    l->m_trail.PushBack({c.oldest_x, c.oldest_y, 0});
    Frame();
    EXPECT_EQ(shots->CountShots(), c.stays ? 1u : 0u);
  }
}

TEST_F(SinuateTest, ALaserFlyingDownEndsWhenItsOldestPointPassesTheBottom) {
  auto* l = Fire(Sinuate(100, 400, 10, 90, 8));
  float head_when_gone = 0, oldest_when_gone = 0;
  bool head_out_while_alive = false;
  for (int i = 0; i < 40; ++i) {
    // Read before Frame, because the laser may be gone afterwards. From 400 at 10 a frame the head
    // is past 528 after 13 frames (530), while the trail still reaches back inside.
    float head = l->m_y;
    float oldest = l->m_trail.empty() ? head : l->m_trail.Oldest().y;
    Frame();
    if (shots->CountShots() == 0) {
      head_when_gone = head;
      oldest_when_gone = oldest;
      break;
    }
    if (l->m_y > 528) head_out_while_alive = true;
  }
  EXPECT_TRUE(head_out_while_alive);
  EXPECT_GT(oldest_when_gone, 528.0f);
  EXPECT_GT(head_when_gone, oldest_when_gone);
}

TEST_F(SinuateTest, ScheduledChangesOfOneFrameApplyInOrderAndChildrenLeaveAtTheHead) {
  auto* l = new CSTGLaser203(100, 100, 12, 16, -65535, 0);
  l->SetLaserDataC(0, 1, 0, 0, 0, 0);
  l->SetLaserDataC(3, 2, 90, 0, 0, 0);
  // Due in the same frame as the change above, so the later call wins: speed 5 and angle 45.
  l->SetLaserDataC(3, 5, 45, 0, 0, 0);
  auto* child = new CSTGShot301(1, 2, 0, 0, -65535, 0, 5);
  l->AddShot(3, child);
  Fire(l, kOwnerEnemy, 11);
  Frames(4);
  EXPECT_EQ(l->m_speed, 5.0f);
  EXPECT_EQ(l->m_angle, 45.0f);
  ASSERT_GT(child->GetObjectId(), 0);
  EXPECT_NEAR(child->m_x, l->m_x + 1, 1e-4);
  EXPECT_NEAR(child->m_y, l->m_y + 2, 1e-4);
  EXPECT_EQ(child->m_angle, 45.0f);
  EXPECT_EQ(child->m_ownerId, 11);
}

class SinuateDrawTest : public ShotDrawTest {};

TEST_F(SinuateDrawTest, TheRibbonJoinsItsPiecesAndBrightensFromTheHead) {
  auto* l = Fire(Sinuate(100, 100, 1, 0, 16));
  Frames(16);
  l->m_graphicRect = {0, 0, 8, 16};  // 16 rows: one row a piece
  l->Render();
  ASSERT_EQ(Sprites(kBatchBuiltInAdd), 17);
  std::vector<int> brightness;
  // The low colour byte serves as the brightness. The older half falls by 15, the whole part of
  // 255 / 16: 224, 209, 194 and so on to 104.
  for (int i = 1; i <= 16; ++i) brightness.push_back(Corner(kBatchBuiltInAdd, i, 0).diffuse & 0xFF);
  // Kept: the newer half ramps up from 0; the older half falls by 255 / 16 from there.
  EXPECT_EQ(brightness, (std::vector<int>{0, 32, 64, 96, 128, 160, 192, 224, 209, 194, 179, 164,
                                          149, 134, 119, 104}));
  for (int i = 1; i <= 16; ++i) {
    SCOPED_TRACE(i);
    // Each piece must start where the one before it ends, or the ribbon would show gaps; sprite 0
    // is the piece before the first.
    EXPECT_EQ(Corner(kBatchBuiltInAdd, i, 2).x, Corner(kBatchBuiltInAdd, i - 1, 0).x);
    EXPECT_EQ(Corner(kBatchBuiltInAdd, i, 3).y, Corner(kBatchBuiltInAdd, i - 1, 1).y);
    // Slice i - 1 of the rectangle: rows i .. i + 1 of the 256-high texture.
    EXPECT_FLOAT_EQ(Corner(kBatchBuiltInAdd, i, 0).v, i / 256.0f);
  }
}

}  // namespace
}  // namespace shot_test
