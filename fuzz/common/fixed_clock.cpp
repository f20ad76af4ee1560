// Linked into every fuzz target: the engine's clock there starts at 0 and moves only by the
// sleeps of whoever sleeps on it. A play reads it for its stage's start time and its random
// seed, so with the real clock one input would play otherwise from run to run, and the fuzz
// tests' runs from a fixed seed would part ways.
#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace {

class FuzzClock : public plat::Clock {
 public:
  uint32_t NowMs() override { return now_.load(); }
  void SleepMs(uint32_t ms) override { now_ += ms; }

 private:
  std::atomic<uint32_t> now_{0};
};

const bool kClockSet = [] {
  static FuzzClock clock;
  plat::SetProcessClock(&clock);
  return true;
}();

}  // namespace
