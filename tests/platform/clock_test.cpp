/*
 * Checks that the process-wide clock can be swapped for a fake one and that the real clock's sleep
 * lasts long enough.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, TheProcessClockCanBeReplacedAndPutBack) {
  plat::FakeClock fake(5000);
  EXPECT_EQ(&plat::ProcessClock(), &plat::SystemClock());
  plat::SetProcessClock(&fake);
  plat::ProcessClock().SleepMs(16);
  EXPECT_EQ(plat::ProcessClock().NowMs(), 5016u);
  EXPECT_EQ(fake.Sleeps(), (std::vector<uint32_t>{16}));
  // Null selects the system clock again; without this, later tests would reach a fake that died
  // with this scope.
  plat::SetProcessClock(nullptr);
  EXPECT_EQ(&plat::ProcessClock(), &plat::SystemClock());
}

TEST(Clock, TheSystemClockSleepsAtLeastTheTimeAsked) {
  plat::Clock& c = plat::SystemClock();
  uint32_t before = c.NowMs();
  c.SleepMs(15);
  EXPECT_GE(c.NowMs() - before, 15u);
}

}  // namespace
