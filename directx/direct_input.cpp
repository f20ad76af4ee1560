/*
 * Turns the raw readings of the keyboard and pads into one table of key states, keyStates_, and
 * answers queries by virtual key id, keyboard code or pad entry from it. Initialize must succeed
 * first, since it makes the devices and sets the pad slots and thresholds. After that Update runs
 * once per frame: it reads the devices, moves each state on from its value of the frame before,
 * then takes the playback and recording steps. Queries read no device, so they give the same
 * answer until the next Update.
 */
#include "directx/direct_input.h"

#include <algorithm>
#include <string>

#include "base/error_log.h"
#include "base/text_util.h"
#include "platform/cp932.h"

CDirectInput* g_pDirectInput = nullptr;

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kStart = "CDirectInputを初期化します。";
constexpr const char* kEnd = "CDirectInput初期化終了";
constexpr const char* kSystemFailed = "CDInput初期化失敗";
constexpr const char* kKeyboardStart = "CDirectInput キーボードを初期化します";
constexpr const char* kKeyboardCreated = "キーボードのデバイスオブジェクト作成成功";
constexpr const char* kKeyboardFormatSet = "キーボードのデータフォーマット設定成功";
constexpr const char* kKeyboardModeSet = "キーボードのモード設定成功";
constexpr const char* kKeyboardDone = "CDirectInput キーボード初期化成功";
constexpr const char* kKeyboardCreateFailed = "キーボードのデバイスオブジェクト作成失敗";
constexpr const char* kKeyboardFailed = "CDirectInput キーボード初期化失敗";
constexpr const char* kMouseStart = "DirectInput7 マウスを初期化します";
constexpr const char* kMouseModeSet = "マウス・デバイスのモード設定成功";
constexpr const char* kMouseDone = "DirectInput マウス初期化成功";
constexpr const char* kMouseCreateFailed = "マウス・デバイスの作成失敗";
constexpr const char* kMouseFailed = "DirectInput マウス初期化失敗";
constexpr const char* kPadsStart = "CDirectInput ジョイパッドを初期化します";
constexpr const char* kPadFound = "入力装置を見つけました";
constexpr const char* kPadInstanceName = "デバイスの登録名:%s";
constexpr const char* kPadProductName = "デバイスの製品登録名:%s";
constexpr const char* kPadsDone = "CDirectInput ジョイパッド初期化成功";
constexpr const char* kPadCreateFailed = "入力装置の取得に失敗しました";
constexpr const char* kPadXAxisFailed = "ジョイパッドデバイスのＸ軸関係の設定に失敗しました";
constexpr const char* kPadYAxisFailed = "ジョイパッドデバイスのＹ軸関係の設定に失敗しました";
constexpr const char* kPadZAxisFailed = "ジョイパッドデバイスのＺ軸関係の設定に失敗しました";
constexpr const char* kPadXDeadZoneFailed =
    "ジョイパッドデバイスのＸ軸の無効ゾーンの設定に失敗しました";
constexpr const char* kPadYDeadZoneFailed =
    "ジョイパッドデバイスのＹ軸の無効ゾーンの設定に失敗しました";
constexpr const char* kPadZDeadZoneFailed =
    "ジョイパッドデバイスのＺ軸の無効ゾーンの設定に失敗しました";
constexpr const char* kPadsFailed = "CDirectInput ジョイパッド初期化失敗";
}  // namespace texts

void Log(const char* utf8) { LogLine(cp932::Lit(utf8)); }

// A log text with its "%s" replaced by a device name (UTF-8 from the system).
void LogWithName(const char* utf8, const std::string& name_utf8) {
  LogLine(FillText(utf8, {cp932::FromUtf8(name_utf8)}));
}

// Derives the new state from the last one and the current reading. A key down for two frames and
// then released goes KEY_FREE, KEY_PUSH, KEY_HOLD, KEY_PULL, KEY_FREE. A second call in the same
// frame would turn a push into a hold before anyone saw it.
KeyState Advance(KeyState state, bool down) {
  // kept: a key pressed again right after its pull goes straight to hold
  if (down) return state != KEY_FREE ? KEY_HOLD : KEY_PUSH;
  return (state == KEY_PUSH || state == KEY_HOLD) ? KEY_PULL : KEY_FREE;
}

}  // namespace

CDirectInput::CDirectInput(void* window) : CDirectInput(window, inp::CreateSdlInputSystem()) {}

// The result of Initialize is not passed on: with a null system the object still exists, has no
// devices, and accepts virtual keys.
CDirectInput::CDirectInput(void* window, std::unique_ptr<inp::InputSystem> system) {
  g_pDirectInput = this;
  Initialize(window, std::move(system));
  recordingFrame_ = 0;
  playbackFrame_ = 0;
}

CDirectInput::~CDirectInput() {
  Shutdown();
  // The pointer is cleared only while it still names this object, so a newer input object stays
  // registered when an older one is destroyed.
  if (g_pDirectInput == this) g_pDirectInput = nullptr;
}

int CDirectInput::Initialize(void* window) {
  return Initialize(window, inp::CreateSdlInputSystem());
}

