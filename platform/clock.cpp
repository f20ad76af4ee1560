#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace plat {
namespace {

// Milliseconds counted from the first use. A sleep ends at the tick n milliseconds after the
// current one, as a 1 ms system timer wakes sleepers: the fraction of a millisecond already
// spent and the wake-up delay then never add up from frame to frame.
class SteadyClock : public Clock {
 public:
  uint32_t NowMs() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - origin_);
    return static_cast<uint32_t>(ms.count());
  }
  void SleepMs(uint32_t ms) override {
    if (ms == 0) {
      std::this_thread::yield();
      return;
    }
    uint64_t tick = uint64_t{NowMs()} + ms;
    std::this_thread::sleep_until(origin_ + std::chrono::milliseconds(tick));
  }

 private:
  const std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

Clock* g_process_clock = nullptr;

}  // namespace

Clock& SystemClock() {
  static SteadyClock clock;
  return clock;
}

Clock& ProcessClock() { return g_process_clock != nullptr ? *g_process_clock : SystemClock(); }

void SetProcessClock(Clock* clock) { g_process_clock = clock; }

}  // namespace plat
