#include "tools/nexo/application.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/cp932.h"
#include "platform/ui.h"
#include "tools/nexo/logger.h"
#include "tools/nexo/script_value.h"
#include "tools/nexo/texts.h"

namespace nexo {
namespace {

Application* g_instance = nullptr;

class UiPump : public MessagePump {
 public:
  bool HasMessage() override { return ui::HasPending(); }
  bool GetAndDispatch() override { return ui::DispatchOne() != ui::Pumped::kQuit; }
};

void Log(const char* utf8) { Logger::WriteTop(cp932::Lit(utf8)); }

}  // namespace

// The script runtime's process-wide type manager: built by static initialisation and destroyed
// at exit, though nothing in the tool uses it. It lives here, in a file every program of the
// library links, so that the linker keeps it.
ScriptTypeManager g_processTypeManager;

void MessagePump::Sleep() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

// The platform's controls are started by the program before any window exists (GTK must be up
// before the main window is made), not here.
Application::Application() = default;

Application::~Application() {
  if (g_instance == this) g_instance = nullptr;
}

Application* Application::GetInstance() { return g_instance; }

bool Application::Initialize() {
  if (g_instance != nullptr) return false;
  g_instance = this;
  module_ = this;
  running_ = true;
  active_ = true;
  return true;
}

bool Application::Run() {
  if (!running_) return false;
  UiPump ui_pump;
  MessagePump& pump = pump_ != nullptr ? *pump_ : static_cast<MessagePump&>(ui_pump);

  try {
    if (!_Initialize()) throw std::runtime_error(cp932::Lit(text::kInitFailed));
  } catch (const std::exception& e) {
    Logger::WriteTop(e.what());
    Log(text::kInitAborted);
    running_ = false;
  } catch (...) {
    Log(text::kInitAborted);
    running_ = false;
  }

  while (running_) {
    if (pump.HasMessage()) {
      if (!pump.GetAndDispatch()) break;
      continue;
    }
    if (!active_) {
      pump.Sleep();
      continue;
    }
    try {
      if (!_Loop()) break;
    } catch (const std::exception& e) {
      Logger::WriteTop(e.what());
      Log(text::kLoopFailed);
      break;
    }
  }

  running_ = false;
  try {
    if (!_Finalize()) throw std::runtime_error(cp932::Lit(text::kFinalizeFailed));
  } catch (const std::exception& e) {
    Logger::WriteTop(e.what());
    Log(text::kFinalizeAborted);
  } catch (...) {
    Log(text::kFinalizeAborted);
  }
  return true;
}

}  // namespace nexo