// The old devices are released before system_ is replaced, because they must not outlive the
// system that made them. Thresholds return to the default, so SetPadThreshold has to be called
// again afterwards, while the virtual keys stay. Returns 0 only for a null system; a missing
// keyboard, mouse or pad is logged and the result is still 1.
int CDirectInput::Initialize(void* window, std::unique_ptr<inp::InputSystem> system) {
  ReleaseDevices();
  Log(texts::kStart);
  window_ = window;
  padCount_ = 0;
  pads_.clear();
  // Gives four null slots, so InitPads can test slot 0 even when no pad was stored.
  pads_.resize(kMaxPads);
  std::fill(std::begin(padThresholds_), std::end(padThresholds_), kDefaultPadThreshold);

  system_ = std::move(system);
  if (!system_) {
    Log(texts::kSystemFailed);
    return 0;
  }
  InitKeyboard();
  InitMouse();
  InitPads();
  Log(texts::kEnd);
  return 1;
}

void CDirectInput::InitKeyboard() {
  Log(texts::kKeyboardStart);
  keyboard_ = system_->CreateKeyboard();
  if (!keyboard_) {
    Log(texts::kKeyboardCreateFailed);
    Log(texts::kKeyboardFailed);
    return;
  }
  // The data format and the cooperative level have no counterpart: SDL always gives the whole
  // keyboard, shared with other programs.
  Log(texts::kKeyboardCreated);
  Log(texts::kKeyboardFormatSet);
  Log(texts::kKeyboardModeSet);
  Log(texts::kKeyboardDone);
}

void CDirectInput::InitMouse() {
  Log(texts::kMouseStart);
  mouse_ = system_->CreateMouse();
  if (!mouse_) {
    Log(texts::kMouseCreateFailed);
    Log(texts::kMouseFailed);
    return;
  }
  Log(texts::kMouseModeSet);
  Log(texts::kMouseDone);
}

void CDirectInput::InitPads() {
  Log(texts::kPadsStart);
  // Pads attached now only: a pad plugged in later is not seen.
  const int devices = system_->PadDeviceCount();
  // The loop counts devices, while padCount_ counts the pads accepted. If device 0 is rejected and
  // device 1 is good, device 1 becomes pad 0.
  for (int i = 0; i < devices && padCount_ < kMaxPads; ++i) AddPad(i);
  Log(pads_[0] ? texts::kPadsDone : texts::kPadsFailed);
}

// Stores the pad only after the required settings have succeeded. An early return destroys the
// local pad and leaves padCount_ alone, so the slots below padCount_ are never null, which
// PollPads relies on.
void CDirectInput::AddPad(int deviceIndex) {
  Log(texts::kPadFound);
  std::unique_ptr<inp::Pad> pad = system_->CreatePad(deviceIndex);
  if (!pad) {
    Log(texts::kPadCreateFailed);
    return;
  }
  LogWithName(texts::kPadInstanceName, pad->InstanceName());
  LogWithName(texts::kPadProductName, pad->ProductName());
  using inp::PadAxis;
  // X and Y are required; a pad without Z is kept.
  if (!pad->SetRange(PadAxis::kX, -kPadAxisRange, kPadAxisRange)) {
    Log(texts::kPadXAxisFailed);
    return;
  }
  if (!pad->SetRange(PadAxis::kY, -kPadAxisRange, kPadAxisRange)) {
    Log(texts::kPadYAxisFailed);
    return;
  }
  if (!pad->SetRange(PadAxis::kZ, -kPadAxisRange, kPadAxisRange)) Log(texts::kPadZAxisFailed);
  if (!pad->SetDeadZone(PadAxis::kX, kPadDeadZone)) {
    Log(texts::kPadXDeadZoneFailed);
    return;
  }
  if (!pad->SetDeadZone(PadAxis::kY, kPadDeadZone)) {
    Log(texts::kPadYDeadZoneFailed);
    return;
  }
  // The dead zone of 2500 ten-thousandths is a quarter of the travel, 250 of 1000 units, so the
  // default threshold of 500 lies outside it.
  if (!pad->SetDeadZone(PadAxis::kZ, kPadDeadZone)) Log(texts::kPadZDeadZoneFailed);
  pads_[padCount_] = std::move(pad);
  ++padCount_;
}

int CDirectInput::AddVirtualKey(int32_t id, int32_t keyCode, int32_t padIndex,
                                int32_t padEntry) {
  if (FindKey(id) != nullptr) return 0;
  VirtualKey key{};
  key.id = id;
  key.keyCode = keyCode >= 0 && keyCode < inp::kKeyCodeCount ? keyCode : kNoBinding;
  // A pad binding outside the key-state table leaves the key to the keyboard alone.
  const bool padOk = padIndex >= 0 && padIndex < kMaxPads && padEntry >= 0 &&
                     padEntry < kPadEntryCount;
  // Index and entry are dropped together: pad 1 with entry 40 stores kNoBinding in both.
  // GetVirtualKeyState can therefore test padIndex alone before it uses the two.
  key.padIndex = padOk ? padIndex : kNoBinding;
  key.padEntry = padOk ? padEntry : kNoBinding;
  virtualKeys_.push_back(key);
  return 1;
}

