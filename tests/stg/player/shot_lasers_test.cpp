/*
 * Runs laser shots one frame at a time and checks how they widen, hurt, fade, drop items, orbit an
 * enemy, release child shots and draw. A test sets up a laser, registers it with the shot manager
 * under an owner kind, then usually calls Frame, which drops the old collision records before
 * Work, so hit holds one frame's calls at a time. Changes and child shots keyed to a frame are
 * given to the timed lasers before registration. The last test draws instead and reads the batch's
 * vertices before they are rendered.
 */
#include "stg/player/shot_lasers.h"

#include <gtest/gtest.h>

#include <vector>

#include "stg/player/shot_bullets.h"
#include "stg/player/shot_fixture.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_task_enemy.h"

namespace shot_test {
namespace {

using stg_fakes::HitCall;

class LaserTest : public ShotTest {
 protected:
  // A laser object along +x from (100, 100), fully grown.
  CSTGObjLaser* Grown(int32_t owner_kind, float length = 40) {
    auto* l = new CSTGObjLaser;
    l->m_x = 100;
    l->m_y = 100;
    l->m_length = length;
    // Starts at full width, because a new laser begins at 0.1 and, under an enemy, would neither
    // hurt nor drop its row of items until it had widened.
    l->m_widening = 1.0f;
    shots->RegisterShot(l, owner_kind, 3);
    return l;
  }
  size_t SegmentsThisFrame() { return hit.Of(HitCall::kAttackSegment).size(); }
};

TEST_F(LaserTest, AnEnemyLaserHurtsOnlyOnceItHasWidenedAPlayerLaserAtOnce) {
  auto* enemy = Fire(new CSTGObjLaser);
  std::vector<int> hurting;
  for (int n = 1; n <= 10; ++n) {
    Frame();
    if (SegmentsThisFrame() > 0) hurting.push_back(n);
  }
  ASSERT_FALSE(hurting.empty());
  // The widening step comes before the hit check within a frame, so the frame that reaches 1.0
  // already hurts.
  EXPECT_EQ(hurting.front(), 9);  // 0.1 and nine steps of 0.1 in single precision
  // Ten frames have run, one more than the growth needs, so this also checks that the width stops
  // at 1.
  EXPECT_EQ(enemy->m_widening, 1.0f);

  auto* player = Fire(new CSTGObjLaser, kOwnerPlayer);
  player->m_damage = 2.0;
  player->m_angle = 90;
  player->m_length = 50;
  player->m_x = 10;
  player->m_y = 20;
  Frame();
  std::vector<HitCall> player_segments;
  // The enemy laser is still alive and records its own segment in this frame, so the calls are
  // filtered by shot.
  for (const HitCall& c : hit.Of(HitCall::kAttackSegment)) {
    if (c.shot == player) player_segments.push_back(c);
  }
  ASSERT_EQ(player_segments.size(), 1u);
  // Angle 90 points along +y, so a laser of length 50 from (10, 20) ends at (10, 70).
  EXPECT_NEAR(player_segments[0].x2, 10, 1e-4);
  EXPECT_NEAR(player_segments[0].y2, 70, 1e-4);
  // The radius does not follow the widening: this laser has had only one frame to grow, yet hits
  // with the full 8.
  EXPECT_EQ(player_segments[0].r, 8.0f);  // half the width
  EXPECT_EQ(player_segments[0].side, 0);
  EXPECT_EQ(player_segments[0].damage, 2.0);
  EXPECT_EQ(player_segments[0].flag, 1);
}

TEST_F(LaserTest, ADelayedLaserObjectKeepsItsWidthUntilTheDelayEnds) {
  auto* l = Fire(new CSTGObjLaser);
  l->m_delay = 3;
  // The third frame uses up the delay but does not widen yet; growth starts with the fourth, from
  // 0.1 to 0.2.
  Frames(3);
  EXPECT_EQ(l->m_widening, 0.1f);
  EXPECT_EQ(l->m_frameCounter, 3);  // the delay does not stop its frame
  Frame();
  EXPECT_EQ(l->m_widening, 0.2f);
}

TEST_F(LaserTest, ASpellLaserErasesBulletsAsABombSegment) {
  auto* l = Grown(kOwnerSpell);
  l->m_damage = 4.0;
  l->m_widening = 0.1f;  // spell lasers do not wait for the width
  Frame();
  auto bombs = hit.Of(HitCall::kBombSegment);
  ASSERT_EQ(bombs.size(), 1u);
  EXPECT_EQ(bombs[0].r, 8.0f);
  EXPECT_EQ(bombs[0].side, 2);
  EXPECT_EQ(bombs[0].damage, 4.0);
  EXPECT_EQ(bombs[0].flag, 1);
  // The record carries the id the manager gave the laser itself, not the owner id passed at
  // registration.
  EXPECT_EQ(bombs[0].owner, l->GetObjectId());
}

TEST_F(LaserTest, ATimedLaserFadesOverItsLastTenFramesAndEndsAtItsKillTime) {
  auto* l = new CSTGLaser201(100, 100, 40, 16, 60, -65535, 0);
  l->SetLaserDataA(0, 90, 0, 0, 0, 90);
  int32_t id = shots->RegisterShot(l, kOwnerEnemy, 7);
  std::vector<int32_t> alpha_at;
  int segments = 0;
  int last_segment_frame = -1;
  int gone_at = -1;
  // The loop counts from 0 like the laser's own frame counter, and runs one frame past 60 so that
  // a late removal would show.
  for (int frame = 0; frame <= 61; ++frame) {
    Frame();
    segments += static_cast<int>(SegmentsThisFrame());
    if (SegmentsThisFrame() > 0) last_segment_frame = frame;
    // Asked by id before l is touched, so l is read only while the manager still holds the laser.
    if (shots->GetShot(id) == nullptr) {
      gone_at = frame;
      break;
    }
    alpha_at.push_back(l->m_drawAlpha);
  }
  EXPECT_EQ(gone_at, 60);
  // The alpha falls by 25 a frame from frame 51: 255 - 25 = 230 there and 255 - 9 x 25 = 30 at
  // frame 59. The hits stop as the fade starts.
  EXPECT_EQ(alpha_at[50], 255);
  EXPECT_EQ(alpha_at[51], 230);
  EXPECT_EQ(alpha_at[59], 30);
  EXPECT_EQ(last_segment_frame, 50);
  EXPECT_EQ(segments, 43);  // from frame 8, once widened, to frame 50
}

TEST_F(LaserTest, ItemsLieAlongAGrownLaserAndOneMoreAtItsBase) {
  struct Case {
    const char* name;
    bool grown;
    bool damage;
    std::vector<Item> items;
  };
  // Items lie 16 apart while they fit in the length: 40 gives 0, 16 and 32, then one more at the
  // base. ToItem needs a grown laser for the row, while the damage case drops it at half width.
  const Case cases[] = {
      {"to item, grown", true, false, {{100, 100, 300}, {116, 100, 300}, {132, 100, 300}, {100, 100, 300}}},
      {"to item, widening", false, false, {{100, 100, 300}}},
      {"damage, fixed bonus", false, true, {{100, 100, 100}, {116, 100, 100}, {132, 100, 100}, {100, 100, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    items.clear();
    auto* l = Grown(kOwnerEnemy, 40);
    if (!c.grown) l->m_widening = 0.5f;
    if (c.damage) {
      l->m_life = 1;
      l->Damage(1, true);
    } else {
      l->ToItem();
    }
    // No frame is run here: the items and the zero alpha come from the call itself.
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(l->m_drawAlpha, 0);
  }
}

TEST_F(LaserTest, AnOrbitingLaserLagsOneStepAndKeepsTheLastPositionOfItsOwner) {
  enemies[5] = {200, 200};
  auto* l = new CSTGLaser202(5, 200, 200, 30, 16, 0x10000, -65535, 0);
  // A change for frame 0 applies inside the call, before registration. Orbit angle 0 at distance
  // 10 puts the base at x 210, while the laser's own angle of 45 is independent of the orbit.
  l->SetLaserDataB(0, 0, 10, 0, 0, 90, 45, 0);
  EXPECT_NEAR(l->m_x, 210, 1e-4);
  EXPECT_EQ(l->m_angle, 45.0f);
  Fire(l, kOwnerEnemy, 5);
  std::vector<std::pair<float, float>> at;
  for (int i = 0; i < 4; ++i) {
    // The owner moves before the frame runs, so that frame already uses the new place: orbit angle
    // 90 around (300, 300) gives (300, 310).
    if (i == 1) enemies[5] = {300, 300};
    if (i == 2) enemies.erase(5);  // the owner is destroyed
    Frame();
    at.push_back({l->m_x, l->m_y});
  }
  // Placed by the orbit angle before each frame's turn (0, 90, 180, 270) around where the
  // owner stands, then around where it stood last.
  const std::pair<float, float> want[] = {{210, 200}, {300, 310}, {290, 300}, {300, 290}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(at[i].first, want[i].first, 1e-4);
    EXPECT_NEAR(at[i].second, want[i].second, 1e-4);
  }
}

TEST_F(LaserTest, AnOrbitingLaserFindsItsOwnerInTheEnemyManager) {
  // Removes the lookup installed by SetUp, so that the laser has to find its owner in the real
  // enemy manager.
  SetShotEnemyLookup(nullptr, nullptr);
  CSTGTaskEnemy enemy_manager;
  auto* enemy = new CSTGEnemyBase;
  enemy->m_x = 150;
  enemy->m_y = 50;
  ASSERT_EQ(enemy_manager.AddInitialisedEnemy(enemy, false, false), 1);
  int32_t id = enemy->m_taskId;
  auto* l = new CSTGLaser202(id, 0, 0, 30, 16, 0x10000, -65535, 0);
  l->SetLaserDataB(0, 0, 20, 0, 90, 0, 0, 0);
  // The owner's position counts, not the zeros given to the constructor: 20 away at orbit angle 90
  // from (150, 50) is (150, 70).
  EXPECT_NEAR(l->m_x, 150, 1e-4);
  EXPECT_NEAR(l->m_y, 70, 1e-4);
  Fire(l, kOwnerEnemy, id);
  enemy->m_x = 250;
  Frame();
  EXPECT_NEAR(l->m_x, 250, 1e-4);
  // The enemy manager is a local and would be destroyed before TearDown resets the shots.
  shots.reset();  // before the enemies, as a stage's end removes them
}

TEST_F(LaserTest, TwoChangesOfOneTimedLaserInTheSameFrameApplyInOrder) {
  auto* l = new CSTGLaser201(100, 100, 40, 16, 0x10000, -65535, 0);
  l->SetLaserDataA(0, 0, 0, 0, 0, 90);
  l->SetLaserDataA(2, 30, 0, 1, 2, 0);
  l->SetLaserDataA(2, 60, 0, 2, 3, 2147483648.0f);  // move angle kept (0)
  Fire(l);
  // The third frame is frame 2, where both changes apply. The later one wins: angle 60, length 40
  // + 2 and one move of 3. That move goes along +x only because the first change had already
  // turned the move angle from 90 to 0.
  Frames(3);
  EXPECT_EQ(l->m_angle, 60.0f);
  EXPECT_EQ(l->m_length, 42.0f);
  EXPECT_NEAR(l->m_x, 103, 1e-4);
}

// Both timed lasers release a child at its distance along the laser from the base, turned by
// the laser's angle; 201 counts the child's frame on, 202 starts it at 1.
TEST_F(LaserTest, AChildOfATimedLaserLeavesAtItsDistanceAlongTheLaser) {
  // With the owner at (100, 80) and the base 20 below it, the orbiting laser starts at (100, 100)
  // like the other one, so both cases expect the child at (100, 120).
  enemies[5] = {100, 80};
  struct Case {
    bool orbiting;
    int32_t frame_counter;
  } cases[] = {{false, 6}, {true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orbiting ? "202" : "201");
    CSTGObjLaser* l;
    if (c.orbiting) {
      auto* l202 = new CSTGLaser202(5, 0, 0, 40, 16, 0x10000, -65535, 0);
      l202->SetLaserDataB(0, 0, 20, 0, 90, 0, 90, 0);  // base 20 below the owner, along +y
      l = l202;
    } else {
      auto* l201 = new CSTGLaser201(100, 100, 40, 16, 0x10000, -65535, 0);
      l201->SetLaserDataA(0, 90, 0, 0, 0, 90);
      l = l201;
    }
    auto* child = new CSTGObjShot;
    child->m_angle = 10;
    child->m_frameCounter = 5;
    if (c.orbiting) {
      static_cast<CSTGLaser202*>(l)->AddShot(1, 20, child);
    } else {
      static_cast<CSTGLaser201*>(l)->AddShot(1, 20, child);
    }
    Fire(l, kOwnerEnemy, 9);
    // Work is called on the laser directly, so each call is exactly one laser frame: the first is
    // frame 0, the second frame 1.
    l->Work();
    EXPECT_EQ(child->GetObjectId(), kShotNoId);  // held until the laser's frame 1
    l->Work();
    ASSERT_GT(child->GetObjectId(), 0);
    EXPECT_NEAR(child->m_x, 100, 1e-4);
    EXPECT_NEAR(child->m_y, 120, 1e-4);
    EXPECT_EQ(child->m_angle, 100.0f);  // its own angle plus the laser's
    EXPECT_EQ(child->m_frameCounter, c.frame_counter);
    EXPECT_EQ(child->m_ownerId, 9);
  }
}

TEST_F(LaserTest, AFlyingLaserGrowsUntilItsLengthAndEndsWhenItsTailLeavesThePlayArea) {
  auto* l = new CSTGLaser211(380, 100, 10, 0, 25, 8, -65535, 0);
  int32_t id = shots->RegisterShot(l, kOwnerEnemy, 7);
  std::vector<float> tails;
  for (int i = 0; i < 4; ++i) {
    Frame();
    tails.push_back(l->m_tailX);
  }
  // The head moves 10 a frame and the tail waits until the gap has reached 25. After three frames
  // the head is at 410, a gap of 30, so in the fourth both move and the laser stays 30 long.
  EXPECT_EQ(tails, (std::vector<float>{380, 380, 380, 390}));
  EXPECT_EQ(l->m_x, 420.0f);
  auto segments = hit.Of(HitCall::kAttackSegment);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].x, 390.0f);
  EXPECT_EQ(segments[0].x2, 420.0f);
  // The tail passes 416, the edge of the play area itself (not the margin), in the seventh
  // frame; the check of the eighth removes the laser.
  Frames(3);
  EXPECT_EQ(shots->GetShot(id), l);
  Frame();
  EXPECT_EQ(shots->GetShot(id), nullptr);

  // This one flies towards the play area, but its tail starts left of it, so the first check
  // removes it.
  int32_t outside = shots->RegisterShot(new CSTGLaser211(20, 100, 1, 0, 25, 8, -65535, 0), kOwnerEnemy, 7);
  Frame();
  EXPECT_EQ(shots->GetShot(outside), nullptr);
}

class LaserDrawTest : public ShotDrawTest {};

TEST_F(LaserDrawTest, AStripRunsAlongTheAngleWithItsGlowAtTheBase) {
  auto* l = new CSTGObjLaser;
  l->m_x = 100;
  l->m_y = 100;
  l->m_length = 50;
  l->m_widening = 0.5f;
  Fire(l);
  l->Render();
  // One sprite is the strip and two are the glow at the base, the first in the delay colour and
  // the second in grey.
  ASSERT_EQ(Sprites(kBatchBuiltInAdd), 3);
  // Quad (-8, 50, 8, 0) turned by 270 degrees, half as wide: from the base to x 150.
  EXPECT_NEAR(Corner(kBatchBuiltInAdd, 0, 0).x, 150, 1e-3);
  // Half of 16 scaled by the widening of 0.5 is 4, so the strip spans y 96 to 104: unlike the hit
  // radius, the drawn width follows the widening.
  EXPECT_NEAR(Corner(kBatchBuiltInAdd, 0, 0).y, 104, 1e-3);
  EXPECT_NEAR(Corner(kBatchBuiltInAdd, 0, 3).x, 100, 1e-3);
  EXPECT_NEAR(Corner(kBatchBuiltInAdd, 0, 3).y, 96, 1e-3);
  EXPECT_EQ(Corner(kBatchBuiltInAdd, 1, 0).diffuse, l->m_delayColor);
  EXPECT_EQ(Corner(kBatchBuiltInAdd, 2, 0).diffuse, 0xFFC0C0C0u);
  // Rendering empties the batch, so the next count covers only the laser drawn without its source
  // glow.
  shots->Render();
  l->m_source = 0;
  l->Render();
  EXPECT_EQ(Sprites(kBatchBuiltInAdd), 1);
}

}  // namespace
}  // namespace shot_test
