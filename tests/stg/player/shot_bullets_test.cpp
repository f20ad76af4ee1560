/*
 * Checks how the bullet classes move, apply scheduled changes, release children and register hit
 * shapes. The scripted bullets are built first, given changes and children by frame number, and
 * then fired; each Frame applies what is due before the move, so a change for frame n shows after
 * the (n + 1)th Frame. Angles depend on the direction type held in `shots` at the time of the call
 * that sets them, which is why tests switch it between calls. Expected paths are worked out by
 * hand, and angles to the player come from a probe object.
 */
#include "stg/player/shot_bullets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stg/player/shot_fixture.h"

namespace shot_test {
namespace {

using stg_fakes::HitCall;

constexpr float kNull = 2147483648.0f;  // the script's NULL as a float
// Graphic ids are int32_t, which cannot hold 2147483648, so their keep marker is the largest int
// instead.
constexpr int32_t kNullGraphic = 0x7FFFFFFF;

class BulletTest : public ShotTest {
 protected:
  // x and y after each of n frames.
  std::vector<std::pair<float, float>> Track(CSTGShotBase* s, int n) {
    // The bullet is read straight through its pointer, so it must survive all n frames.
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < n; ++i) {
      Frame();
      out.push_back({s->m_x, s->m_y});
    }
    return out;
  }
  // The angle to the player from a point, as a bullet there computes it.
  double AngleToPlayerFrom(float x, float y) {
    // The probe is not registered with the task, so it runs no frames and adds no hit records; it
    // just lends its position to the same computation the bullets use.
    CSTGObjectBase probe;
    probe.m_x = x;
    probe.m_y = y;
    return probe.ComputeAngleToPlayer();
  }
};

void ExpectPath(const std::vector<std::pair<float, float>>& got,
                const std::vector<std::pair<float, float>>& want) {
  // Stops this helper before the loop could index past the end of a shorter `want`.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].first, want[i].first, 1e-4);
    EXPECT_NEAR(got[i].second, want[i].second, 1e-4);
  }
}

TEST_F(BulletTest, AcceleratingAndVelocityBulletsKeepToTheirLimits) {
  auto* slowing = Fire(new CSTGShot311(100, 100, 5, 0, -1, 2, -65535, 0, 5));
  auto* steady = Fire(new CSTGShot311(100, 200, 5, 0, 0, 1, -65535, 0, 5));
  auto* still = Fire(new CSTGShot321(100, 300, 0, 0, 0, 0, 0, 0, -65535, 0, 5));
  auto* slanted = Fire(new CSTGShot321(200, 300, 3, 4, 0, 0, 3, 4, -65535, 0, 5));
  auto* falling = Fire(new CSTGShot321(300, 100, 0, 1, 0, 0.5f, 0, 2, -65535, 0, 5));
  std::vector<std::vector<std::pair<float, float>>> paths(5);
  for (int i = 0; i < 4; ++i) {
    Frame();
    int k = 0;
    for (CSTGShotBase* s : std::vector<CSTGShotBase*>{slowing, steady, still, slanted, falling}) {
      paths[k++].push_back({s->m_x, s->m_y});
    }
  }
  // Acceleration is added before the move, and the limit stops it: 5 - 1 = 4, then 3, 2 and 2,
  // which gives 104, 107, 109, 111.
  ExpectPath(paths[0], {{104, 100}, {107, 100}, {109, 100}, {111, 100}});
  // With zero acceleration the limit 1 is not applied, so the speed stays 5.
  ExpectPath(paths[1], {{105, 200}, {110, 200}, {115, 200}, {120, 200}});
  ExpectPath(paths[2], {{100, 300}, {100, 300}, {100, 300}, {100, 300}});
  ExpectPath(paths[3], {{203, 304}, {206, 308}, {209, 312}, {212, 316}});
  // The limit works the same per axis when speeding up: 1 + 0.5 = 1.5, then 2 from the second
  // frame on.
  ExpectPath(paths[4], {{300, 101.5f}, {300, 103.5f}, {300, 105.5f}, {300, 107.5f}});
  EXPECT_EQ(still->m_angle, 0.0f);
  // The factor lies slightly below 180 / pi. The comparison is exact, so a more precise factor
  // could round to a different float.
  EXPECT_EQ(slanted->m_angle, static_cast<float>(std::atan2(4.0, 3.0) * 57.2957763671875));
  EXPECT_EQ(slowing->m_frameCounter, 4);
}

