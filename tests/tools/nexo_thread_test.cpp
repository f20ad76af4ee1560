// Threads and the recursive lock: stop requests never lost, restarts without ending the
// program, and the owner rule of the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/cp932.h"
#include "tools/nexo/thread.h"

namespace {

using namespace std::chrono_literals;

// A body that counts how often it ran and polls the status until asked to stop, noting what it
// saw first.
class Poller : public nexo::Thread {
 public:
  ~Poller() override { StopAndJoin(); }
  std::atomic<int> runs{0};
  std::atomic<bool> stop_seen{false};
  std::atomic<bool> polling{false};

 protected:
  void _Run() override {
    ++runs;
    while (GetStatus() == kRunning) {
      polling = true;
      std::this_thread::sleep_for(1ms);
    }
    stop_seen = GetStatus() == kStopRequested;
  }
};

class Once : public nexo::Thread {
 public:
  ~Once() override { StopAndJoin(); }
  std::atomic<int> runs{0};
  bool throws = false;

 protected:
  void _Run() override {
    ++runs;
    if (throws) throw std::runtime_error("x");
  }
};

void WaitUntil(const std::function<bool()>& cond) {
  auto end = std::chrono::steady_clock::now() + 20s;
  while (!cond() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
}

TEST(Thread, JoinWithoutAThreadReturnsAtOnce) {
  Once t;
  EXPECT_EQ(t.Join(), nexo::Thread::kJoined);
  EXPECT_EQ(t.GetStatus(), nexo::Thread::kStopped);
}

TEST(Thread, AStopRightAfterStartIsNeverLost) {
  for (int i = 0; i < 50; ++i) {
    Poller p;
    p.Start();
    p.Stop();
    // The body polls until told to stop, so it cannot have ended yet: the request stands.
    ASSERT_EQ(p.GetStatus(), nexo::Thread::kStopRequested);
    p.Join();
    EXPECT_EQ(p.runs, 1);
    EXPECT_TRUE(p.stop_seen);
  }
}

TEST(Thread, StartOnARunningBodyStopsAndWaitsForItThenRunsANewOne) {
  Poller p;
  p.Start();
  WaitUntil([&] { return p.polling.load(); });
  p.Start();
  EXPECT_TRUE(p.stop_seen);  // the first body was asked to stop and had ended
  WaitUntil([&] { return p.runs == 2; });
  EXPECT_EQ(p.runs, 2);
}

TEST(Thread, AnEndedButUnjoinedBodyIsJoinedBeforeTheNextStartAndAThrowIsNoStuckStatus) {
  Once t;
  t.throws = true;
  t.Start();
  WaitUntil([&] { return t.GetStatus() == nexo::Thread::kStopped; });
  EXPECT_EQ(t.GetStatus(), nexo::Thread::kStopped);
  t.throws = false;
  t.Start();  // a second std::thread over a joinable one would end the program
  t.Join();
  EXPECT_EQ(t.runs, 2);
}

TEST(Thread, ATimedJoinThatRunsOutLeavesTheThreadAttached) {
  Poller p;
  p.Start();
  EXPECT_EQ(p.Join(5), nexo::Thread::kTimedOut);
  EXPECT_EQ(p.GetStatus(), nexo::Thread::kRunning);
  p.Stop();
  EXPECT_EQ(p.Join(), nexo::Thread::kJoined);
  EXPECT_EQ(p.GetStatus(), nexo::Thread::kStopped);
}

// Notes in a flag outside the object that its body saw the stop request and returned.
class Reporting : public nexo::Thread {
 public:
  explicit Reporting(std::atomic<int>* state) : state_(state) {}
  ~Reporting() override { StopAndJoin(); }

 protected:
  void _Run() override {
    *state_ = 1;
    while (GetStatus() == kRunning) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);  // a slow end: the destructor must still wait for it
    *state_ = GetStatus() == kStopRequested ? 2 : 3;
  }

 private:
  std::atomic<int>* state_;
};

TEST(Thread, DestroyingARunningObjectStopsTheBodyAndWaitsForIt) {
  std::atomic<int> state{0};
  {
    Reporting r(&state);
    r.Start();
    WaitUntil([&] { return state == 1; });
  }
  EXPECT_EQ(state, 2);
}

TEST(CriticalSection, TheOwnerEntersAgainAndOnlyItMayLeave) {
  nexo::CriticalSection s;
  const std::string text = cp932::Lit("CriticalSection：LockしていないのにUnlockしようとしました");
  s.Enter();
  s.Enter();
  std::string other_error;
  std::thread([&] {
    try {
      s.Leave();
    } catch (const std::exception& e) {
      other_error = e.what();
    }
  }).join();
  EXPECT_EQ(other_error, text);
  s.Leave();
  s.Leave();
  std::atomic<bool> taken{false};
  std::thread([&] {
    nexo::Lock hold(s);
    taken = true;
  }).join();
  EXPECT_TRUE(taken);
  try {
    s.Leave();
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(e.what(), text);
  }
}

TEST(CriticalSection, ALockHeldByAnotherThreadMakesTheCallerWait) {
  nexo::CriticalSection s;
  std::atomic<int> order{0};
  std::atomic<int> inner{0};
  s.Enter();
  std::thread t([&] {
    nexo::Lock hold(s);
    inner = ++order;
  });
  std::this_thread::yield();
  int mine = ++order;
  s.Leave();
  t.join();
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(inner, 2);
}

}  // namespace
