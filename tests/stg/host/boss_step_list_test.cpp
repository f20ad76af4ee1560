// The boss sequence's steps, groups and the life shares the boss bar shows.
#include "stg/host/boss_step_list.h"

#include <gtest/gtest.h>

namespace {

// A, B, "#ScriptNextStep", C: what a plural script with two groups gives.
BossStepList Plural(int32_t a, int32_t b, int32_t c) {
  BossStepList list;
  list.AddStep(0, a, "A");
  list.AddStep(0, b, "B");
  list.AddStep(1, c, "C");
  list.m_currentIndex = 0;
  return list;
}

TEST(BossStepList, StepsAndGroups) {
  BossStepList list = Plural(1000, 3000, 500);
  ASSERT_EQ(list.StepCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Steps()[i].index, i);
  EXPECT_EQ(list.Steps()[2].group, 1);

  EXPECT_EQ(list.GetCurrentPath(), "A");
  EXPECT_EQ(list.GetGroupLife(), 4000);
  EXPECT_EQ(list.GetLifeAfterCurrent(), 3000);
  EXPECT_EQ(list.CountLaterGroups(), 1);
  EXPECT_DOUBLE_EQ(list.GetRemainingLifeRatio(), 1.0);
  EXPECT_EQ(list.NextStep(), 1);
  EXPECT_DOUBLE_EQ(list.GetRemainingLifeRatio(), 0.75);
  EXPECT_EQ(list.NextStep(), 1);
  EXPECT_EQ(list.GetCurrentPath(), "C");
  EXPECT_EQ(list.m_highestGroup, 1);
  EXPECT_EQ(list.GetGroupLife(), 500);
  EXPECT_EQ(list.CountLaterGroups(), 0);
  EXPECT_EQ(list.NextStep(), 1);
  EXPECT_EQ(list.GetCurrentPath(), "");  // the sequence is over
  EXPECT_EQ(list.NextStep(), 0);
  EXPECT_EQ(list.m_currentIndex, 3);
}

// The life bar fills in again for the first step of each group (and an only step), never for
// a later step of a group, whose bar stands full.
TEST(BossStepList, FirstStepOfEachGroup) {
  BossStepList single;
  single.AddStep(0, 0, "A");
  single.m_currentIndex = 0;
  EXPECT_TRUE(single.IsFirstOfGroup());  // an only step, whatever its life

  BossStepList list = Plural(1000, 3000, 500);
  const bool expected[] = {true, false, true};
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    list.GetCurrentPath();  // as the hand-over does: the step's group is reached
    EXPECT_EQ(list.IsFirstOfGroup(), expected[step]);
    list.NextStep();
  }
  EXPECT_FALSE(BossStepList().IsFirstOfGroup());
}

TEST(BossStepList, RatiosOfLifelessGroupsAreZero) {
  EXPECT_DOUBLE_EQ(BossStepList().GetRemainingLifeRatio(), 0.0);
  // Lives read from script text can cancel out: the group's life is then 0.
  BossStepList list = Plural(5, -5, 0);
  list.GetCurrentPath();
  list.NextStep();
  EXPECT_EQ(list.GetGroupLife(), 0);
  EXPECT_DOUBLE_EQ(list.GetRemainingLifeRatio(), 0.0);
  // Sums wrap instead of overflowing.
  BossStepList big = Plural(0x7FFFFFFF, 1, 0);
  EXPECT_EQ(big.GetGroupLife(), static_cast<int32_t>(0x80000000u));
}

}  // namespace
