// The keyboard states the frame sequence reads (the screenshot, speed and return-to-title
// keys), by keyboard code, behind an interface so that tests of the frame can script them.
#pragma once

#include <cstdint>

class IFrameKeyboard {
 public:
  // The per-frame states of a key (the input object's KEY_FREE to KEY_HOLD).
  enum State : int32_t { kFree = 0, kPush = 1, kPull = 2, kHold = 3 };

  virtual ~IFrameKeyboard() = default;
  // The input object's per-frame update (once per worked frame).
  virtual void Update() = 0;
  // The state of keyboard code 0 to 255 as the last update left it.
  virtual int32_t GetKeyboardKeyState(int code) const = 0;
};

// The input object's keyboard (free keys and no update while there is none).
class CInputObjectKeyboard : public IFrameKeyboard {
 public:
  void Update() override;
  int32_t GetKeyboardKeyState(int code) const override;
};
