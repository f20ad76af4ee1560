/*
 * Checks how raw keyboard and pad input becomes key states and how virtual keys merge the two. A
 * test writes into the state of the fake devices, calls Update once per frame and reads the result
 * through the getters. A key's state depends on the frame before as well as the present one, so
 * the number of Update calls is part of each expectation. Later tests cover device selection,
 * logging, the global pointer, the engine's bindings and the order of the replay data.
 */
#include "directx/direct_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "base/error_log.h"
#include "directx/direct_input_keys.h"
#include "platform/cp932.h"
#include "platform/input_fake.h"

namespace {

using inp::dik::kC;
using inp::dik::kLeft;
using inp::dik::kX;
using inp::dik::kZ;

// An input object over fake devices with `pads` pads attached.
struct Rig {
  // The shared state is fetched before the system is moved into the input object, which lets a
  // test go on driving the devices afterwards. The pads are added first because the object takes
  // stock of them when it is built.
  explicit Rig(int pads = 0) {
    auto system = std::make_unique<inp::FakeInputSystem>();
    state = system->state();
    state->pads.resize(pads);
    input = std::make_unique<CDirectInput>(nullptr, std::move(system));
  }
  std::shared_ptr<inp::FakeInputState> state;
  std::unique_ptr<CDirectInput> input;
};

// Pad entries 0 to 3 are the stick directions and 4 upwards the buttons, so a 5 means button 1.
// k[6] is no binding but the stick threshold.
KeyConfigRecord DefaultKeys() {
  KeyConfigRecord keys{};
  std::strcpy(keys.tag, "KEY002");
  const int32_t k[9] = {5, 7, 6, 8, 5, 7, 500, 9, CDirectInput::kNoBinding};
  std::copy(k, k + 9, keys.k);
  return keys;
}

TEST(DirectInput, KeyStatesFollowTheTransitionTable) {
  struct Case {
    const char* name;
    std::string downs;  // one character per frame: 1 down, 0 up
    std::vector<KeyState> expected;
  };
  // The numbers are 0 free, 1 push, 2 pull and 3 hold. A push needs a free frame before it: in
  // "1101" the key goes down right after its pull and reads 3, while in "1001" the second up frame
  // gives 0 and the next press reads 1.
  const Case cases[] = {
      {"held three frames then released", "11100", {1, 3, 3, 2, 0}},
      {"pressed again right after the pull", "1101", {1, 3, 2, 3}},
      {"one-frame taps", "10101", {1, 2, 3, 2, 3}},
      {"never pressed", "000", {0, 0, 0}},
      {"tap after a rest", "1001", {1, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    // A new rig per case, so that no key state is carried over from the case before.
    Rig rig;
    std::vector<KeyState> got;
    for (char d : c.downs) {
      rig.state->SetKey(kZ, d == '1');
      rig.input->Update();
      got.push_back(rig.input->GetKeyboardKeyState(kZ));
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(DirectInput, KeyboardWinsOverThePadUnlessItIsFree) {
  struct Case {
    const char* name;
    std::string keyboard;  // frames of the keyboard key
    std::string button;    // frames of pad button 1
    KeyState expected;     // the virtual key in the last frame
  };
  // The keyboard's state is taken whenever it is not free, even a pull. With keyboard "110" and
  // button "111" the last frame has pull against hold, and the virtual key reads pull.
  const Case cases[] = {
      {"keyboard up, pad held", "000", "111", KEY_HOLD},
      {"keyboard up, pad pushed", "000", "001", KEY_PUSH},
      {"keyboard pulled, pad held", "110", "111", KEY_PULL},
      {"keyboard held, pad free", "111", "000", KEY_HOLD},
      {"keyboard pushed, pad held", "001", "111", KEY_PUSH},
      {"both free", "000", "000", KEY_FREE},
  };
  for (const Case& c : cases) {
    Rig rig(1);
    rig.input->AddVirtualKey(VK_SHOT, kZ, 0, kPadEntryButton0 + 1);
    for (size_t f = 0; f < c.keyboard.size(); ++f) {
      rig.state->SetKey(kZ, c.keyboard[f] == '1');
      // A pressed button is given as 0x80, as DirectInput sets the high bit of the byte.
      rig.state->pads[0].state.buttons[1] = c.button[f] == '1' ? 0x80 : 0;
      rig.input->Update();
    }
    EXPECT_EQ(rig.input->GetVirtualKeyState(VK_SHOT), c.expected) << c.name;
  }
}

TEST(DirectInput, StickDirectionsUseStrictComparisonsWithTheThreshold) {
  struct Case {
    int32_t threshold;
    int32_t x, y;
    KeyState left, right, up, down;
  };
  // Right needs x > threshold and left x < -threshold, so 500 itself is still at rest and 501 is
  // pressed. With -10 a resting 0 is both above -10 and below 10, which presses all four
  // directions. INT32_MIN has no positive counterpart in 32 bits and must still act like the other
  // negative thresholds.
  const Case cases[] = {
      {500, 500, 0, 0, 0, 0, 0},     {500, 501, 0, 0, 1, 0, 0},
      {500, -500, 0, 0, 0, 0, 0},    {500, -501, 0, 1, 0, 0, 0},
      {500, 0, -501, 0, 0, 1, 0},    {500, 0, 501, 0, 0, 0, 1},
      {200, 300, 0, 0, 1, 0, 0},     {-10, 0, 0, 1, 1, 1, 1},  // a negative threshold: all pressed at rest
      {INT32_MIN, 0, 0, 1, 1, 1, 1}, {INT32_MAX, 1000, -1000, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Rig rig(1);
    EXPECT_EQ(rig.input->SetPadThreshold(0, c.threshold), 0);
    rig.state->pads[0].state.x = c.x;
    rig.state->pads[0].state.y = c.y;
    rig.input->Update();
    SCOPED_TRACE("threshold " + std::to_string(c.threshold) + " x " + std::to_string(c.x) +
                 " y " + std::to_string(c.y));
    EXPECT_EQ(rig.input->GetPadKeyState(0, kPadEntryLeft), c.left);
    EXPECT_EQ(rig.input->GetPadKeyState(0, kPadEntryRight), c.right);
    EXPECT_EQ(rig.input->GetPadKeyState(0, kPadEntryUp), c.up);
    EXPECT_EQ(rig.input->GetPadKeyState(0, kPadEntryDown), c.down);
  }
}

TEST(DirectInput, ButtonsSixteenToThirtyOneAreNeverRead) {
  Rig rig(1);
  rig.input->AddVirtualKey(1, kX, 0, kPadEntryButton0 + 15);
  rig.input->AddVirtualKey(2, kC, 0, kPadEntryButton0 + 16);
  // All buttons are down, so the two virtual keys can differ only by their button index: 15 is
  // read, 16 is not.
  std::fill(std::begin(rig.state->pads[0].state.buttons), std::end(rig.state->pads[0].state.buttons),
            0x80);
  rig.input->Update();
  EXPECT_EQ(rig.input->GetVirtualKeyState(1), KEY_PUSH);
  EXPECT_EQ(rig.input->GetVirtualKeyState(2), KEY_FREE);
}

TEST(DirectInput, WithoutPadsTheKeyboardAloneSpeaksAndThresholdsStay) {
  Rig rig(0);
  EXPECT_EQ(rig.input->GetPadCount(), 0);
  // The calls in this test and the next give back the pad index they were passed, whether or not
  // such a pad exists, so the result does not tell if the threshold was taken.
  EXPECT_EQ(rig.input->SetPadThreshold(0, 10), 0);
  rig.input->AddVirtualKey(VK_LEFT, kLeft, 0, kPadEntryLeft);
  rig.state->SetKey(kLeft, true);
  rig.input->Update();
  EXPECT_EQ(rig.input->GetVirtualKeyState(VK_LEFT), KEY_PUSH);
  // With no pad attached, Update does not poll any.
  EXPECT_EQ(rig.state->pad_updates, 0);
}

TEST(DirectInput, ThresholdOfAPadThatIsNotThereChangesNothing) {
  Rig rig(1);
  EXPECT_EQ(rig.input->SetPadThreshold(1, 10), 1);
  EXPECT_EQ(rig.input->SetPadThreshold(-1, 10), -1);
  rig.state->pads[0].state.x = 501;
  rig.input->Update();
  EXPECT_EQ(rig.input->GetPadKeyState(0, kPadEntryRight), KEY_PUSH);
}

TEST(DirectInput, VirtualKeysAreFoundByIdAndNeverTwice) {
  Rig rig;
  EXPECT_EQ(rig.input->GetVirtualKeyState(99), KEY_FREE);
  EXPECT_EQ(rig.input->AddVirtualKey(VK_SHOT, kZ, 0, 5), 1);
  EXPECT_EQ(rig.input->AddVirtualKey(VK_SHOT, kX, 0, 5), 0);  // the first binding stays
  // X belongs to the refused second binding. Holding it must leave the virtual key free, and Z
  // from the first binding must still work.
  rig.state->SetKey(kX, true);
  rig.input->Update();
  EXPECT_EQ(rig.input->GetVirtualKeyState(VK_SHOT), KEY_FREE);
  rig.state->SetKey(kZ, true);
  rig.input->Update();
  EXPECT_EQ(rig.input->GetVirtualKeyState(VK_SHOT), KEY_PUSH);
  rig.input->ClearVirtualKeys();
  // After clearing, the id is unknown again and reads as free, like the 99 above.
  EXPECT_EQ(rig.input->GetVirtualKeyState(VK_SHOT), KEY_FREE);
}

// config.dat supplies pad entries unchecked: one outside the table binds the keyboard alone.
TEST(DirectInput, PadBindingsOutsideTheTableLeaveTheKeyToTheKeyboard) {
  Rig rig(1);
  // Each call still returns 1: a bad pad number or entry drops only the pad half of the binding,
  // and a bad keyboard code only the keyboard half.
  EXPECT_EQ(rig.input->AddVirtualKey(1, kZ, 0, 40), 1);
  EXPECT_EQ(rig.input->AddVirtualKey(2, kX, 0, -1), 1);
  EXPECT_EQ(rig.input->AddVirtualKey(3, kC, 4, 5), 1);
  EXPECT_EQ(rig.input->AddVirtualKey(4, 300, 0, 5), 1);  // no keyboard code 300
  EXPECT_EQ(rig.input->AddVirtualKey(5, -7, 0, 5), 1);
  // Every button is held so that a pad half wrongly kept for ids 1 to 3 would show up as a push.
  std::fill(std::begin(rig.state->pads[0].state.buttons), std::end(rig.state->pads[0].state.buttons),
            0x80);
  rig.input->Update();
  for (int id = 1; id <= 3; ++id) EXPECT_EQ(rig.input->GetVirtualKeyState(id), KEY_FREE) << id;
  EXPECT_EQ(rig.input->GetVirtualKeyState(4), KEY_PUSH);  // the pad button 1 speaks
  EXPECT_EQ(rig.input->GetVirtualKeyState(5), KEY_PUSH);
  rig.state->SetKey(kZ, true);
  rig.input->Update();
  EXPECT_EQ(rig.input->GetVirtualKeyState(1), KEY_PUSH);
  // Reads with an index outside the tables give free as well.
  EXPECT_EQ(rig.input->GetKeyboardKeyState(-1), KEY_FREE);
  EXPECT_EQ(rig.input->GetKeyboardKeyState(256), KEY_FREE);
  EXPECT_EQ(rig.input->GetPadKeyState(4, 0), KEY_FREE);
  EXPECT_EQ(rig.input->GetPadKeyState(0, 32), KEY_FREE);
}

TEST(DirectInput, CodeTwoFiftyFiveIsNeverAdvanced) {
  Rig rig;
  rig.state->keys[255] = 0x80;
  // Code 254 is the control: its push proves that Update ran and read the keyboard, so the free
  // 255 is a matter of range.
  rig.state->keys[254] = 0x80;
  rig.input->Update();
  EXPECT_EQ(rig.input->GetKeyboardKeyState(255), KEY_FREE);
  EXPECT_EQ(rig.input->GetKeyboardKeyState(254), KEY_PUSH);
}

TEST(DirectInput, AtMostFourPadsAndOnlyPadsWithXAndY) {
  auto system = std::make_unique<inp::FakeInputSystem>();
  auto state = system->state();
  // Devices 0 and 1 drop out, devices 2 to 5 become pads 0 to 3 and device 6 finds no place. A pad
  // index is therefore not the index of the device.
  state->pads.resize(7);
  state->pads[0].axis_count = 1;   // no Y: dropped
  state->pads[1].openable = false; // dropped
  state->pads[2].axis_count = 2;   // no Z: kept
  for (size_t i = 0; i < state->pads.size(); ++i) state->pads[i].state.buttons[0] = 0x80;
  state->pads[6].state.x = 1000;   // the seventh device: a fifth usable pad, ignored
  CDirectInput input(nullptr, std::move(system));
  EXPECT_EQ(input.GetPadCount(), 4);
  input.Update();
  for (int p = 0; p < 4; ++p) EXPECT_EQ(input.GetPadKeyState(p, kPadEntryButton0), KEY_PUSH) << p;
  // Pad 0 is device 2 with its stick at rest; a right press here would mean that the values of
  // device 6 had reached it.
  EXPECT_EQ(input.GetPadKeyState(0, kPadEntryRight), KEY_FREE);
}

TEST(DirectInput, LogsItsStartAndEachDevice) {
  // Declared before the input object so that it is there to collect the lines written during
  // construction.
  CError log;
  {
    auto system = std::make_unique<inp::FakeInputSystem>();
    system->state()->pads.resize(1);
    system->state()->pads[0].name = "ゲームパッド";
    // Two axes mean X and Y without Z: the Z axis failure is logged, yet the pad still counts as
    // started.
    system->state()->pads[0].axis_count = 2;
    // The mouse failure is logged too and does not keep the pads from being set up.
    system->state()->mouse_fails = true;
    CDirectInput input(nullptr, std::move(system));
  }
  auto lines = log.GetLines();
  auto has = [&](const char* utf8) {
    // The log holds CP932 text, so the UTF-8 literal is converted first, and the whole line has to
    // match.
    return std::find(lines.begin(), lines.end(), cp932::Lit(utf8)) != lines.end();
  };
  EXPECT_TRUE(has("CDirectInputを初期化します。"));
  EXPECT_TRUE(has("CDirectInput キーボード初期化成功"));
  EXPECT_TRUE(has("DirectInput マウス初期化失敗"));
  EXPECT_TRUE(has("デバイスの登録名:ゲームパッド"));
  EXPECT_TRUE(has("ジョイパッドデバイスのＺ軸関係の設定に失敗しました"));
  EXPECT_TRUE(has("CDirectInput ジョイパッド初期化成功"));
  EXPECT_TRUE(has("CDirectInput初期化終了"));
}

TEST(DirectInput, WithoutAnInputSystemTheObjectWorksWithNoDevices) {
  CError log;
  // A null system is a supported case: the failure is logged, the global pointer is set all the
  // same, and adding, updating and reading keys go on working with everything free.
  CDirectInput input(nullptr, nullptr);
  EXPECT_EQ(g_pDirectInput, &input);
  input.AddVirtualKey(VK_SHOT, kZ, 0, 5);
  input.Update();
  EXPECT_EQ(input.GetVirtualKeyState(VK_SHOT), KEY_FREE);
  auto lines = log.GetLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), cp932::Lit("CDInput初期化失敗")), lines.end());
}

TEST(DirectInput, GlobalPointerIsClearedOnlyByItsOwnObject) {
  auto first = std::make_unique<CDirectInput>(nullptr, nullptr);
  auto second = std::make_unique<CDirectInput>(nullptr, nullptr);
  EXPECT_EQ(g_pDirectInput, second.get());
  // The newer object has taken over the pointer, so destroying the older one must leave it alone.
  // Only the destruction of the current owner sets it to null.
  first.reset();
  EXPECT_EQ(g_pDirectInput, second.get());
  second.reset();
  EXPECT_EQ(g_pDirectInput, nullptr);
}

TEST(DirectInputKeys, EngineKeysBindTheKeyboardAndTheKeyRecord) {
  KeyConfigRecord keys = DefaultKeys();
  // Different from the 500 in DefaultKeys, so that the stick values of 301 below register only if
  // the record's threshold reaches the pad.
  keys.k[6] = 300;  // threshold of pad 0
  // VK_DECIDE shares the Z key and stays on entry 5, which shows that it does not follow k[0].
  keys.k[0] = 9;    // VK_SHOT on button 5

  struct Case {
    int32_t id;
    uint8_t code;
    PadEntry entry;  // kNoBinding for none
  };
  const Case cases[] = {
      {VK_LEFT, 0xCB, 0},     {VK_RIGHT, 0xCD, 1},   {VK_UP, 0xC8, 2},
      {VK_DOWN, 0xD0, 3},     {VK_A, 0x1E, 7},       {VK_DECIDE, 0x2C, 5},
      {VK_S, 0x1F, 4},        {VK_CANCEL, 0x2D, 7},  {VK_BOMB, 0x2D, 7},
      {VK_SHOT, 0x2C, 9},     {VK_SLOWMOVE, 0x2A, 6}, {VK_SKIP, 0x1D, 8},
      {VK_PAUSE, 0x01, 9},    {VK_USER, 0x2E, CDirectInput::kNoBinding},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("virtual key " + std::to_string(c.id));
    Rig one(1);
    AddEngineVirtualKeys(*one.input, keys);
    one.state->SetKey(c.code, true);
    one.input->Update();
    EXPECT_EQ(one.input->GetVirtualKeyState(c.id), KEY_PUSH);
    one.state->SetKey(c.code, false);
    // The first update gives the pull and the second the free state. Without the second, the pad
    // press below would read as hold instead of push.
    one.input->Update();
    one.input->Update();
    ASSERT_EQ(one.input->GetVirtualKeyState(c.id), KEY_FREE);
    one.state->pads[0].state = {};
    if (c.entry == CDirectInput::kNoBinding) {
      // With no binding, even all buttons together must leave the key free.
      std::fill(std::begin(one.state->pads[0].state.buttons),
                std::end(one.state->pads[0].state.buttons), 0x80);
      one.input->Update();
      EXPECT_EQ(one.input->GetVirtualKeyState(c.id), KEY_FREE);
      continue;
    }
    if (c.entry == 0) one.state->pads[0].state.x = -301;
    if (c.entry == 1) one.state->pads[0].state.x = 301;
    if (c.entry == 2) one.state->pads[0].state.y = -301;
    if (c.entry == 3) one.state->pads[0].state.y = 301;
    // The four directions come first in the table, so entry 9 is buttons[5].
    if (c.entry >= 4) one.state->pads[0].state.buttons[c.entry - 4] = 0x80;
    one.input->Update();
    EXPECT_EQ(one.input->GetVirtualKeyState(c.id), KEY_PUSH);
  }
}

TEST(DirectInputKeys, EngineKeysAreAddedInTheReplayOrder) {
  Rig rig;
  AddEngineVirtualKeys(*rig.input, DefaultKeys());
  // Recording is requested in ascending id order, so the different order found below must come
  // from the order in which the keys were added.
  for (int32_t id = 0; id < kEngineVirtualKeyCount; ++id) rig.input->SetRecordKey(id);
  std::vector<uint8_t> block(rig.input->GetReplayDataSize());
  rig.input->WriteReplayData(block.data());
  // The block has 75 bytes for 14 keys: 15 before the ids, 56 for the ids and 4 after them.
  ASSERT_EQ(block.size(), 19u + 4 * 14);
  std::vector<int32_t> ids(14);
  // The ids start at byte 15, which is not aligned for int32_t, so they are copied out instead of
  // read in place.
  std::memcpy(ids.data(), block.data() + 15, 4 * 14);
  // Id 10 comes before 8 and 9. Changing the order in AddEngineVirtualKeys would change the layout
  // of the replay data.
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 10, 8, 9, 11, 12, 13}));
}

}  // namespace
