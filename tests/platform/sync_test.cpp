// Event groups: auto-reset signals delivered in the order they were set, and the quiet wait the
// stream tests rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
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

// The wait for a thread just started ends once the thread has begun its first wait: also when a
// signal set before it got there ends that wait at once and the thread then needs a lock the
// caller holds (a stream's start once hung so on a late notification), and when the thread
// leaves without waiting.
TEST(Sync, WaitForWaiterEndsOnceAStartedThreadBeginsItsWaitWhateverIsSignalled) {
  enum Start { kNothingSignalled, kASignalWaiting, kLeavesWithoutWaiting };
  for (Start start : {kNothingSignalled, kASignalWaiting, kLeavesWithoutWaiting}) {
    SCOPED_TRACE(start);
    plat::EventGroup g(2);
    std::mutex held;
    std::unique_lock lock(held);
    const plat::EventGroup::WaiterTicket ticket = g.EnterWaiter();
    if (start == kASignalWaiting) g.Set(0);
    std::atomic<int> got{-1};
    std::thread t([&] {
      if (start != kLeavesWithoutWaiting) {
        got = g.WaitAny();
        std::lock_guard needs(held);
      }
      g.LeaveWaiter();
    });
    g.WaitForWaiter(ticket);
    lock.unlock();
    if (start == kNothingSignalled) g.Set(1);
    t.join();
    EXPECT_EQ(got.load(), start == kASignalWaiting ? 0 : start == kNothingSignalled ? 1 : -1);
  }
}

}  // namespace
