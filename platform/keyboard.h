// The keyboard device: the up/down state of every key by keyboard code (platform/dik_codes.h).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/dik_codes.h"

namespace inp {

// Bit 7 of a key's state byte: the key is down.
constexpr uint8_t kKeyDownBit = 0x80;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The state now: byte k belongs to the key with code k, bit 7 set while it is down.
  virtual void GetState(uint8_t state[kKeyCodeCount]) = 0;
};

// The system keyboard, kept from SDL's key events as they enter SDL's queue (an event watch, so
// the application's loop still receives and handles every event itself). Injected events
// (SDL_PushEvent) count like real ones. A lost window focus lets every key go up. Needs SDL's
// events subsystem running (the SDL input system starts it).
std::unique_ptr<Keyboard> OpenSdlKeyboard();

}  // namespace inp
