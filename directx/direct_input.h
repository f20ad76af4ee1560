// The engine's input object: the keyboard, the mouse and up to four joypads read once per frame,
// the per-frame state of every key, pad direction and pad button, the virtual keys that game
// code and scripts ask for, and the recording and playback of virtual keys for replays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "directx/replay_input_block.h"
#include "platform/input_system.h"

// The state of a key in one frame (the script constants KEY_FREE, KEY_PUSH, KEY_PULL, KEY_HOLD).
// Played-back states are whatever the replay holds.
using KeyState = int32_t;
constexpr KeyState KEY_FREE = 0;  // up, and up the frame before
constexpr KeyState KEY_PUSH = 1;  // went down this frame
constexpr KeyState KEY_PULL = 2;  // went up this frame
constexpr KeyState KEY_HOLD = 3;  // down, and not free the frame before

// The virtual keys the application adds (directx/direct_input_keys.h).
enum VirtualKeyId : int32_t {
  VK_LEFT = 0,
  VK_RIGHT = 1,
  VK_UP = 2,
  VK_DOWN = 3,
  VK_A = 4,
  VK_DECIDE = 5,
  VK_S = 6,
  VK_CANCEL = 7,
  VK_SHOT = 8,
  VK_SLOWMOVE = 9,
  VK_BOMB = 10,
  VK_SKIP = 11,
  VK_PAUSE = 12,
  VK_USER = 13,
};

// Index of one of a pad's 32 key states: the stick directions, then buttons 0 to 15; entries
// 20 to 31 exist and stay free.
using PadEntry = int32_t;
constexpr PadEntry kPadEntryLeft = 0;    // X below minus the threshold
constexpr PadEntry kPadEntryRight = 1;   // X above the threshold
constexpr PadEntry kPadEntryUp = 2;      // Y below minus the threshold
constexpr PadEntry kPadEntryDown = 3;    // Y above the threshold
constexpr PadEntry kPadEntryButton0 = 4; // button n is entry 4 + n
constexpr int kPadEntryCount = 32;
constexpr int kPadButtonsRead = 16;

// A virtual key: one keyboard code and one pad entry under an id.
struct VirtualKey {
  int32_t id;
  int32_t keyCode;    // keyboard code 0 to 255, or kNoBinding
  int32_t padIndex;   // pad 0 to 3, or kNoBinding
  int32_t padEntry;   // PadEntry 0 to 31, or kNoBinding
  int32_t recorded;   // 1: written to the replay
  int32_t playedBack; // 1: taken from the replay
  int32_t value;      // last recorded or last played-back state
};

// The saved value of a key while recording or playback is paused.
struct SavedKeyValue {
  int32_t id;
  int32_t value;
};

class CDirectInput {
 public:
  static constexpr int kMaxPads = 4;
  static constexpr int32_t kDefaultPadThreshold = 500;
  // Pad axes are read in -kPadAxisRange to kPadAxisRange, inside a dead zone of
  // kPadDeadZone ten-thousandths of the travel; the "Key" record's threshold is in these units.
  static constexpr int32_t kPadAxisRange = 1000;
  static constexpr int32_t kPadDeadZone = 2500;
  // A binding (keyboard code, pad index or pad entry) out of range is kept as none: config.dat
  // supplies pad entries and is never trusted to stay inside the key-state table.
  static constexpr int32_t kNoBinding = -1;

  // The system's devices (SDL). `window` is the game window's handle, kept as the object's own;
  // SDL's devices need no cooperative level.
  explicit CDirectInput(void* window);
  // Devices from the given system (tests pass a fake); a null system gives an object with no
  // devices, as a failed start does.
  CDirectInput(void* window, std::unique_ptr<inp::InputSystem> system);
  ~CDirectInput();
  CDirectInput(const CDirectInput&) = delete;
  CDirectInput& operator=(const CDirectInput&) = delete;

  // Opens the system's devices again (after releasing any); 0 when the system cannot start.
  int Initialize(void* window);