TEST_F(BulletTest, CreatorsTurnTheirAngleOnlyForTheDirectionTypePlayer) {
  shots->m_directionType = SHOT_DIRECTION_PLAYER;
  auto* aimed = Fire(new CSTGShot301(224, 100, 1, 10, -65535, 0, 5));
  // No Frame has run yet: the aim is fixed when the bullet is created and fired, from its own
  // starting point.
  EXPECT_EQ(aimed->m_angle, static_cast<float>(10 + AngleToPlayerFrom(224, 100)));
  shots->m_directionType = SHOT_DIRECTION_SEQUENCE;
  auto* plain = Fire(new CSTGShot301(224, 100, 1, 10, -65535, 0, 5));
  EXPECT_EQ(plain->m_angle, 10.0f);
}

TEST_F(BulletTest, ScheduledChangesApplyOnTheirFrameInOrderAndNullKeeps) {
  auto* b = new CSTGShot401(100, 100, 0, 5);
  b->SetShotDataA(0, 2, 90, 0, 0, 0, -65535);
  // Before it is fired, frame 0 shows already.
  EXPECT_EQ(b->m_speed, 2.0f);
  EXPECT_EQ(b->m_angle, 90.0f);
  // Both changes for frame 5 are applied in the order they were added, so the second keeps the
  // speed 4 set by the first while replacing its angle 0 with 180.
  b->SetShotDataA(5, 4, 0, 0, 0, 0, kNullGraphic);
  b->SetShotDataA(5, kNull, 180, 0, 0, 0, -65534);  // the later one wins; speed kept (4)
  Fire(b);
  auto path = Track(b, 7);
  // Five frames at speed 2 heading 90 move y from 100 to 110 before the change for frame 5 takes
  // hold; the next two frames move x by -4 each.
  EXPECT_NEAR(path[4].second, 110, 1e-4);
  ExpectPath({path[5], path[6]}, {{96, 110}, {92, 110}});
  EXPECT_EQ(b->m_graphicId, -65534);
  EXPECT_TRUE(b->m_changes.empty());
}

TEST_F(BulletTest, DirectionTypesReadAChangesAngleAgainstThePlayerOrTheBullet) {
  auto* b = new CSTGShot401(224, 100, 0, 5);
  b->SetShotDataA(0, 0, 30, 0, 0, 0, -65535);
  // The type is stored with each change when it is added, so one bullet can mix them: 30 is
  // absolute, 10 is added to it for 40, and 5 is added to the angle to the player. Speed 0 keeps
  // the bullet at the point used for the expected angle.
  shots->m_directionType = SHOT_DIRECTION_SEQUENCE;
  b->SetShotDataA(1, 0, 10, 0, 0, 0, -65535);
  shots->m_directionType = SHOT_DIRECTION_PLAYER;
  b->SetShotDataA(2, 0, 5, 0, 0, 0, -65535);
  Fire(b);
  Frame();
  EXPECT_EQ(b->m_angle, 30.0f);
  Frame();
  EXPECT_EQ(b->m_angle, 40.0f);
  Frame();
  EXPECT_EQ(b->m_angle, static_cast<float>(5 + AngleToPlayerFrom(224, 100)));
}

TEST_F(BulletTest, AFrameZeroSequenceChangeTurnsFromTheAngleTheBulletHasThen) {
  shots->m_directionType = SHOT_DIRECTION_SEQUENCE;
  // Fired directly, the change has already turned the bullet once before its first Work.
  auto* direct = new CSTGShot401(100, 100, 0, 5);
  direct->SetShotDataA(0, 0, 10, 0, 0, 0, -65535);
  Fire(direct);
  // Released by a parent heading 90, it turns from the parent's angle.
  auto* child = new CSTGShot401(0, 0, 0, 5);
  child->SetShotDataA(0, 0, 10, 0, 0, 0, -65535);
  // Switching back here leaves the child's change a sequence one; it affects the parent's heading
  // alone.
  shots->m_directionType = SHOT_DIRECTION_ABSOLUTE;
  auto* parent = new CSTGShot401(200, 200, 0, 5);
  parent->SetShotDataA(0, 0, 90, 0, 0, 0, -65535);
  parent->AddShot(0, child);
  Fire(parent);
  Frame();
  // Adding the change turned the bullet from 0 to 10, and its first Work turns it by 10 again. The
  // child gets the parent's 90 on release, which replaces its early turn, so its change yields 90
  // + 10 = 100.
  EXPECT_EQ(direct->m_angle, 20.0f);
  EXPECT_EQ(child->m_angle, 100.0f);
}

