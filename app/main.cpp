// Program entry of the engine.
#include "app/bramble_app.h"
#include "app/run_settings.h"
#include "platform/quit_request.h"
#include "platform/single_instance.h"

int main() {
  // A second copy ends at once, silently.
  plat::SingleInstance instance("qv_lar_mutex");
  if (!instance.Acquired()) return 0;
  // Before the window system starts: SIGTERM and SIGINT then end the engine also while a
  // script runs without yielding.
  plat::InstallQuitSignalHandlers();
  auto* app = new CBRAMBLEApp;
  ApplyRunSettings(*app);
  app->Start();
  app->Run();
  delete app;
  return 0;
}
