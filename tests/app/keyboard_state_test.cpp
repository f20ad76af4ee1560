/*
 * Checks that the frame's keyboard reports keys as free while there is no input object, and
 * otherwise follows one key of the fake input system through push, hold and pull, one update at a
 * time.
 */
#include "app/keyboard_state.h"

#include <gtest/gtest.h>

#include "directx/direct_input.h"
#include "platform/dik_codes.h"
#include "platform/input_fake.h"

namespace {

TEST(KeyboardState, TheFrameReadsTheInputObjectsKeyboardAndFreeKeysWithoutOne) {
  CInputObjectKeyboard keys;
  keys.Update();  // no input object: nothing to update
  EXPECT_EQ(keys.GetKeyboardKeyState(inp::dik::kR), IFrameKeyboard::kFree);

  auto system = std::make_unique<inp::FakeInputSystem>();
  // Taken before the system is moved into the input object, so the test can still press and
  // release keys.
  std::shared_ptr<inp::FakeInputState> state = system->state();
  CDirectInput input(nullptr, std::move(system));
  g_pDirectInput = &input;
  state->SetKey(inp::dik::kR, true);
  keys.Update();
  EXPECT_EQ(keys.GetKeyboardKeyState(inp::dik::kR), IFrameKeyboard::kPush);
  // The key has not changed since the last update, and that alone turns push into hold.
  keys.Update();
  EXPECT_EQ(keys.GetKeyboardKeyState(inp::dik::kR), IFrameKeyboard::kHold);
  state->SetKey(inp::dik::kR, false);
  keys.Update();
  EXPECT_EQ(keys.GetKeyboardKeyState(inp::dik::kR), IFrameKeyboard::kPull);
  // Cleared while the local input object still exists, so the global is not left dangling for
  // later tests.
  g_pDirectInput = nullptr;
}

}  // namespace
