#include "stg/world/stg_object_base.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/task_id.h"
#include "stg/world/items.h"
#include "stg/support/stg_fakes.h"

namespace {

TEST(ObjectBase, FreshObjectAndHit) {
  CSTGCharBase o;
  EXPECT_EQ(o.m_alpha, 255.0f);
  EXPECT_EQ(o.m_collisionToPlayer, 1);
  EXPECT_EQ(o.m_collisionToObject, 1);
  EXPECT_EQ(o.m_autoDelete, 1);
  EXPECT_EQ(o.m_hitFlag, 0);
  EXPECT_EQ(o.m_speed, 0.0f);
  EXPECT_TRUE(o.m_text.empty());
  CSTGObjectBase& base = o;
  base.Hit();
  base.Hit();
  EXPECT_EQ(o.m_hitFlag, 1);
}

TEST(ObjectBase, AngleToPlayerWithoutPlayerIs90) {
  CSTGObjectBase o;
  o.m_x = 100;
  o.m_y = 5;
  EXPECT_EQ(o.ComputeAngleToPlayer(), 90.0);  // no task manager at all
  stg_fakes::TaskManager tm;
  EXPECT_EQ(o.ComputeAngleToPlayer(), 90.0);  // no task 1006
  tm.AddTask(new CTaskWorkSpace, TASK_PLAYER, 1, 3);
  EXPECT_EQ(o.ComputeAngleToPlayer(), 90.0);  // a task 1006 that is no game object
}

// Degrees through 180 / 3.14, normalised into [0, 360).
TEST(ObjectBase, AngleToPlayer) {
  stg_fakes::TaskManager tm;
  auto* player = new CSTGCharBase;
  tm.AddTask(player, TASK_PLAYER, 1, 3);
  const double pi = 3.14159265358979323846;
  const double k = 180.0 / 3.14;
  struct Case {
    float ox, oy, px, py;
    double expected;
  } cases[] = {
      {0, 0, -10, 0, pi * k},              // 180.0913, not 180
      {50, 10, 50, 200, pi / 2 * k},       // straight down the screen: near 90
      {0, 0, 10, 0, 0.0},
      {0, 0, 10, -10, 360.0 - pi / 4 * k},  // up the screen: below 0, so + 360
      {0, 0, -10, -0.001f, 360.0 - (pi - 0.0001) * k},  // just past -180 degrees
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ox << "," << c.oy << " -> " << c.px << "," << c.py);
    CSTGObjectBase o;
    o.m_x = c.ox;
    o.m_y = c.oy;
    player->m_x = c.px;
    player->m_y = c.py;
    EXPECT_NEAR(o.ComputeAngleToPlayer(), c.expected, 1e-6);
    // One form: an item homing on the player turns by the very same bits.
    CSTGItem_Bonus item(0, 0, 0);
    item.m_x = c.ox;
    item.m_y = c.oy;
    EXPECT_EQ(item.ComputeAngleToPlayer(), o.ComputeAngleToPlayer());
    EXPECT_EQ(AngleToPlayerFrom(c.ox, c.oy, c.px, c.py), o.ComputeAngleToPlayer());
  }
}

}  // namespace
