// The services CBRAMBLEApp::Frame reaches, for tests that run frames without Initialize: the
// application on a test clock and keyboard, both frame-rate controllers and the game task
// manager. The graphics object (fake or real) is the test's own and must outlive this.
#pragma once

#include <memory>

#include "app/bramble_app.h"
#include "app/keyboard_state.h"
#include "app/w_task_manager.h"
#include "base/config.h"
#include "base/frame_rate.h"
#include "platform/clock.h"

class FrameServices {
 public:
  FrameServices(plat::Clock& clock, IFrameKeyboard& keys) : rate(clock), rate_auto(clock) {
    AppConfig() = ConfigBlock{};
    SetDisplayPacing(false);
    app.SetClock(clock);
    app.SetKeyboard(&keys);
    app.m_running = 1;
    app.m_active = 1;
    rate_auto.ResetSkip();
  }
  // The members end in the reverse of their order here, as Finalize ends the services: the
  // tasks first, while the controllers they may read still exist.
  ~FrameServices() { AppConfig() = ConfigBlock{}; }
  FrameServices(const FrameServices&) = delete;
  FrameServices& operator=(const FrameServices&) = delete;

  // Each constructor sets its global pointer (g_pApp, g_pFrameRate, g_pFrameRateAuto,
  // g_pTaskManager) and each destructor clears it.
  CBRAMBLEApp app;
  CFrameRate rate;
  CFrameRateAuto rate_auto;
  std::unique_ptr<CWTaskManager> tasks = std::make_unique<CWTaskManager>();
};
