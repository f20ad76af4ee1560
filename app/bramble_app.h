// The application: start-up of every global service in its fixed order, the sequence of one
// frame, and the shut-down.
#pragma once

#include <cstdint>
#include <memory>

#include "app/game_app_base.h"
#include "app/keyboard_state.h"
#include "platform/input_system.h"

class CBRAMBLEApp : public CGameAppBase {
 public:
  CBRAMBLEApp();
  ~CBRAMBLEApp() override;

  int Initialize() override;
  int Finalize() override;
  int Frame() override;

  // Frames completed since Initialize (a frame ended by R or by an exception does not count).
  int32_t GetFrameCount() const { return m_frameCount; }

  // The key states the frame reads: the input object's, or a scripted one in tests.
  IFrameKeyboard& Keyboard() { return *m_keys; }
  void SetKeyboard(IFrameKeyboard* keys) { m_keys = keys != nullptr ? keys : m_ownKeys.get(); }
  // The devices the input object reads (before Initialize; a scripted keyboard for headless
  // plays); the system's when none is given.
  void SetInputSystem(std::unique_ptr<inp::InputSystem> system) { m_inputSystem = std::move(system); }

 private:
  std::unique_ptr<inp::InputSystem> m_inputSystem;
  int32_t m_frameCount = 0;
  std::unique_ptr<IFrameKeyboard> m_ownKeys;
  IFrameKeyboard* m_keys;
};

// The version text in the window title.
extern const char* const kVersionText;
