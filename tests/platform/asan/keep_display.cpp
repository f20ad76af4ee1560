// A window held for the whole run keeps the display open, so the GL driver stays loaded until
// the leak check at the exit and the blocks it keeps are reported under its name (which the
// suppressions leave out) rather than under an unloaded module's.
#include <memory>
#include <string>

#include "platform/window.h"

namespace {

// Reachable from here until the process ends, so never itself a leak.
plat::GameWindow* const g_kept_window = [] {
  std::string error;
  return plat::GameWindow::Create("kept", 64, 64, false, &error).release();
}();

}  // namespace
