// The input object over the real SDL devices: injected key events and an SDL virtual joystick
// drive the virtual keys.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directx/direct_input.h"
#include "directx/direct_input_keys.h"

namespace {

void PushKey(SDL_Scancode scancode, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  SDL_PushEvent(&e);
}

// SDL's joystick subsystem held for the test, and one virtual joystick attached before the input
// object enumerates the pads (it sees no pad plugged in later).
class SdlPadRig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 16, 0);
    ASSERT_GE(index_, 0) << SDL_GetError();
    stick_ = SDL_JoystickOpen(index_);
    ASSERT_NE(stick_, nullptr);
    input_ = std::make_unique<CDirectInput>(nullptr);
    ASSERT_EQ(input_->GetPadCount(), 1);
  }
  void TearDown() override {
    input_.reset();
    if (stick_ != nullptr) SDL_JoystickClose(stick_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

  int index_ = -1;
  SDL_Joystick* stick_ = nullptr;
  std::unique_ptr<CDirectInput> input_;
};

TEST_F(SdlPadRig, KeyEventsAndTheVirtualPadDriveTheVirtualKeys) {
  KeyConfigRecord keys{};
  const int32_t k[9] = {5, 7, 6, 8, 5, 7, 500, 9, CDirectInput::kNoBinding};
  std::copy(k, k + 9, keys.k);
  AddEngineVirtualKeys(*input_, keys);

  // One row per frame: what happens before the frame's update, and what VK_SHOT (Z key or
  // button 1) and VK_RIGHT (right arrow or stick right) read after it.
  struct Frame {
    const char* what;
    int key_z;       // -1 no event, 0 up, 1 down
    int button1;     // -1 unchanged, else the button's new state
    int stick_x;     // raw SDL axis value, or INT32_MIN for unchanged
    KeyState shot;
    KeyState right;
  };
  constexpr int kSame = INT32_MIN;
  const Frame frames[] = {
      {"rest", -1, -1, 0, KEY_FREE, KEY_FREE},
      {"Z down", 1, -1, kSame, KEY_PUSH, KEY_FREE},
      {"Z held", -1, -1, kSame, KEY_HOLD, KEY_FREE},
      {"Z up while button 1 goes down: the keyboard's pull wins", 0, 1, kSame, KEY_PULL,
       KEY_FREE},
      {"keyboard free: the pad's hold speaks", -1, -1, kSame, KEY_HOLD, KEY_FREE},
      {"button up", -1, 0, kSame, KEY_PULL, KEY_FREE},
      {"stick at 500: not past the threshold", -1, -1, 20480, KEY_FREE, KEY_FREE},
      {"stick at 501", -1, -1, 20492, KEY_FREE, KEY_PUSH},
      {"stick held", -1, -1, kSame, KEY_FREE, KEY_HOLD},
      {"stick back inside the dead zone", -1, -1, 6553, KEY_FREE, KEY_PULL},
      {"rest again", -1, -1, kSame, KEY_FREE, KEY_FREE},
  };
  for (const Frame& f : frames) {
    if (f.key_z >= 0) PushKey(SDL_SCANCODE_Z, f.key_z == 1);
    if (f.button1 >= 0) SDL_JoystickSetVirtualButton(stick_, 1, f.button1);
    if (f.stick_x != kSame) SDL_JoystickSetVirtualAxis(stick_, 0, static_cast<int16_t>(f.stick_x));
    input_->Update();
    EXPECT_EQ(input_->GetVirtualKeyState(VK_SHOT), f.shot) << f.what;
    EXPECT_EQ(input_->GetVirtualKeyState(VK_RIGHT), f.right) << f.what;
  }
}

TEST_F(SdlPadRig, ThresholdFromTheKeyRecordMovesTheEdge) {
  input_->AddVirtualKey(VK_LEFT, 0xCB, 0, kPadEntryLeft);
  input_->SetPadThreshold(0, 501);
  SDL_JoystickSetVirtualAxis(stick_, 0, -20492);  // -501
  input_->Update();
  EXPECT_EQ(input_->GetVirtualKeyState(VK_LEFT), KEY_FREE);
  input_->SetPadThreshold(0, 500);
  input_->Update();
  EXPECT_EQ(input_->GetVirtualKeyState(VK_LEFT), KEY_PUSH);
}

TEST_F(SdlPadRig, FixedKeysReadStraightFromTheKeyboard) {
  PushKey(SDL_SCANCODE_HOME, true);
  PushKey(SDL_SCANCODE_SPACE, true);
  input_->Update();
  EXPECT_EQ(input_->GetKeyboardKeyState(0xC7), KEY_PUSH);
  EXPECT_EQ(input_->GetKeyboardKeyState(0x39), KEY_PUSH);
  PushKey(SDL_SCANCODE_SPACE, false);
  input_->Update();
  EXPECT_EQ(input_->GetKeyboardKeyState(0xC7), KEY_HOLD);
  EXPECT_EQ(input_->GetKeyboardKeyState(0x39), KEY_PULL);
}

}  // namespace
