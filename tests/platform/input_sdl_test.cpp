// The SDL devices, driven by injected events and SDL virtual joysticks.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/input_system.h"

namespace {

// Feeds SDL's event queue and virtual joysticks by hand and checks what the keyboard, mouse and
// pad objects report. Each fixture test gets its own input system, creates devices from it and
// reads them with GetState. Keyboard and mouse tests push events first; pad tests set the virtual
// stick and call UpdatePads before reading. The event queue belongs to the whole process, so
// TearDown empties it. The axis scaling is also tested alone, without a device.
class SdlInput : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = inp::CreateSdlInputSystem();
    ASSERT_NE(system_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    system_.reset();
  }

  static void PushKey(SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  std::unique_ptr<inp::InputSystem> system_;
};

TEST_F(SdlInput, KeyboardFollowsKeyEventsAndLeavesThemInTheQueue) {
  auto keyboard = system_->CreateKeyboard();
  ASSERT_NE(keyboard, nullptr);
  // A key event queued earlier would upset the count of exactly three below.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  uint8_t state[inp::kKeyCodeCount];

  PushKey(SDL_SCANCODE_Z, true);
  PushKey(SDL_SCANCODE_LEFT, true);
  keyboard->GetState(state);
  EXPECT_EQ(state[inp::dik::kZ], inp::kKeyDownBit);
  EXPECT_EQ(state[inp::dik::kLeft], inp::kKeyDownBit);
  EXPECT_EQ(state[inp::dik::kX], 0);

  PushKey(SDL_SCANCODE_Z, false);
  keyboard->GetState(state);
  EXPECT_EQ(state[inp::dik::kZ], 0);
  EXPECT_EQ(state[inp::dik::kLeft], inp::kKeyDownBit);

  // The application's loop still gets every event, in order.
  SDL_Event queued[4];
  // SDL_PEEKEVENT copies events without removing them. There is room for four, so one event too
  // many would show in the count.
  int n = SDL_PeepEvents(queued, 4, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(queued[0].key.keysym.scancode, SDL_SCANCODE_Z);
  EXPECT_EQ(queued[1].key.keysym.scancode, SDL_SCANCODE_LEFT);
  EXPECT_EQ(queued[2].type, SDL_KEYUP);
}

TEST_F(SdlInput, KeyboardLetsEveryKeyGoWhenTheFocusIsLost) {
  auto keyboard = system_->CreateKeyboard();
  PushKey(SDL_SCANCODE_X, true);
  // No key-up is sent for X, so only the loss of focus can release it.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  uint8_t state[inp::kKeyCodeCount];
  keyboard->GetState(state);
  EXPECT_EQ(state[inp::dik::kX], 0);
}

TEST_F(SdlInput, KeyboardStopsListeningWhenDestroyed) {
  auto keyboard = system_->CreateKeyboard();
  keyboard.reset();
  PushKey(SDL_SCANCODE_X, true);  // must not reach the destroyed keyboard (ASan would say)
  // X went down while no keyboard existed, so the new one must start with it up.
  auto again = system_->CreateKeyboard();
  uint8_t state[inp::kKeyCodeCount];
  again->GetState(state);
  EXPECT_EQ(state[inp::dik::kX], 0);
}

TEST_F(SdlInput, MouseReportsMovementSinceTheLastReadAndButtons) {
  auto mouse = system_->CreateMouse();
  ASSERT_NE(mouse, nullptr);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = 5;
  e.motion.yrel = -3;
  // Relative movement adds up between reads: the same event twice gives 2 * 5 = 10 and 2 * -3 =
  // -6.
  SDL_PushEvent(&e);
  SDL_PushEvent(&e);
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  // SDL numbers the right button 3, but the state keeps it at index 1.
  b.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&b);
  inp::MouseState s;
  mouse->GetState(s);
  EXPECT_EQ(s.x, 10);
  EXPECT_EQ(s.y, -6);
  EXPECT_EQ(s.buttons[1], 0x80);
  EXPECT_EQ(s.buttons[0], 0);
  mouse->GetState(s);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.buttons[1], 0x80);  // still held
}