  // 0, and nothing added, when a key with that id exists; else appends the key and returns 1.
  int AddVirtualKey(int32_t id, int32_t keyCode, int32_t padIndex, int32_t padEntry);
  // Sets the stick threshold of a pad only when the index is below the pad count; returns the
  // index.
  int32_t SetPadThreshold(int32_t padIndex, int32_t value);
  // The per-frame pass: devices read, every state advanced, then playback and recording.
  void Update();
  // The state of a virtual key this frame (played back while playback runs and the key is
  // played back; else the keyboard's when not free or when no pad exists, else the pad's).
  KeyState GetVirtualKeyState(int32_t id) const;
  // The state of a keyboard code 0 to 255 this frame, never recorded nor played back; other
  // codes read KEY_FREE.
  KeyState GetKeyboardKeyState(int32_t code) const;
  // The state of a pad entry this frame; KEY_FREE for a pad or entry out of range.
  KeyState GetPadKeyState(int32_t padIndex, int32_t entry) const;
  int GetPadCount() const { return padCount_; }

  void ClearVirtualKeys();
  void ReleaseDevices();
  void Shutdown();

  // Recording of the keys marked with SetRecordKey (directx/input_record.cpp).
  void StartRecording();
  void SetRecordKey(int32_t id);
  void ClearRecording();
  void PauseRecording();
  void ResumeRecording();
  int32_t GetReplayDataSize() const;
  // Writes the block into `buffer` of at least GetReplayDataSize() bytes; returns the byte
  // after it.
  uint8_t* WriteReplayData(void* buffer) const;

  // Playback of replay blocks.
  void ClearPlayback();
  // Reads the block in the `size` bytes at `block` (the size of the record that holds it):
  // 0, with nothing changed, when the tag is missing or the block's counts run past `size`;
  // else marks the listed keys as played back, appends the events and returns 1.
  int ReadReplayData(const void* block, size_t size);
  void StartPlayback();
  void PausePlayback();
  void ResumePlayback();

 private:
  int Initialize(void* window, std::unique_ptr<inp::InputSystem> system);
  void InitKeyboard();
  void InitMouse();
  void InitPads();
  void AddPad(int deviceIndex);
  void PollPads();
  void PlaybackStep();
  void RecordingStep();
  VirtualKey* FindKey(int32_t id);
  const VirtualKey* FindKey(int32_t id) const;
  KeyState& PadKey(int pad, int entry) { return keyStates_[pad * kPadEntryCount + entry]; }
  KeyState PadKey(int pad, int entry) const { return keyStates_[pad * kPadEntryCount + entry]; }
  KeyState& KeyboardKey(int code) { return keyStates_[kMaxPads * kPadEntryCount + code]; }
  KeyState KeyboardKey(int code) const { return keyStates_[kMaxPads * kPadEntryCount + code]; }

  void* window_ = nullptr;
  std::unique_ptr<inp::InputSystem> system_;  // the DirectInput object's place
  std::unique_ptr<inp::Keyboard> keyboard_;
  std::unique_ptr<inp::Mouse> mouse_;
  inp::PadState padStates_[kMaxPads] = {};
  inp::MouseState mouseState_;
  std::vector<std::unique_ptr<inp::Pad>> pads_;  // kMaxPads slots, null until a pad is stored
  int padCount_ = 0;
  uint8_t keyboardState_[inp::kKeyCodeCount] = {};
  int32_t padThresholds_[kMaxPads] = {};

  int32_t recordingFrame_ = 0;
  int32_t playbackFrame_ = 0;
  int32_t recording_ = 0;
  int32_t playingBack_ = 0;
  std::vector<VirtualKey> virtualKeys_;
  std::vector<ReplayInputEvent> recordedEvents_;
  // Events before playbackHead_ are spent; the rest wait in frame order.
  std::vector<ReplayInputEvent> playbackEvents_;
  size_t playbackHead_ = 0;
  std::vector<SavedKeyValue> savedValues_;

  KeyState keyStates_[kMaxPads * kPadEntryCount + inp::kKeyCodeCount] = {};
};

// The input object while it exists (set by its constructor, cleared by its destructor).
extern CDirectInput* g_pDirectInput;