TEST_F(BulletTest, TheVelocityFormStoresLengthAndDirection) {
  auto* b = new CSTGShot401(100, 100, 0, 5);
  b->SetShotDataA_XY(0, 3, 4, 0, 0, 0, 0, -65535);
  EXPECT_EQ(b->m_changes[0].speed, 5.0f);
  EXPECT_EQ(b->m_changes[0].angle, static_cast<float>(std::atan2(4.0, 3.0) * 57.2957763671875));
  EXPECT_EQ(b->m_speed, 5.0f);
  Fire(b);
  ExpectPath(Track(b, 2), {{103, 104}, {106, 108}});
}

TEST_F(BulletTest, AFrameZeroKeepMarkerKeepsTheFreshBulletStill) {
  auto* b = new CSTGShot401(100, 100, 0, 5);
  // Taken as a number, the marker would throw the bullet 2147483648 units in its first frame.
  b->SetShotDataA(0, kNull, kNull, 0, 0, 0, kNullGraphic);
  EXPECT_EQ(b->m_speed, 0.0f);
  EXPECT_EQ(b->m_angle, 0.0f);
  EXPECT_EQ(b->m_graphicId, -65535);
  Fire(b);
  ExpectPath(Track(b, 1), {{100, 100}});
}

TEST_F(BulletTest, ATurningBulletSwingsAroundItsTargetAndMovesAtItsFormerSpeed) {
  auto* turning = new CSTGShot402(100, 100, 0, 5);
  turning->SetShotDataB(0, 1, 0, 90, 50, 0, 0, -65535);
  Fire(turning);
  std::vector<float> angles;
  for (int i = 0; i < 4; ++i) {
    Frame();
    angles.push_back(turning->m_angle);
  }
  // Each step adds or subtracts the full 50 depending on the side of the target 90, without
  // stopping on it: 0, 50, 100, back to 50, then 100.
  EXPECT_EQ(angles, (std::vector<float>{50, 100, 50, 100}));

  auto* speeding = new CSTGShot402(100, 200, 0, 5);
  speeding->SetShotDataB(0, 1, 0, 0, 0, 1, 3, -65535);
  speeding->SetShotDataB(4, kNull, 0, 0, 0, 0, 0, kNullGraphic);
  // The move uses the speed from before that frame's increase.
  Fire(speeding);
  // 1, 2, 3, then held at 3 while the stored speed runs on; a kept speed picks that up.
  auto path = Track(speeding, 5);
  std::vector<float> xs;
  for (auto& p : path) xs.push_back(p.first);
  // The stored speed goes 1, 2, 3, 4, 5 while the move is capped at 3: 101, 103, 106, 109. The
  // change at frame 4 keeps the stored 5 and has no acceleration, so the last step is 109 + 5 =
  // 114.
  EXPECT_EQ(xs, (std::vector<float>{101, 103, 106, 109, 114}));

  auto* aiming = Fire(new CSTGShot402(224, 100, 0, 5));
  // A turn target of 65536 is read as the angle to the player, not as degrees, and is resolved at
  // once, before the next Frame.
  aiming->SetShotDataB(0, 0, 0, 65536, 0, 0, 0, -65535);
  EXPECT_EQ(aiming->m_current.targetAngle, static_cast<float>(AngleToPlayerFrom(224, 100)));
}

