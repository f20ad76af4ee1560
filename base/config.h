// The engine's settings records as config.dat stores them: the display and pacing block
// ("Device"), the joypad assignment ("Key") and the player-select options ("Option"), and their
// readers. config.dat is never written by the engine; a missing file is a normal case.
#pragma once

#include <cstdint>

// "Device": 68 bytes, 17 fields of 4 bytes, stored as it stands in the record.
struct ConfigBlock {
  char tag[16];             // "CONFIG_v004"
  int32_t drawInterval;     // 0 every frame drawn, n: 1 frame in n + 1; below 0 automatic skip
  int32_t colorDepth;       // 16 or 32: the full-screen back-buffer format
  int32_t windowMode;       // 0 window, 1 full screen (the full-screen toggle updates it)
  int32_t flag7;            // 0: full screen at 60 Hz, pacing by the display; 1: controllers sleep
  int32_t flag8;            // 1: textures as 16-bit A4R4G4B4
  int32_t flag9;            // 1: one back buffer
  int32_t flag10;           // 1: no depth buffer in full screen
  int32_t flag11;           // 1: reference rasterizer only
  int32_t flag12;           // 1: fog always off
  int32_t flag13;           // 1: rectangles and sprites drawn from user memory
  int32_t flag14;           // 1: the frame image around the play field is redrawn every frame
  int32_t midiPort;         // position of the MIDI output port in the port list
  int32_t startWindow;      // 1: the start dialog is to be shown (read by nothing)
};
static_assert(sizeof(ConfigBlock) == 68);

// "Key": 52 bytes. K0-K5, K7, K8 are pad entries of joypad 0 (0-3 stick directions, 4 + n button
// n); K6 is the stick threshold (-1000 to 1000).
struct KeyConfigRecord {
  char tag[16];  // "KEY002"
  int32_t k[9];
};
static_assert(sizeof(KeyConfigRecord) == 52);

// "Option": 24 bytes.
struct OptionRecord {
  char tag[16];  // "OPTION001"
  int32_t playerSelectSkipMode;
  int32_t defaultPlayerListMode;
};
static_assert(sizeof(OptionRecord) == 24);

// Pad entries (K0-K5, K7, K8): 0-3 stick directions, 4 + n button n, below kKeyPadEntryLimit.
// kPadEntryNone binds no pad input to the key; the Key reader turns every value from the file
// outside 0..kKeyPadEntryLimit - 1 into it, so no value of config.dat indexes past the pad states.
constexpr int32_t kKeyPadEntryLimit = 32;  // the input object's pad states per joypad
constexpr int32_t kPadEntryNone = -1;

// The application's copy of the "Device" block (the field of the application object). Every
// reader copies or tests fields of this one block.
ConfigBlock& AppConfig();

// Reads the "Device" record into AppConfig() and chooses the MIDI output port
// (AppMidiPortGuid(), base/config_midi_port.h). Without config.dat, or with a "Device" record
// missing, shorter than 68 bytes or tagged otherwise than "CONFIG_v004", the defaults are used
// and the log says so.
void ReadDeviceConfig();

// The "Key" record, or the defaults (tag "KEY002", K0-K8 = 5, 7, 6, 8, 5, 7, 500, 9 and
// kPadEntryNone) when config.dat, the record or its tag is missing or the record is shorter
// than 52 bytes. Pad entries outside the valid range become kPadEntryNone.
KeyConfigRecord ReadKeyConfig();
KeyConfigRecord DefaultKeyConfig();

// The "Option" record, or 24 zero bytes when config.dat, the record or its tag "OPTION001" is
// missing or the record is shorter than 24 bytes.
OptionRecord ReadOptionConfig();
