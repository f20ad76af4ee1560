// What the rest of the play knows of the running dialogue event (task 1012) of either language:
// its language and its step.
#pragma once

#include <cstdint>

class CTaskWorkSpace;

// The play's record of the running event's language (what the enemies' GetEventStep reads):
// set by an event when it is made, cleared when the running event goes (not when a second
// event that the task manager refused goes).
constexpr int32_t kEventKindWScript = 1;
constexpr int32_t kEventKindKW = 2;
void SetRunningEventKind(int32_t kind);
void ClearRunningEventKind(const CTaskWorkSpace* event);
// The step of the running event (task 1012) of either language; false without one.
bool GetRunningEventStep(double* step);
