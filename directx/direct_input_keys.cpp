#include "directx/direct_input_keys.h"

#include "directx/direct_input.h"
#include "platform/dik_codes.h"

namespace {

// Where a key's pad entry comes from: a fixed entry or one of the "Key" record's values.
constexpr int kFixed = -1;

struct EngineKeyRow {
  VirtualKeyId id;
  uint8_t keyCode;
  int recordValue;  // index into KeyConfigRecord::k, or kFixed
  PadEntry fixedEntry;
};

// kept: VK_BOMB is added before VK_SHOT; replay blocks list recorded keys in this order.
constexpr EngineKeyRow kEngineKeys[kEngineVirtualKeyCount] = {
    {VK_LEFT, inp::dik::kLeft, kFixed, kPadEntryLeft},
    {VK_RIGHT, inp::dik::kRight, kFixed, kPadEntryRight},
    {VK_UP, inp::dik::kUp, kFixed, kPadEntryUp},
    {VK_DOWN, inp::dik::kDown, kFixed, kPadEntryDown},
    {VK_A, inp::dik::kA, kFixed, kPadEntryButton0 + 3},
    {VK_DECIDE, inp::dik::kZ, 4, 0},
    {VK_S, inp::dik::kS, kFixed, kPadEntryButton0 + 0},
    {VK_CANCEL, inp::dik::kX, 5, 0},
    {VK_BOMB, inp::dik::kX, 1, 0},
    {VK_SHOT, inp::dik::kZ, 0, 0},
    {VK_SLOWMOVE, inp::dik::kLShift, 2, 0},
    {VK_SKIP, inp::dik::kLControl, 3, 0},
    {VK_PAUSE, inp::dik::kEscape, 7, 0},
    {VK_USER, inp::dik::kC, 8, 0},
};

// The "Key" record's value that holds joypad 0's stick threshold.
constexpr int kThresholdValue = 6;

}  // namespace

void AddEngineVirtualKeys(CDirectInput& input, const KeyConfigRecord& keys) {
  input.SetPadThreshold(0, keys.k[kThresholdValue]);
  for (const EngineKeyRow& row : kEngineKeys) {
    const PadEntry entry = row.recordValue == kFixed ? row.fixedEntry : keys.k[row.recordValue];
    input.AddVirtualKey(row.id, row.keyCode, 0, entry);
  }
}
