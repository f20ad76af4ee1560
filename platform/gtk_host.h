// GTK start-up, shared by every module that opens a GTK window or dialog. GTK is started on
// first use only, and never sets the process locale (numbers are read and printed in "C").
#pragma once

namespace plat {

// True when GTK runs (a display exists).
bool EnsureGtk();
// True once GTK has been started.
bool GtkStarted();
// Runs one pending GTK event if there is one; true when it ran one.
bool PumpOneGtkEvent();

}  // namespace plat