TEST(ScaleAxis, DeadZoneAndRangeAsTheStickThresholdNeeds) {
  struct Case {
    int raw;
    int32_t expected;
  };
  // Range -1000..1000 with a dead zone of 25 % of the travel.
  const Case cases[] = {
      {0, 0},        {8191, 0},      {-8191, 0},   {6553, 0},  // inside the dead zone (20 %)
      {8192, 0},     {8300, 4},      {32767, 1000}, {-32768, -1000}, {-32767, -1000},
      {20480, 500},  {20492, 501},   {-20492, -501}, {-20480, -500},
  };
  // The last argument is in ten-thousandths of the travel, so 2500 is 25 %. What lies outside the
  // dead zone is stretched over the full range, so output starts from 0 at its edge without a
  // jump. For 20492, (20492 - 8192) / (32767 - 8192) * 1000 is about 500.5 and rounds to 501; for
  // 8300 it is about 4.4 and gives 4.
  for (const Case& c : cases)
    EXPECT_EQ(inp::ScaleAxis(c.raw, -1000, 1000, 2500), c.expected) << "raw " << c.raw;
  EXPECT_EQ(inp::ScaleAxis(12345, -32768, 32767, 0), 12345);  // SDL's own range, no dead zone
  EXPECT_EQ(inp::ScaleAxis(32767, -1000, 1000, 10000), 0);     // all dead zone
  // With a range that is not centred on zero, the ends of the travel still land on its limits.
  EXPECT_EQ(inp::ScaleAxis(32767, 0, 65535, 0), 65535);
  EXPECT_EQ(inp::ScaleAxis(-32768, 0, 65535, 0), 0);
}

// Owns a virtual joystick from attach to detach. Either step of the constructor can fail, so a
// test must check ok() before it moves an axis or a button.
class VirtualJoystick {
 public:
  VirtualJoystick(int axes, int buttons) {
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
  }
  ~VirtualJoystick() {
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  }
  bool ok() const { return joystick_ != nullptr; }
  int index() const { return index_; }
  // SDL applies the value at its next joystick update, which is why tests call UpdatePads before
  // they read.
  void Axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
  void Button(int button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down); }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(SdlInput, VirtualJoystickAxesAndButtonsReadScaled) {
  // Locals are destroyed in reverse order, so the pad goes before the stick it reads, and both go
  // before TearDown drops the system.
  VirtualJoystick stick(3, 16);
  ASSERT_TRUE(stick.ok()) << SDL_GetError();
  // Real controllers may be counted too, hence at least one; the test opens its own by index.
  ASSERT_GE(system_->PadDeviceCount(), 1);
  auto pad = system_->CreatePad(stick.index());
  ASSERT_NE(pad, nullptr);
  for (auto axis : {inp::PadAxis::kX, inp::PadAxis::kY, inp::PadAxis::kZ}) {
    EXPECT_TRUE(pad->SetRange(axis, -1000, 1000));
    EXPECT_TRUE(pad->SetDeadZone(axis, 2500));
  }
  // These raw values also stand in the ScaleAxis table: 20492 gives 501, the minimum gives -1000,
  // and 6553 (20 %) lies inside the dead zone.
  stick.Axis(0, 20492);
  stick.Axis(1, -32768);
  stick.Axis(2, 6553);
  stick.Button(0, true);
  stick.Button(15, true);
  system_->UpdatePads();
  inp::PadState s;
  pad->GetState(s);
  EXPECT_EQ(s.x, 501);
  EXPECT_EQ(s.y, -1000);
  EXPECT_EQ(s.z, 0);
  EXPECT_EQ(s.buttons[0], 0x80);
  EXPECT_EQ(s.buttons[1], 0);
  EXPECT_EQ(s.buttons[15], 0x80);

  stick.Button(0, false);
  system_->UpdatePads();
  pad->GetState(s);
  EXPECT_EQ(s.buttons[0], 0);
}

TEST_F(SdlInput, PadWithoutAnAxisRefusesItsRange) {
  VirtualJoystick stick(1, 4);
  ASSERT_TRUE(stick.ok()) << SDL_GetError();
  auto pad = system_->CreatePad(stick.index());
  ASSERT_NE(pad, nullptr);
  EXPECT_TRUE(pad->SetRange(inp::PadAxis::kX, -1000, 1000));
  // The stick has a single axis, so X accepts its settings while Y and Z must refuse theirs.
  EXPECT_FALSE(pad->SetRange(inp::PadAxis::kY, -1000, 1000));
  EXPECT_FALSE(pad->SetDeadZone(inp::PadAxis::kZ, 2500));
  EXPECT_EQ(system_->CreatePad(999), nullptr);
}

}  // namespace
