// The key script: its text, and the keys the scripted keyboard reports reading by reading.
#include "platform/input_scripted.h"

#include <gtest/gtest.h>

namespace {

// Checks that script text becomes frame ranges with key codes, and that a scripted keyboard plays
// such ranges back, moving on one frame with each GetState call.
TEST(KeyScript, ReadsRangesAndRefusesWhatDoesNotRead) {
  std::vector<inp::ScriptedKey> keys;
  std::string error;
  ASSERT_TRUE(inp::ParseKeyScript("# shot held, then a bomb\n0 99 0x2C\r\n\n120 120 45\n", keys, error));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].first_frame, 0);
  EXPECT_EQ(keys[0].last_frame, 99);
  EXPECT_EQ(keys[0].code, 0x2C);
  EXPECT_EQ(keys[1].code, 45);
  // The newline put before each bad line makes it the second, so the expected error also shows
  // that blank lines are counted.
  for (const char* bad : {"1 2", "1 2 3 4", "2 1 3", "1 2 256", "-1 2 3", "a 2 3", "1 2 0xZZ"}) {
    std::vector<inp::ScriptedKey> k;
    EXPECT_FALSE(inp::ParseKeyScript(std::string("\n") + bad, k, error)) << bad;
    EXPECT_EQ(error, "line 2") << bad;
  }
}

TEST(KeyScript, TheKeyboardReportsEachReadingsKeys) {
  auto system = inp::CreateScriptedInputSystem({{1, 2, 0x2C}, {2, 3, 0x01}});
  auto keyboard = system->CreateKeyboard();
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(system->PadDeviceCount(), 0);
  uint8_t state[inp::kKeyCodeCount];
  // Readings count from 0 and ranges include both ends: 1-2 and 2-3 overlap at reading 2, and
  // reading 4 is past both.
  const int want[][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  for (const auto& w : want) {
    keyboard->GetState(state);
    EXPECT_EQ(state[0x2C] != 0, w[0] != 0);
    EXPECT_EQ(state[0x01] != 0, w[1] != 0);
  }
}

}  // namespace
