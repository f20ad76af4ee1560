#include "app/keyboard_state.h"

#include <gtest/gtest.h>

#include "platform/events.h"

namespace {

constexpr int32_t kFree = IFrameKeyboard::kFree, kPush = IFrameKeyboard::kPush,
                  kPull = IFrameKeyboard::kPull, kHold = IFrameKeyboard::kHold;

TEST(KeyboardState, StatesAdvanceOncePerUpdate) {
  struct Row {
    int32_t before;
    bool down;
    int32_t after;
  };
  const Row rows[] = {
      {kFree, false, kFree}, {kFree, true, kPush}, {kPush, true, kHold}, {kHold, true, kHold},
      {kHold, false, kPull}, {kPush, false, kPull}, {kPull, false, kFree},
      {kPull, true, kHold},  // pressed again right after a release: straight to hold
  };
  for (const Row& row : rows) EXPECT_EQ(AdvanceKeyState(row.before, row.down), row.after);
}

TEST(KeyboardState, TheEventKeyboardReadsTheKeysAsTheEventsLeftThem) {
  plat::ReleaseAllKeys();
  CEventKeyboard keys;
  keys.Update();
  EXPECT_EQ(keys.GetKeyboardKeyState(plat::kDikR), kFree);
  EXPECT_EQ(keys.GetKeyboardKeyState(-1), kFree);
  EXPECT_EQ(keys.GetKeyboardKeyState(256), kFree);
}

}  // namespace
