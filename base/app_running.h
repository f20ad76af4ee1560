// Whether the application's loop is to go on, for the layers below the application: objects
// that run script code from their destructors (a stage script's "Finalize") skip it once the
// program is ending.
#pragma once

#include <cstdint>

// True while the registered running flag is 1; true also when no application registered one
// (tests and tools that make game objects without it).
bool ApplicationRunning();
// The application registers its running flag; null forgets it.
void SetApplicationRunningFlag(const int32_t* flag);