int32_t CDirectInput::SetPadThreshold(int32_t padIndex, int32_t value) {
  // Pads are known only after Initialize, so an earlier call, or one for a pad that is not
  // attached, stores nothing.
  if (padIndex >= 0 && padIndex < padCount_) padThresholds_[padIndex] = value;
  return padIndex;
}

void CDirectInput::Update() {
  if (system_ && keyboard_) keyboard_->GetState(keyboardState_);
  PollPads();
  if (system_ && mouse_) mouse_->GetState(mouseState_);

  // kept: code 255 is never advanced (no key has it)
  for (int code = 0; code < inp::kKeyCodeCount - 1; ++code)
    KeyboardKey(code) = Advance(KeyboardKey(code), (keyboardState_[code] & inp::kKeyDownBit) != 0);

  for (int p = 0; p < padCount_; ++p) {
    const inp::PadState& pad = padStates_[p];
    // 64 bits: a threshold of INT32_MIN from config.dat must not overflow on negation.
    const int64_t t = padThresholds_[p];
    // The comparisons are strict: with a threshold of 500, an x of 500 is still centred and 501
    // counts as right.
    PadKey(p, kPadEntryLeft) = Advance(PadKey(p, kPadEntryLeft), pad.x < -t);
    PadKey(p, kPadEntryRight) = Advance(PadKey(p, kPadEntryRight), pad.x > t);
    PadKey(p, kPadEntryUp) = Advance(PadKey(p, kPadEntryUp), pad.y < -t);
    PadKey(p, kPadEntryDown) = Advance(PadKey(p, kPadEntryDown), pad.y > t);
    for (int b = 0; b < kPadButtonsRead; ++b) {
      // The reference points into the table, so the assignment stores the new state. Buttons 0 to
      // 15 land in entries 4 to 19.
      KeyState& s = PadKey(p, kPadEntryButton0 + b);
      s = Advance(s, (pad.buttons[b] & 0x80) != 0);
    }
  }

  if (playingBack_ == 1) PlaybackStep();
  if (recording_ == 1) RecordingStep();
}

void CDirectInput::PollPads() {
  if (!system_ || padCount_ == 0) return;
  // One update of the system comes before the individual pads are read.
  system_->UpdatePads();
  for (int p = 0; p < padCount_; ++p) pads_[p]->GetState(padStates_[p]);
}

KeyState CDirectInput::GetVirtualKeyState(int32_t id) const {
  const VirtualKey* key = FindKey(id);
  if (key == nullptr) return KEY_FREE;
  if (playingBack_ == 1 && key->playedBack == 1) return key->value;
  const KeyState k = key->keyCode != kNoBinding ? KeyboardKey(key->keyCode) : KEY_FREE;
  // Any keyboard state but free hides the pad, even KEY_PULL. If the key is released while the pad
  // button is held, this frame gives KEY_PULL and the next gives the pad's KEY_HOLD.
  if (k != KEY_FREE || padCount_ == 0 || key->padIndex == kNoBinding) return k;
  return PadKey(key->padIndex, key->padEntry);
}

KeyState CDirectInput::GetKeyboardKeyState(int32_t code) const {
  if (code < 0 || code >= inp::kKeyCodeCount) return KEY_FREE;
  return KeyboardKey(code);
}

KeyState CDirectInput::GetPadKeyState(int32_t padIndex, int32_t entry) const {
  // The check is against the table size, not padCount_, so the index of an unattached pad is also
  // accepted.
  if (padIndex < 0 || padIndex >= kMaxPads || entry < 0 || entry >= kPadEntryCount)
    return KEY_FREE;
  return PadKey(padIndex, entry);
}

void CDirectInput::ClearVirtualKeys() { virtualKeys_.clear(); }

void CDirectInput::ReleaseDevices() {
  // Devices go before the system that made them.
  for (auto& pad : pads_) pad.reset();
  pads_.clear();
  // With a count of zero, Update and PollPads no longer touch the emptied pads_.
  padCount_ = 0;
  mouse_.reset();
  keyboard_.reset();
  system_.reset();
}

void CDirectInput::Shutdown() {
  ClearVirtualKeys();
  recordedEvents_.clear();
  playbackEvents_.clear();
  // The head is an index into playbackEvents_, so it goes back to zero with the cleared list.
  playbackHead_ = 0;
  savedValues_.clear();
  ReleaseDevices();
}

// Searches in order of adding; ids are unique because AddVirtualKey refuses duplicates. The
// pointer is valid only until a key is added or the list is cleared.
VirtualKey* CDirectInput::FindKey(int32_t id) {
  for (VirtualKey& key : virtualKeys_)
    if (key.id == id) return &key;
  return nullptr;
}

const VirtualKey* CDirectInput::FindKey(int32_t id) const {
  for (const VirtualKey& key : virtualKeys_)
    if (key.id == id) return &key;
  return nullptr;
}
