/*
 * Tries to start GTK once, remembers the outcome and runs its events one at a time.
 */
#include "platform/gtk_host.h"

#include <gtk/gtk.h>

namespace plat {
namespace {
int g_state = 0;  // 0 not tried, 1 running, -1 unavailable
}

bool EnsureGtk() {
  if (g_state == 0) {
    // Must precede gtk_init_check, which would otherwise set the locale.
    gtk_disable_setlocale();
    g_state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
  }
  return g_state == 1;
}

bool GtkStarted() { return g_state == 1; }

bool PumpOneGtkEvent() {
  if (g_state != 1 || !gtk_events_pending()) return false;
  gtk_main_iteration_do(FALSE);
  return true;
}

}  // namespace plat
