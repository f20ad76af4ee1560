// The keyboard code table the engine speaks: one code per physical key, 1 to 255, in the
// numbering of the engine's original keyboard layer (config files, scripts and the engine's
// fixed keys use these numbers), and the map from SDL scancodes onto it.
#pragma once

#include <cstdint>

namespace inp {

// Number of keyboard codes; a keyboard state is one byte per code.
constexpr int kKeyCodeCount = 256;

namespace dik {
// One row per key.
constexpr uint8_t kEscape = 0x01;
constexpr uint8_t k1 = 0x02;
constexpr uint8_t k2 = 0x03;
constexpr uint8_t k3 = 0x04;
constexpr uint8_t k4 = 0x05;
constexpr uint8_t k5 = 0x06;
constexpr uint8_t k6 = 0x07;
constexpr uint8_t k7 = 0x08;
constexpr uint8_t k8 = 0x09;
constexpr uint8_t k9 = 0x0A;
constexpr uint8_t k0 = 0x0B;
constexpr uint8_t kMinus = 0x0C;
constexpr uint8_t kEquals = 0x0D;
constexpr uint8_t kBack = 0x0E;
constexpr uint8_t kTab = 0x0F;
constexpr uint8_t kQ = 0x10;
constexpr uint8_t kW = 0x11;
constexpr uint8_t kE = 0x12;
constexpr uint8_t kR = 0x13;
constexpr uint8_t kT = 0x14;
constexpr uint8_t kY = 0x15;
constexpr uint8_t kU = 0x16;
constexpr uint8_t kI = 0x17;
constexpr uint8_t kO = 0x18;
constexpr uint8_t kP = 0x19;
constexpr uint8_t kLBracket = 0x1A;
constexpr uint8_t kRBracket = 0x1B;
constexpr uint8_t kReturn = 0x1C;
constexpr uint8_t kLControl = 0x1D;
constexpr uint8_t kA = 0x1E;
constexpr uint8_t kS = 0x1F;
constexpr uint8_t kD = 0x20;
constexpr uint8_t kF = 0x21;
constexpr uint8_t kG = 0x22;
constexpr uint8_t kH = 0x23;
constexpr uint8_t kJ = 0x24;
constexpr uint8_t kK = 0x25;
constexpr uint8_t kL = 0x26;
constexpr uint8_t kSemicolon = 0x27;
constexpr uint8_t kApostrophe = 0x28;
constexpr uint8_t kGrave = 0x29;  // half-width/full-width on a Japanese keyboard
constexpr uint8_t kLShift = 0x2A;
constexpr uint8_t kBackslash = 0x2B;
constexpr uint8_t kZ = 0x2C;
constexpr uint8_t kX = 0x2D;
constexpr uint8_t kC = 0x2E;
constexpr uint8_t kV = 0x2F;
constexpr uint8_t kB = 0x30;
constexpr uint8_t kN = 0x31;
constexpr uint8_t kM = 0x32;
constexpr uint8_t kComma = 0x33;
constexpr uint8_t kPeriod = 0x34;
constexpr uint8_t kSlash = 0x35;
constexpr uint8_t kRShift = 0x36;
constexpr uint8_t kMultiply = 0x37;  // keypad *
constexpr uint8_t kLMenu = 0x38;     // left Alt
constexpr uint8_t kSpace = 0x39;
constexpr uint8_t kCapital = 0x3A;
constexpr uint8_t kF1 = 0x3B;
constexpr uint8_t kF2 = 0x3C;
constexpr uint8_t kF3 = 0x3D;
constexpr uint8_t kF4 = 0x3E;
constexpr uint8_t kF5 = 0x3F;
constexpr uint8_t kF6 = 0x40;
constexpr uint8_t kF7 = 0x41;
constexpr uint8_t kF8 = 0x42;
constexpr uint8_t kF9 = 0x43;
constexpr uint8_t kF10 = 0x44;
constexpr uint8_t kNumLock = 0x45;
constexpr uint8_t kScroll = 0x46;
constexpr uint8_t kNumpad7 = 0x47;
constexpr uint8_t kNumpad8 = 0x48;
constexpr uint8_t kNumpad9 = 0x49;
constexpr uint8_t kSubtract = 0x4A;  // keypad -
constexpr uint8_t kNumpad4 = 0x4B;
constexpr uint8_t kNumpad5 = 0x4C;
constexpr uint8_t kNumpad6 = 0x4D;
constexpr uint8_t kAdd = 0x4E;  // keypad +
constexpr uint8_t kNumpad1 = 0x4F;
constexpr uint8_t kNumpad2 = 0x50;
constexpr uint8_t kNumpad3 = 0x51;
constexpr uint8_t kNumpad0 = 0x52;
constexpr uint8_t kDecimal = 0x53;  // keypad .
constexpr uint8_t kOem102 = 0x56;   // the extra key beside left Shift on 102-key keyboards
constexpr uint8_t kF11 = 0x57;
constexpr uint8_t kF12 = 0x58;
constexpr uint8_t kF13 = 0x64;
constexpr uint8_t kF14 = 0x65;
constexpr uint8_t kF15 = 0x66;
constexpr uint8_t kKana = 0x70;       // katakana/hiragana
constexpr uint8_t kAbntC1 = 0x73;     // the "ro" key (backslash/underscore) of a Japanese keyboard
constexpr uint8_t kConvert = 0x79;    // henkan
constexpr uint8_t kNoConvert = 0x7B;  // muhenkan
constexpr uint8_t kYen = 0x7D;
constexpr uint8_t kNumpadEquals = 0x8D;
constexpr uint8_t kPrevTrack = 0x90;
constexpr uint8_t kNextTrack = 0x99;
constexpr uint8_t kNumpadEnter = 0x9C;
constexpr uint8_t kRControl = 0x9D;
constexpr uint8_t kMute = 0xA0;
constexpr uint8_t kCalculator = 0xA1;
constexpr uint8_t kPlayPause = 0xA2;
constexpr uint8_t kMediaStop = 0xA4;
constexpr uint8_t kVolumeDown = 0xAE;
constexpr uint8_t kVolumeUp = 0xB0;
constexpr uint8_t kWebHome = 0xB2;
constexpr uint8_t kNumpadComma = 0xB3;
constexpr uint8_t kDivide = 0xB5;  // keypad /
constexpr uint8_t kSysRq = 0xB7;   // Print Screen
constexpr uint8_t kRMenu = 0xB8;   // right Alt
constexpr uint8_t kPause = 0xC5;
constexpr uint8_t kHome = 0xC7;
constexpr uint8_t kUp = 0xC8;
constexpr uint8_t kPrior = 0xC9;  // Page Up
constexpr uint8_t kLeft = 0xCB;
constexpr uint8_t kRight = 0xCD;
constexpr uint8_t kEnd = 0xCF;
constexpr uint8_t kDown = 0xD0;
constexpr uint8_t kNext = 0xD1;  // Page Down
constexpr uint8_t kInsert = 0xD2;
constexpr uint8_t kDelete = 0xD3;
constexpr uint8_t kLWin = 0xDB;
constexpr uint8_t kRWin = 0xDC;
constexpr uint8_t kApps = 0xDD;
constexpr uint8_t kPower = 0xDE;
constexpr uint8_t kSleep = 0xDF;
constexpr uint8_t kWebSearch = 0xE5;
constexpr uint8_t kWebFavorites = 0xE6;
constexpr uint8_t kWebRefresh = 0xE7;
constexpr uint8_t kWebStop = 0xE8;
constexpr uint8_t kWebForward = 0xE9;
constexpr uint8_t kWebBack = 0xEA;
constexpr uint8_t kMyComputer = 0xEB;
constexpr uint8_t kMail = 0xEC;
constexpr uint8_t kMediaSelect = 0xED;
}  // namespace dik

// The keyboard code of an SDL scancode (an SDL_Scancode value); 0 for a key the table lacks.
uint8_t KeyCodeFromScancode(int sdl_scancode);

// The SDL scancode of a keyboard code; 0 (SDL_SCANCODE_UNKNOWN) when no scancode maps to it.
int ScancodeFromKeyCode(uint8_t code);

}  // namespace inp
