// The tool's application: the library's loop, whose idle turns sleep 10 ms. A request to end
// the program from outside (a signal, as when the session ends) reaches the window as its close
// message, so a running job is finished and the settings are written as on any close.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ui.h"
#include "tools/archiver/main_window.h"
#include "tools/nexo/application.h"

class EApplication : public nexo::Singleton<EApplication>, public nexo::Application {
 public:
  // Set by the signal handler (lock-free, so safe there).
  static inline std::atomic<bool> end_requested{false};

  bool _Loop() override {
    if (end_requested.exchange(false)) {
      MainWindow* w = MainWindow::GetInstance();
      if (w != nullptr && w->GetWindow() != nullptr && !w->GetWindow()->IsDestroyed()) {
        w->GetWindow()->Send(ui::kWmClose);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
  }
};
