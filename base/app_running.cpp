/*
 * Reads the flag through a borrowed pointer, which must stay valid while registered.
 */
#include "base/app_running.h"

namespace {
const int32_t* g_runningFlag = nullptr;
}  // namespace

bool ApplicationRunning() { return g_runningFlag == nullptr || *g_runningFlag == 1; }

void SetApplicationRunningFlag(const int32_t* flag) { g_runningFlag = flag; }
