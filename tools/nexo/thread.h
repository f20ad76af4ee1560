// The library's thread object and its recursive lock. nexo::Thread runs _Run on a thread of its
// own and carries a status that the body polls to learn that it should stop; nexo::CriticalSection
// knows its owner and may be entered again by it; nexo::Lock holds one for a scope.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace nexo {

class Thread {
 public:
  enum Status : int32_t { kRunning = 0, kStopped = 1, kStopRequested = 2 };
  // What Join returns: the thread ended (or none was attached), or the time ran out first.
  static constexpr uint32_t kJoined = 0;
  static constexpr uint32_t kTimedOut = 258;
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

  Thread() = default;
  // Asks a running body to stop and waits for it without limit.
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts a new body. One still running is asked to stop and waited for first, and an ended
  // one not yet joined is joined, so one object never runs two bodies.
  virtual void Start();
  // Asks a running body to stop; does not wait.
  virtual void Stop();
  // Waits up to milliseconds (kInfinite: no limit) for the body to end; kJoined at once when
  // no thread is attached. A wait that runs out leaves the thread attached and the status as it
  // is.
  uint32_t Join(uint32_t milliseconds = kInfinite);

  Status GetStatus() const { return static_cast<Status>(status_.load()); }
  std::thread::id GetThreadId() const { return id_; }

 protected:
  // The body; it ends its work when the status is anything but running.
  virtual void _Run() = 0;
  // Joins without limit; for derived destructors, which must end the body while their own
  // members still exist.
  void StopAndJoin();

 private:
  void Entry();

  std::thread thread_;
  std::thread::id id_;
  std::atomic<int32_t> status_{kStopped};
  std::mutex finished_mutex_;
  std::condition_variable finished_changed_;
  bool finished_ = true;
};

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  // The owner enters again without waiting; anyone else waits for the section.
  void Enter();
  // Throws "CriticalSection：LockしていないのにUnlockしようとしました" when the calling thread does
  // not hold the section.
  void Leave();
  // Leave for destructors: the caller holds the section.
  void LeaveHeld() noexcept;
  bool IsHeldByCaller() const { return owner_.load() == std::this_thread::get_id(); }

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int32_t count_ = 0;  // touched only by the owner
};

class Lock {
 public:
  explicit Lock(CriticalSection& section) : section_(section) { section_.Enter(); }
  ~Lock() { section_.LeaveHeld(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  CriticalSection& section_;
};

}  // namespace nexo
