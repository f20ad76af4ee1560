/*
 * Checks the two-way mapping between SDL scancodes and the engine's one-byte key codes. One test
 * pins chosen pairs in both directions, one asks for keys that do not exist, and one walks the
 * whole scancode range to check the bounds of the codes and their way back. Having no key is 0 on
 * the code side and SDL_SCANCODE_UNKNOWN on the other.
 */
#include "platform/dik_codes.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <set>

namespace {

// Every key the engine reads by code, and the key it must be.
TEST(DikCodes, EveryKeyTheEngineReadsMapsFromItsScancode) {
  struct Case {
    SDL_Scancode scancode;
    uint8_t code;
  };
  const Case cases[] = {
      {SDL_SCANCODE_LEFT, 0xCB},   {SDL_SCANCODE_RIGHT, 0xCD},  {SDL_SCANCODE_UP, 0xC8},
      {SDL_SCANCODE_DOWN, 0xD0},   {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_S, 0x1F},      {SDL_SCANCODE_X, 0x2D},      {SDL_SCANCODE_LSHIFT, 0x2A},
      {SDL_SCANCODE_LCTRL, 0x1D},  {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_C, 0x2E},
      {SDL_SCANCODE_HOME, 0xC7},   {SDL_SCANCODE_SPACE, 0x39},  {SDL_SCANCODE_PAGEUP, 0xC9},
      {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_R, 0x13},
      {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_H, 0x23},   {SDL_SCANCODE_I, 0x17},
      {SDL_SCANCODE_U, 0x16},      {SDL_SCANCODE_F, 0x21},      {SDL_SCANCODE_P, 0x19},
      {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_F12, 0x58},    {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_RALT, 0xB8},   {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inp::KeyCodeFromScancode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(inp::ScancodeFromKeyCode(c.code), c.scancode) << SDL_GetScancodeName(c.scancode);
  }
}

TEST(DikCodes, UnknownAndOutOfRangeScancodesGiveNoKey) {
  EXPECT_EQ(inp::KeyCodeFromScancode(SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(inp::KeyCodeFromScancode(-1), 0);
  // SDL_NUM_SCANCODES is one past the last index, so with -1 above it both ends of the range are
  // probed.
  EXPECT_EQ(inp::KeyCodeFromScancode(SDL_NUM_SCANCODES), 0);
  EXPECT_EQ(inp::ScancodeFromKeyCode(0), SDL_SCANCODE_UNKNOWN);
  EXPECT_EQ(inp::ScancodeFromKeyCode(255), SDL_SCANCODE_UNKNOWN);
}

// Code 255 is never advanced, so no key may carry it; and a code's usual scancode maps back.
TEST(DikCodes, MappedCodesLieInOneToTwoFiftyFourAndRoundTrip) {
  std::set<int> codes;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    uint8_t code = inp::KeyCodeFromScancode(sc);
    // Scancodes without a key are skipped, so 0 does not count towards the hundred codes wanted
    // below.
    if (code == 0) continue;
    EXPECT_LT(code, 255) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
    codes.insert(code);
  }
  EXPECT_GE(codes.size(), 100u);  // the whole 106/109-key set and more
  // The trip starts from the code, so two scancodes may share one: only the code has to come back
  // unchanged.
  for (int code : codes)
    EXPECT_EQ(inp::KeyCodeFromScancode(inp::ScancodeFromKeyCode(static_cast<uint8_t>(code))),
              code);
}

}  // namespace
