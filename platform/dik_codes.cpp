/*
 * Translates between SDL scancodes and the engine's one-byte key codes in both directions. One
 * constant table of pairs is the single source: the first lookup, whichever way it goes, turns it
 * into two arrays, and later lookups are plain array reads. Scancodes may share a code, so the
 * forward direction is many-to-one and the reverse one answers with the row listed first. Zero
 * stands for no key in both directions.
 */
#include "platform/dik_codes.h"

#include <SDL2/SDL_scancode.h>

#include <array>

namespace inp {
namespace {

// One pair of the table. Row order matters where two rows carry the same code: PRINTSCREEN stands
// before SYSREQ, so kSysRq leads back to PRINTSCREEN, and swapping the two would change that
// answer but not the forward one.
struct ScancodeRow {
  SDL_Scancode scancode;
  uint8_t code;
};

// SDL scancodes name keys by their place on a US keyboard, as the engine's codes do, so every
// row maps a place to a place: a Japanese keyboard's extra keys have their own scancodes.
constexpr ScancodeRow kScancodeTable[] = {
    {SDL_SCANCODE_ESCAPE, dik::kEscape},
    {SDL_SCANCODE_1, dik::k1},
    {SDL_SCANCODE_2, dik::k2},
    {SDL_SCANCODE_3, dik::k3},
    {SDL_SCANCODE_4, dik::k4},
    {SDL_SCANCODE_5, dik::k5},
    {SDL_SCANCODE_6, dik::k6},
    {SDL_SCANCODE_7, dik::k7},
    {SDL_SCANCODE_8, dik::k8},
    {SDL_SCANCODE_9, dik::k9},
    {SDL_SCANCODE_0, dik::k0},
    {SDL_SCANCODE_MINUS, dik::kMinus},
    {SDL_SCANCODE_EQUALS, dik::kEquals},
    {SDL_SCANCODE_BACKSPACE, dik::kBack},
    {SDL_SCANCODE_TAB, dik::kTab},
    {SDL_SCANCODE_Q, dik::kQ},
    {SDL_SCANCODE_W, dik::kW},
    {SDL_SCANCODE_E, dik::kE},
    {SDL_SCANCODE_R, dik::kR},
    {SDL_SCANCODE_T, dik::kT},
    {SDL_SCANCODE_Y, dik::kY},
    {SDL_SCANCODE_U, dik::kU},
    {SDL_SCANCODE_I, dik::kI},
    {SDL_SCANCODE_O, dik::kO},
    {SDL_SCANCODE_P, dik::kP},
    {SDL_SCANCODE_LEFTBRACKET, dik::kLBracket},
    {SDL_SCANCODE_RIGHTBRACKET, dik::kRBracket},
    {SDL_SCANCODE_RETURN, dik::kReturn},
    {SDL_SCANCODE_LCTRL, dik::kLControl},
    {SDL_SCANCODE_A, dik::kA},
    {SDL_SCANCODE_S, dik::kS},
    {SDL_SCANCODE_D, dik::kD},
    {SDL_SCANCODE_F, dik::kF},
    {SDL_SCANCODE_G, dik::kG},
    {SDL_SCANCODE_H, dik::kH},
    {SDL_SCANCODE_J, dik::kJ},
    {SDL_SCANCODE_K, dik::kK},
    {SDL_SCANCODE_L, dik::kL},
    {SDL_SCANCODE_SEMICOLON, dik::kSemicolon},
    {SDL_SCANCODE_APOSTROPHE, dik::kApostrophe},
    {SDL_SCANCODE_GRAVE, dik::kGrave},
    {SDL_SCANCODE_LSHIFT, dik::kLShift},
    {SDL_SCANCODE_BACKSLASH, dik::kBackslash},
    {SDL_SCANCODE_NONUSHASH, dik::kBackslash},
    {SDL_SCANCODE_Z, dik::kZ},
    {SDL_SCANCODE_X, dik::kX},
    {SDL_SCANCODE_C, dik::kC},
    {SDL_SCANCODE_V, dik::kV},
    {SDL_SCANCODE_B, dik::kB},
    {SDL_SCANCODE_N, dik::kN},
    {SDL_SCANCODE_M, dik::kM},
    {SDL_SCANCODE_COMMA, dik::kComma},
    {SDL_SCANCODE_PERIOD, dik::kPeriod},
    {SDL_SCANCODE_SLASH, dik::kSlash},
    {SDL_SCANCODE_RSHIFT, dik::kRShift},
    {SDL_SCANCODE_KP_MULTIPLY, dik::kMultiply},
    {SDL_SCANCODE_LALT, dik::kLMenu},
    {SDL_SCANCODE_SPACE, dik::kSpace},
    {SDL_SCANCODE_CAPSLOCK, dik::kCapital},
    {SDL_SCANCODE_F1, dik::kF1},
    {SDL_SCANCODE_F2, dik::kF2},
    {SDL_SCANCODE_F3, dik::kF3},
    {SDL_SCANCODE_F4, dik::kF4},
    {SDL_SCANCODE_F5, dik::kF5},
    {SDL_SCANCODE_F6, dik::kF6},
    {SDL_SCANCODE_F7, dik::kF7},
    {SDL_SCANCODE_F8, dik::kF8},
    {SDL_SCANCODE_F9, dik::kF9},
    {SDL_SCANCODE_F10, dik::kF10},
    {SDL_SCANCODE_NUMLOCKCLEAR, dik::kNumLock},
    {SDL_SCANCODE_SCROLLLOCK, dik::kScroll},
    {SDL_SCANCODE_KP_7, dik::kNumpad7},
    {SDL_SCANCODE_KP_8, dik::kNumpad8},
    {SDL_SCANCODE_KP_9, dik::kNumpad9},
    {SDL_SCANCODE_KP_MINUS, dik::kSubtract},
    {SDL_SCANCODE_KP_4, dik::kNumpad4},
    {SDL_SCANCODE_KP_5, dik::kNumpad5},
    {SDL_SCANCODE_KP_6, dik::kNumpad6},
    {SDL_SCANCODE_KP_PLUS, dik::kAdd},
    {SDL_SCANCODE_KP_1, dik::kNumpad1},
    {SDL_SCANCODE_KP_2, dik::kNumpad2},
    {SDL_SCANCODE_KP_3, dik::kNumpad3},
    {SDL_SCANCODE_KP_0, dik::kNumpad0},
    {SDL_SCANCODE_KP_PERIOD, dik::kDecimal},
    {SDL_SCANCODE_NONUSBACKSLASH, dik::kOem102},
    {SDL_SCANCODE_F11, dik::kF11},
    {SDL_SCANCODE_F12, dik::kF12},
    {SDL_SCANCODE_F13, dik::kF13},
    {SDL_SCANCODE_F14, dik::kF14},
    {SDL_SCANCODE_F15, dik::kF15},
    {SDL_SCANCODE_INTERNATIONAL2, dik::kKana},
    {SDL_SCANCODE_LANG3, dik::kKana},
    {SDL_SCANCODE_INTERNATIONAL1, dik::kAbntC1},
    {SDL_SCANCODE_INTERNATIONAL4, dik::kConvert},
    {SDL_SCANCODE_INTERNATIONAL5, dik::kNoConvert},
    {SDL_SCANCODE_INTERNATIONAL3, dik::kYen},
    {SDL_SCANCODE_KP_EQUALS, dik::kNumpadEquals},
    {SDL_SCANCODE_AUDIOPREV, dik::kPrevTrack},
    {SDL_SCANCODE_AUDIONEXT, dik::kNextTrack},
    {SDL_SCANCODE_KP_ENTER, dik::kNumpadEnter},
    {SDL_SCANCODE_RCTRL, dik::kRControl},
    {SDL_SCANCODE_AUDIOMUTE, dik::kMute},
    {SDL_SCANCODE_MUTE, dik::kMute},
    {SDL_SCANCODE_CALCULATOR, dik::kCalculator},
    {SDL_SCANCODE_AUDIOPLAY, dik::kPlayPause},
    {SDL_SCANCODE_AUDIOSTOP, dik::kMediaStop},
    {SDL_SCANCODE_VOLUMEDOWN, dik::kVolumeDown},
    {SDL_SCANCODE_VOLUMEUP, dik::kVolumeUp},
    {SDL_SCANCODE_AC_HOME, dik::kWebHome},
    {SDL_SCANCODE_KP_COMMA, dik::kNumpadComma},
    {SDL_SCANCODE_KP_DIVIDE, dik::kDivide},
    {SDL_SCANCODE_PRINTSCREEN, dik::kSysRq},
    {SDL_SCANCODE_SYSREQ, dik::kSysRq},
    {SDL_SCANCODE_RALT, dik::kRMenu},
    {SDL_SCANCODE_PAUSE, dik::kPause},
    {SDL_SCANCODE_HOME, dik::kHome},
    {SDL_SCANCODE_UP, dik::kUp},
    {SDL_SCANCODE_PAGEUP, dik::kPrior},
    {SDL_SCANCODE_LEFT, dik::kLeft},
    {SDL_SCANCODE_RIGHT, dik::kRight},
    {SDL_SCANCODE_END, dik::kEnd},
    {SDL_SCANCODE_DOWN, dik::kDown},
    {SDL_SCANCODE_PAGEDOWN, dik::kNext},
    {SDL_SCANCODE_INSERT, dik::kInsert},
    {SDL_SCANCODE_DELETE, dik::kDelete},
    {SDL_SCANCODE_LGUI, dik::kLWin},
    {SDL_SCANCODE_RGUI, dik::kRWin},
    {SDL_SCANCODE_APPLICATION, dik::kApps},
    {SDL_SCANCODE_POWER, dik::kPower},
    {SDL_SCANCODE_SLEEP, dik::kSleep},
    {SDL_SCANCODE_AC_SEARCH, dik::kWebSearch},
    {SDL_SCANCODE_AC_BOOKMARKS, dik::kWebFavorites},
    {SDL_SCANCODE_AC_REFRESH, dik::kWebRefresh},
    {SDL_SCANCODE_AC_STOP, dik::kWebStop},
    {SDL_SCANCODE_AC_FORWARD, dik::kWebForward},
    {SDL_SCANCODE_AC_BACK, dik::kWebBack},
    {SDL_SCANCODE_COMPUTER, dik::kMyComputer},
    {SDL_SCANCODE_MAIL, dik::kMail},
    {SDL_SCANCODE_MEDIASELECT, dik::kMediaSelect},
};

// Both arrays must start zeroed: an entry that no row fills then reads as code 0, or as
// SDL_SCANCODE_UNKNOWN, which is 0 as well. The builder also relies on this to tell a free reverse
// entry from a taken one.
struct Maps {
  std::array<uint8_t, SDL_NUM_SCANCODES> to_code{};
  // Wider than a byte because scancodes pass 255: AUDIONEXT, for one, is 258.
  std::array<int, kKeyCodeCount> to_scancode{};
};

// Built on the first call and constant from then on. C++ runs the initializer of a local static
// once even when threads race to it, so lookups need no lock and no setup call.
const Maps& TheMaps() {
  static const Maps maps = [] {
    Maps m;
    for (const ScancodeRow& row : kScancodeTable) {
      // Stored without a check, so a scancode listed twice would keep its last row, the opposite
      // of the reverse map. BACKSLASH and NONUSHASH both store kBackslash here, while the reverse
      // entry stays at BACKSLASH.
      m.to_code[row.scancode] = row.code;
      // The first scancode of a code is its usual key; later rows are alternatives.
      if (m.to_scancode[row.code] == SDL_SCANCODE_UNKNOWN) m.to_scancode[row.code] = row.scancode;
    }
    return m;
  }();
  return maps;
}

}  // namespace

// A scancode inside the range but without a row also gives 0, so callers cannot tell it from one
// outside the range.
uint8_t KeyCodeFromScancode(int sdl_scancode) {
  // Both ends are checked before the int becomes an index: a negative value would convert to a
  // huge unsigned one, and SDL_NUM_SCANCODES is already one past the last entry.
  if (sdl_scancode < 0 || sdl_scancode >= SDL_NUM_SCANCODES) return 0;
  return TheMaps().to_code[sdl_scancode];
}

// The parameter's type limits the index to 0 through 255, so there is no check; this needs
// kKeyCodeCount to be at least 256. It does not always undo KeyCodeFromScancode: MUTE gives kMute,
// which comes back as AUDIOMUTE.
int ScancodeFromKeyCode(uint8_t code) { return TheMaps().to_scancode[code]; }

}  // namespace inp
