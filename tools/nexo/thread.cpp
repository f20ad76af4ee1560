#include "tools/nexo/thread.h"

#include <chrono>
#include <stdexcept>

#include "platform/cp932.h"
#include "tools/nexo/texts.h"

namespace nexo {

Thread::~Thread() { StopAndJoin(); }

void Thread::StopAndJoin() {
  Stop();
  Join(kInfinite);
}

void Thread::Start() {
  if (GetStatus() != kStopped) {
    Stop();
    Join(kInfinite);
  }
  // An ended body not yet joined: replacing a joinable std::thread would end the program.
  if (thread_.joinable()) Join(kInfinite);
  {
    std::lock_guard<std::mutex> lock(finished_mutex_);
    finished_ = false;
  }
  // Running before the thread exists, so that a Stop right after Start is never lost.
  status_ = kRunning;
  thread_ = std::thread([this] { Entry(); });
  id_ = thread_.get_id();
}

void Thread::Stop() {
  int32_t running = kRunning;
  status_.compare_exchange_strong(running, kStopRequested);
}

uint32_t Thread::Join(uint32_t milliseconds) {
  if (!thread_.joinable()) return kJoined;
  if (milliseconds != kInfinite) {
    std::unique_lock<std::mutex> lock(finished_mutex_);
    if (!finished_changed_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                    [this] { return finished_; })) {
      return kTimedOut;
    }
  }
  thread_.join();
  id_ = std::thread::id();
  status_ = kStopped;
  return kJoined;
}

void Thread::Entry() {
  try {
    _Run();
  } catch (...) {
    // Swallowed as the thread's end; the status is set below all the same.
  }
  status_ = kStopped;
  {
    std::lock_guard<std::mutex> lock(finished_mutex_);
    finished_ = true;
  }
  finished_changed_.notify_all();
}

void CriticalSection::Enter() {
  if (IsHeldByCaller()) {
    ++count_;
    return;
  }
  mutex_.lock();
  count_ = 1;
  owner_ = std::this_thread::get_id();
}

void CriticalSection::Leave() {
  if (!IsHeldByCaller()) throw std::runtime_error(cp932::Lit(text::kUnlockWithoutLock));
  LeaveHeld();
}

void CriticalSection::LeaveHeld() noexcept {
  if (!IsHeldByCaller()) return;
  if (--count_ == 0) {
    owner_ = std::thread::id();
    mutex_.unlock();
  }
}

}  // namespace nexo
