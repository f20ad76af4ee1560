// Event groups: auto-reset signals delivered in the order they were set, and the quiet wait the
// stream tests rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sync.h"

namespace {

using namespace std::chrono_literals;

TEST(Sync, SignalsComeInTheOrderTheyWereSetAndCountOnce) {
  plat::EventGroup g(3);
  g.Set(2);
  g.Set(0);
  g.Set(2);  // already signalled: no second signal
  g.Get(1).Set();
  EXPECT_EQ(g.WaitAny(), 2);
  EXPECT_EQ(g.WaitAny(), 0);
  EXPECT_EQ(g.WaitAny(), 1);
  g.Set(5);  // outside the group: ignored
  g.Set(0);
  g.Reset();
  EXPECT_TRUE(g.WaitQuiet(0ms));
}

TEST(Sync, WaitQuietWaitsUntilTheWaiterHasHandledEverySignal) {
  plat::EventGroup g(2);
  std::atomic<int> handled{0};
  g.EnterWaiter();
  std::thread t([&] {
    for (;;) {
      int i = g.WaitAny();
      if (i == 1) break;
      std::this_thread::sleep_for(5ms);
      ++handled;
    }
    g.LeaveWaiter();
  });
  for (int k = 0; k < 3; ++k) {
    g.Set(0);
    ASSERT_TRUE(g.WaitQuiet(60s));  // a deadline for a hang, never met on time
    EXPECT_EQ(handled.load(), k + 1);
  }
  g.Set(1);
  t.join();
  EXPECT_TRUE(g.WaitQuiet(0ms));
}

TEST(Sync, WaitQuietWithoutATimeoutReturnsOnceAStartedWaiterWaits) {
  plat::EventGroup g(1);
  std::atomic<bool> started{false};
  g.EnterWaiter();
  std::thread t([&] {
    std::this_thread::sleep_for(20ms);  // a slow start, which the wait must not miss
    started = true;
    g.WaitAny();
    g.LeaveWaiter();
  });
  g.WaitQuiet();
  EXPECT_TRUE(started.load());
  g.Set(0);
  t.join();
}

}  // namespace
