/*
 * Forwards to the global input object, looked up anew at each call, so this can be built before
 * it.
 */
#include "app/keyboard_state.h"

#include "directx/direct_input.h"

// States pass through unconverted, so both numberings must match.
static_assert(IFrameKeyboard::kFree == KEY_FREE && IFrameKeyboard::kPush == KEY_PUSH &&
              IFrameKeyboard::kPull == KEY_PULL && IFrameKeyboard::kHold == KEY_HOLD);

void CInputObjectKeyboard::Update() {
  if (g_pDirectInput != nullptr) g_pDirectInput->Update();
}

int32_t CInputObjectKeyboard::GetKeyboardKeyState(int code) const {
  return g_pDirectInput != nullptr ? g_pDirectInput->GetKeyboardKeyState(code) : kFree;
}
