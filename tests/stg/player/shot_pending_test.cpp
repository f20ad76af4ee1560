/*
 * Exercises the lists in which a script's shots wait between creation and firing, keyed by number
 * or by name. The tests create shots, schedule data for them by key, attach some to others and
 * read the waiting objects back through Find, casting to the class that the create call made.
 * Firing hands the object to the shot manager of the ShotTest fixture and attaching hands it to a
 * parent shot; either way its entry leaves the list, so a pointer needed later has to be fetched
 * first.
 */
#include "stg/player/shot_pending.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "stg/player/shot_fixture.h"

namespace shot_test {
namespace {

class PendingShotTest : public ShotTest {
 protected:
  PendingShotList pending;
};

TEST_F(PendingShotTest, AnIdIsCreatedOnceAndScheduledOnlyAsItsKind) {
  EXPECT_TRUE(pending.CreateShotA(1, 100, 100, 0));
  EXPECT_FALSE(pending.CreateShotA(1, 50, 50, 0));  // the first stays
  EXPECT_FALSE(pending.CreateLaserA(1, 0, 0, 10, 10, -65535, 0));
  EXPECT_TRUE(pending.CreateLaserA(2, 0, 0, 10, 10, -65535, 0));
  EXPECT_TRUE(pending.CreateLaserC(3, 0, 0, 12, 3, -65535, 0));
  EXPECT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending.Find(1)->shot->m_x, 100.0f);
  // The create call passes 12 and 3, yet the trail length reads 8, so the value is derived or
  // limited on the way and not simply copied.
  EXPECT_EQ(static_cast<CSTGLaser203*>(pending.Find(3)->shot.get())->m_trailLength, 8);

  // Ids 1 to 3 exist, so a setter meant for another kind answers kWrongKind. Id 9 was never
  // created and answers kUnknownId, which keeps a misuse apart from an absent shot.
  EXPECT_EQ(pending.SetShotDataA(2, 0, 1, 0, 0, 0, 0, -65535), PendingResult::kWrongKind);
  EXPECT_EQ(pending.SetShotDataA_XY(3, 0, 1, 0, 0, 0, 0, 0, -65535), PendingResult::kWrongKind);
  EXPECT_EQ(pending.SetLaserDataA(1, 0, 0, 0, 0, 0, 0), PendingResult::kWrongKind);
  EXPECT_EQ(pending.SetLaserDataC(2, 0, 0, 0, 0, 0, 0), PendingResult::kWrongKind);
  EXPECT_EQ(pending.SetShotDataA(9, 0, 1, 0, 0, 0, 0, -65535), PendingResult::kUnknownId);
  EXPECT_EQ(PendingWrongKindMessage("SetShotDataA"), cp932::Lit("SetShotDataAの対象にはできません"));
  EXPECT_EQ(PendingSameIdsMessage(), cp932::Lit("AddShotに同一のIDが与えられました"));
}

TEST_F(PendingShotTest, AFiredShotIsRegisteredUnderItsHostAndLeavesTheList) {
  pending.CreateShotA(1, 100, 100, 0);
  ASSERT_EQ(pending.SetShotDataA(1, 0, 3, 45, 0, 0, 0, -65534), PendingResult::kDone);
  // Taken before FireShot because Find no longer knows the id afterwards. The object itself lives
  // on: the manager returns this same pointer under the new id.
  CSTGShotBase* b = pending.Find(1)->shot.get();
  EXPECT_EQ(b->m_speed, 3.0f);  // frame 0 shows before the shot is fired
  EXPECT_EQ(b->m_angle, 45.0f);
  EXPECT_EQ(b->m_graphicId, -65534);
  std::optional<int32_t> id = pending.FireShot(1, 77);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(shots->GetShot(*id), b);
  EXPECT_EQ(b->m_ownerKind, kOwnerEnemy);
  EXPECT_EQ(b->m_ownerId, 77);
  EXPECT_EQ(pending.size(), 0u);
  EXPECT_FALSE(pending.FireShot(1, 77).has_value());
}

TEST_F(PendingShotTest, AttachingMovesTheChildIntoItsParentsSchedule) {
  pending.CreateShotA(1, 100, 100, 0);
  pending.CreateShotA(2, 5, 0, 0);
  pending.CreateLaserA(3, 0, 0, 10, 10, -65535, 0);
  EXPECT_EQ(pending.AddShot(4, 1, 1, 0), PendingResult::kSameIds);
  EXPECT_EQ(pending.AddShot(4, 9, 2, 0), PendingResult::kUnknownId);
  EXPECT_NE(pending.Find(2), nullptr);  // a missing parent leaves the child pending
  EXPECT_EQ(pending.AddShot(4, 1, 2, 0), PendingResult::kDone);
  EXPECT_EQ(pending.Find(2), nullptr);
  // Shot 2 now belongs to shot 1, so its old id can no longer fire it separately.
  EXPECT_FALSE(pending.FireShot(2, 1).has_value());
  EXPECT_EQ(static_cast<CSTGShot401*>(pending.Find(1)->shot.get())->m_children.size(), 1u);
  // A laser takes its child at a distance.
  pending.CreateShotA(5, 0, 0, 0);
  EXPECT_EQ(pending.AddShot(2, 3, 5, 12.5f), PendingResult::kDone);
  auto* laser = static_cast<CSTGLaser201*>(pending.Find(3)->shot.get());
  ASSERT_EQ(laser->m_children.size(), 1u);
  EXPECT_EQ(laser->m_children[0].distance, 12.5f);
}

TEST_F(PendingShotTest, TheKillTimeOfAStraightLaserIsItsOwn) {
  pending.CreateShotA(1, 0, 0, 0);
  pending.CreateLaserA(2, 0, 0, 10, 10, -65535, 0);
  pending.SetShotKillTime(1, 30);
  pending.SetShotKillTime(2, 40);
  pending.SetShotKillTime(7, 50);  // nothing
  EXPECT_EQ(pending.Find(1)->shot->m_killTime, 30);
  auto* laser = static_cast<CSTGObjLaser*>(pending.Find(2)->shot.get());
  // The laser's time goes to its own field, while the m_killTime it shares with other shots keeps
  // -1.
  EXPECT_EQ(laser->m_laserKillTime, 40);
  EXPECT_EQ(laser->m_killTime, -1);
}

TEST_F(PendingShotTest, TheOlderLanguageKeysItsShotsByName) {
  // Shots made by CreateShotB accept SetShotDataB, which takes one argument more than
  // SetShotDataA; the A form is refused as the wrong kind even though the name exists.
  NamedPendingShotList named;
  EXPECT_TRUE(named.CreateShotB("a", 1, 2, 0));
  EXPECT_FALSE(named.CreateShotB("a", 1, 2, 0));
  EXPECT_EQ(named.SetShotDataB("a", 0, 2, 90, 0, 0, 0, 0, -65535), PendingResult::kDone);
  EXPECT_EQ(named.SetShotDataA("a", 0, 2, 90, 0, 0, 0, -65535), PendingResult::kWrongKind);
  EXPECT_TRUE(named.FireShot("a", 3).has_value());
}

}  // namespace
}  // namespace shot_test
