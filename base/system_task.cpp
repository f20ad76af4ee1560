/*
 * Defines the shared system task pointer, null until something sets it.
 */
#include "base/system_task.h"

CSystemTask* g_pSystem = nullptr;
