/*
 * Keeps each group's pending events in a queue guarded by one mutex and one condition variable.
 * Set queues an index unless it is already pending, and WaitAny takes the oldest, so order_ and
 * signalled_ must change together. EnterWaiter, WaitAny and LeaveWaiter keep the counts that
 * WaitQuiet and WaitForWaiter test.
 */
#include "platform/sync.h"

namespace plat {

void AutoEvent::Set() const {
  if (group_ != nullptr) group_->Set(index_);
}

EventGroup::EventGroup(int count) : signalled_(count > 0 ? count : 0, false) {}

void EventGroup::Set(int index) {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int>(signalled_.size()) || signalled_[index]) return;
  signalled_[index] = true;
  order_.push_back(index);
  changed_.notify_all();
}

void EventGroup::Reset() {
  std::lock_guard lock(mutex_);
  signalled_.assign(signalled_.size(), false);
  order_.clear();
  changed_.notify_all();
}

int EventGroup::WaitAny() {
  std::unique_lock lock(mutex_);
  ++waiters_blocked_;
  ++waits_begun_;
  // Wakes threads in WaitQuiet and WaitForWaiter, whose conditions depend on the two counts just
  // raised.
  changed_.notify_all();
  changed_.wait(lock, [&] { return !order_.empty(); });
  --waiters_blocked_;
  int index = order_.front();
  order_.pop_front();
  signalled_[index] = false;
  changed_.notify_all();
  return index;
}

EventGroup::WaiterTicket EventGroup::EnterWaiter() {
  std::lock_guard lock(mutex_);
  ++waiters_in_;
  changed_.notify_all();
  return {waits_begun_, waiters_left_};
}

void EventGroup::LeaveWaiter() {
  std::lock_guard lock(mutex_);
  --waiters_in_;
  ++waiters_left_;
  changed_.notify_all();
}

bool EventGroup::QuietLocked() const {
  // A signalled waiter still counts as blocked until it has the mutex again, so the queue must be
  // empty too.
  return waiters_in_ == 0 || (order_.empty() && waiters_blocked_ >= waiters_in_);
}

bool EventGroup::WaitQuiet(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return QuietLocked(); });
}

void EventGroup::WaitForWaiter(const WaiterTicket& ticket) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return waits_begun_ > ticket.waits || waiters_left_ > ticket.leaves; });
}

}  // namespace plat
