#include "platform/clock.h"

#include <SDL.h>

namespace plat {
namespace {

class SdlClock : public Clock {
 public:
  // SDL_GetTicks needs no subsystem started; the delay goes straight to the OS.
  uint32_t NowMs() override { return SDL_GetTicks(); }
  void SleepMs(uint32_t ms) override { SDL_Delay(ms); }
};

Clock* g_process_clock = nullptr;

}  // namespace

Clock& SystemClock() {
  static SdlClock clock;
  return clock;
}

Clock& ProcessClock() { return g_process_clock != nullptr ? *g_process_clock : SystemClock(); }

void SetProcessClock(Clock* clock) { g_process_clock = clock; }

}  // namespace plat
