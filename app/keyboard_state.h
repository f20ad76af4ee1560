// The keyboard states the frame sequence reads (the screenshot, speed and return-to-title
// keys), by DirectInput key code. The input object takes this place when it exists: it has
// the same two operations.
#pragma once

#include <array>
#include <cstdint>

class IFrameKeyboard {
 public:
  // The per-frame states of a key.
  enum State : int32_t { kFree = 0, kPush = 1, kPull = 2, kHold = 3 };

  virtual ~IFrameKeyboard() = default;
  // Advances every key's state from the keys' physical state (once per worked frame).
  virtual void Update() = 0;
  // The state of keyboard code 0 to 255 as the last Update left it.
  virtual int32_t GetKeyboardKeyState(int code) const = 0;
};

// A key state advanced by one frame: pressed again right after a release goes straight to hold.
constexpr int32_t AdvanceKeyState(int32_t state, bool down) {
  if (down) return state != IFrameKeyboard::kFree ? IFrameKeyboard::kHold : IFrameKeyboard::kPush;
  return (state == IFrameKeyboard::kPush || state == IFrameKeyboard::kHold) ? IFrameKeyboard::kPull
                                                                            : IFrameKeyboard::kFree;
}

// The keyboard as the window's key events leave it.
class CEventKeyboard : public IFrameKeyboard {
 public:
  void Update() override;
  int32_t GetKeyboardKeyState(int code) const override;

 private:
  std::array<int32_t, 256> m_states{};
};
