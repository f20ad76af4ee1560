// An input system that plays a script of keyboard keys: each key held over a range of frames,
// where a frame is one reading of the keyboard (the input object reads it once per update). It
// stands below the virtual keys and the replay recording, so a scripted play is recorded and
// replayed like one played by hand. No mouse movement and no joypads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_system.h"

namespace inp {

struct ScriptedKey {
  int64_t first_frame;  // the first reading that finds it down
  int64_t last_frame;   // the last one
  uint8_t code;         // keyboard code (platform/dik_codes.h)
};

// Reads a key script: one key per line, "first last code" (decimal frames, the code decimal or
// 0x hexadecimal); blank lines and lines starting with '#' are skipped. False, with the line's
// number in `error`, for a line that does not read so.
bool ParseKeyScript(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error);

std::unique_ptr<InputSystem> CreateScriptedInputSystem(std::vector<ScriptedKey> keys);

}  // namespace inp
