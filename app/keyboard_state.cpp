#include "app/keyboard_state.h"

#include "platform/events.h"

void CEventKeyboard::Update() {
  // Code 255 names no key and is never advanced.
  for (int code = 0; code < 255; ++code) {
    m_states[static_cast<size_t>(code)] =
        AdvanceKeyState(m_states[static_cast<size_t>(code)], plat::IsKeyDown(code));
  }
}

int32_t CEventKeyboard::GetKeyboardKeyState(int code) const {
  if (code < 0 || code > 255) return kFree;
  return m_states[static_cast<size_t>(code)];
}