TEST_F(BulletTest, ChildrenLeaveTheirParentAtTheirFrameAndWorkTheSameFrame) {
  auto* parent = new CSTGShot401(100, 100, 0, 5);
  parent->SetShotDataA(0, 0, 90, 0, 0, 0, -65535);
  auto* child = new CSTGShot301(5, 0, 0, 0, -65535, 0, 5);
  parent->AddShot(2, child);
  Fire(parent, kOwnerEnemy, 42);
  Frames(2);
  EXPECT_EQ(child->GetObjectId(), -1);
  Frame();
  ASSERT_GT(child->GetObjectId(), parent->GetObjectId());
  EXPECT_EQ(shots->GetShot(child->GetObjectId()), child);
  // The child's position (5, 0) is an offset from the parent that is not rotated by its heading;
  // turned by 90 degrees it would land at (100, 105). The child's angle, in contrast, is added to
  // the parent's.
  EXPECT_EQ(child->m_x, 105.0f);
  EXPECT_EQ(child->m_y, 100.0f);
  EXPECT_EQ(child->m_angle, 90.0f);
  EXPECT_EQ(child->m_ownerId, 42);
  EXPECT_EQ(hit.Of(HitCall::kAttackCircle).size(), 2u);  // the child's Work ran too

  // A fading parent keeps its children and takes them along when it goes.
  auto* fading = new CSTGShot401(100, 100, 0, 5);
  fading->AddShot(1, new CSTGShot301(0, 0, 0, 0, -65535, 0, 5));
  int32_t fading_id = shots->RegisterShot(fading, kOwnerEnemy, 7);
  Frame();
  fading->m_fading = 1;
  // The child was due in the coming frame, so an unchanged count shows that the release was held
  // back.
  size_t before = shots->CountShots();
  Frame();
  EXPECT_EQ(shots->CountShots(), before);
  EXPECT_EQ(fading->m_children.size(), 1u);
  Frames(60);
  EXPECT_EQ(shots->GetShot(fading_id), nullptr);
}

TEST_F(BulletTest, BulletObjectsRegisterTheShapesOfTheirOwner) {
  struct Case {
    const char* name;
    int32_t owner_kind;
    uint8_t collision;
    HitCall::Kind kind;
    float r;
    size_t count;
  };
  // The same 16x16 rectangle gives each owner its own radius and kind of call. The spell case goes
  // to the bomb circle, which also carries the damage and the shot's id.
  const Case cases[] = {
      {"enemy", kOwnerEnemy, 1, HitCall::kAttackCircle, 3, 1},
      {"player", kOwnerPlayer, 1, HitCall::kAttackCircleWithDamage, 8, 1},
      {"spell", kOwnerSpell, 1, HitCall::kBombCircle, 18, 1},
      {"no collision", kOwnerEnemy, 0, HitCall::kAttackCircle, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shots = std::make_unique<CSTGTaskShot>();
    auto* s = new CSTGObjShot;
    s->m_graphicRect = {0, 0, 16, 16};
    s->m_x = 100;
    s->m_y = 100;
    s->m_damage = 3.0;
    s->m_collisionToPlayer = c.collision;
    int32_t id = shots->RegisterShot(s, c.owner_kind, 1);
    Frame();
    ASSERT_EQ(hit.calls.size(), c.count);
    // Without calls there is no first record to read.
    if (c.count == 0) continue;
    EXPECT_EQ(hit.calls[0].kind, c.kind);
    EXPECT_EQ(hit.calls[0].r, c.r);
    if (c.kind == HitCall::kBombCircle) {
      EXPECT_EQ(hit.calls[0].side, 2);
      EXPECT_EQ(hit.calls[0].damage, 3.0);
      EXPECT_EQ(hit.calls[0].flag, 1);
      EXPECT_EQ(hit.calls[0].owner, id);
    }
  }
  // The other creator bullets do not read the collision flag.
  auto* accelerating = Fire(new CSTGShot311(100, 100, 1, 0, 0, 0, -65535, 0, 5));
  accelerating->m_collisionToPlayer = 0;
  Frame();
  // The bullet left from the last case has its collision off, so the one circle comes from the
  // accelerating bullet.
  EXPECT_EQ(hit.calls.size(), 1u);
}

TEST_F(BulletTest, AFrameZeroChangeOfASpinningGraphicDrawsTwice) {
  ASSERT_TRUE(LoadUser("#UserShotData\nShotData { id = 9 rect = (0, 0, 8, 8) "
                       "angular_velocity = rand(1, 2) }\n"));
  // A second generator with the same seed stands in for the expected draws. The spin is drawn once
  // when the change is added and again in the first Work, so after two draws both generators must
  // give the same next number.
  MersenneTwister copy(1234);
  GameRandom().Initialize(1234);
  auto* b = new CSTGShot401(100, 100, 0, 5);
  b->SetShotDataA(0, 1, 90, 0, 0, 0, 9);
  Fire(b);
  Frame();
  copy.GenRand();
  copy.GenRand();
  EXPECT_EQ(GameRandom().GenRand(), copy.GenRand());
}

}  // namespace
}  // namespace shot_test
