// Program entry of the engine.
#include "app/bramble_app.h"
#include "app/run_settings.h"
#include "platform/single_instance.h"

int main() {
  // A second copy ends at once, silently.
  plat::SingleInstance instance("qv_lar_mutex");
  if (!instance.Acquired()) return 0;
  auto* app = new CBRAMBLEApp;
  ApplyRunSettings(*app);
  app->Start();
  app->Run();
  delete app;
  return 0;
}
