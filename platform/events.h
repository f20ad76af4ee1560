// The window system's events as window messages: each SDL event becomes at most one message
// for the window objects (the numbers and parameter packing Win32 used, so that handlers read
// as their descriptions do). Key states are the input object's (platform/keyboard.h).
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace plat {

// Message numbers. Only these reach window objects; others are never produced.
enum WindowMessageId : unsigned {
  kWmCreate = 0x0001,
  kWmDestroy = 0x0002,
  kWmMove = 0x0003,
  kWmSize = 0x0005,
  kWmPaint = 0x000F,
  kWmClose = 0x0010,
  kWmQuit = 0x0012,
  kWmActivateApp = 0x001C,
  kWmGetMinMaxInfo = 0x0024,
  kWmNotify = 0x004E,
  kWmKeyDown = 0x0100,
  kWmSysChar = 0x0106,
  kWmCommand = 0x0111,
  kWmMouseMove = 0x0200,
  kWmLButtonDown = 0x0201,
  kWmLButtonUp = 0x0202,
  kWmRButtonDown = 0x0204,
  kWmRButtonUp = 0x0205,
  kWmMButtonDown = 0x0207,
  kWmMButtonUp = 0x0208,
  kWmEnterMenuLoop = 0x0211,
  kWmExitMenuLoop = 0x0212,
};

// Virtual-key codes in WM_KEYDOWN's wParam (letters and digits are their upper-case ASCII).
enum VirtualKeyCode : unsigned {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,
  kVkPause = 0x13,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkNumpad0 = 0x60,
  kVkF1 = 0x70,
  kVkF12 = 0x7B,
};

struct WindowMessage {
  WindowId window = 0;
  unsigned message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

// Two 16-bit values in one parameter, low word first (client coordinates, sizes).
constexpr intptr_t MakeLParam(int low, int high) {
  return static_cast<intptr_t>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}

struct Event {
  enum Kind { kNothing, kMessage, kQuit };
  Kind kind = kNothing;
  WindowMessage message;  // for kMessage
};

// Takes one waiting event and translates it; false when none waits. An event with no message
// (a key release, an unknown kind) comes back as kNothing.
bool PollEvent(Event* event);
// Queues a message behind the waiting events (PostMessage).
void PostMessage(WindowId window, unsigned message, uintptr_t wparam, intptr_t lparam);
// Queues the end of the message loop (PostQuitMessage).
void PostQuitMessage();

}  // namespace plat
