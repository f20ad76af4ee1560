// The millisecond clock and sleep that pacing and timing read (the multimedia timer of the
// original platform). Injectable: tests put a fake clock in its place and get exact numbers.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps around like a 32-bit timer.
  virtual uint32_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

// The real clock (the monotonic clock in whole milliseconds).
Clock& SystemClock();

// The clock the engine reads: the system clock unless a test has put another in its place.
Clock& ProcessClock();
// Replaces the process clock; null puts the system clock back.
void SetProcessClock(Clock* clock);

// The clock of a stepped run: time moves only by the sleeps, each of which returns at once. The
// loop then runs as fast as it can while everything that reads the clock sees a steady 60
// frames a second, the same on every run.
class SteppingClock : public Clock {
 public:
  explicit SteppingClock(uint32_t start_ms = 0) : now_(start_ms) {}
  uint32_t NowMs() override { return now_; }
  void SleepMs(uint32_t ms) override { now_ += ms; }

 private:
  uint32_t now_;
};

// Test double: time moves only when told to or when something sleeps; every sleep is kept.
class FakeClock : public Clock {
 public:
  explicit FakeClock(uint32_t start_ms = 0) : now_(start_ms) {}
  uint32_t NowMs() override { return now_; }
  void SleepMs(uint32_t ms) override {
    sleeps_.push_back(ms);
    now_ += ms;
  }
  void Advance(uint32_t ms) { now_ += ms; }
  void Set(uint32_t ms) { now_ = ms; }
  const std::vector<uint32_t>& Sleeps() const { return sleeps_; }
  void ClearSleeps() { sleeps_.clear(); }

 private:
  uint32_t now_;
  std::vector<uint32_t> sleeps_;
};

}  // namespace plat
