// Threads, events and locks for the sound streams: auto-reset events that one thread waits on
// in groups, signalled in the order they were set; std::thread and std::mutex do the rest.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace plat {

class EventGroup;

// One auto-reset event of a group: Set signals it; a wait that returns it clears it. Setting an
// event that is already signalled changes nothing (the signal is not counted twice).
class AutoEvent {
 public:
  AutoEvent() = default;
  AutoEvent(EventGroup* group, int index) : group_(group), index_(index) {}
  void Set() const;
  bool IsValid() const { return group_ != nullptr; }
  int Index() const { return index_; }

 private:
  EventGroup* group_ = nullptr;
  int index_ = -1;
};

// A fixed set of auto-reset events that one thread waits on together (the stand-in for a
// WaitForMultipleObjects on auto-reset events). Waits return the events in the order they were
// signalled, so a waiter that falls behind still sees the notifications in their true order.
class EventGroup {
 public:
  explicit EventGroup(int count);
  EventGroup(const EventGroup&) = delete;
  EventGroup& operator=(const EventGroup&) = delete;

  AutoEvent Get(int index) { return AutoEvent(this, index); }
  void Set(int index);
  // Clears every signal.
  void Reset();
  // Blocks without a timeout until an event is signalled; returns its index and clears it.
  int WaitAny();

  // What WaitForWaiter waits past: the waits begun and the waiters left so far.
  struct WaiterTicket {
    uint64_t waits = 0;
    uint64_t leaves = 0;
  };

  // A thread that will wait on the group announces itself, and says when it has left for good;
  // WaitQuiet uses this to tell "the waiter has handled everything" from "no waiter".
  WaiterTicket EnterWaiter();
  void LeaveWaiter();
  // Blocks until no waiter is in, or no event is signalled and the waiter sits in WaitAny; false
  // when the timeout passes first. Tests use it to let a stream finish its refills.
  bool WaitQuiet(std::chrono::milliseconds timeout);
  // Blocks until a WaitAny has begun, or a waiter has left, since the EnterWaiter that gave the
  // ticket: for a thread just started whose first step is WaitAny, so no timeout. It depends on
  // no signal and no other lock: a wait that a signal ends at once counts too.
  void WaitForWaiter(const WaiterTicket& ticket);

 private:
  bool QuietLocked() const;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> signalled_;
  std::deque<int> order_;
  int waiters_in_ = 0;
  int waiters_blocked_ = 0;
  uint64_t waits_begun_ = 0;
  uint64_t waiters_left_ = 0;
};

}  // namespace plat
