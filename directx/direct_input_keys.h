// The engine's fourteen virtual keys: their keyboard codes and joypad entries, added in the
// order that replay blocks list recorded keys in.
#pragma once

#include "base/config.h"

class CDirectInput;

constexpr int kEngineVirtualKeyCount = 14;

// Sets joypad 0's stick threshold to the "Key" record's K6 and adds the fourteen virtual keys
// (pad 0, pad entries from K0-K5, K7, K8). A pad entry outside 0 to 31 leaves that key to the
// keyboard alone.
void AddEngineVirtualKeys(CDirectInput& input, const KeyConfigRecord& keys);
