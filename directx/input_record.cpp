// Recording of virtual-key changes into replay blocks and their playback: the part of the input
// object that replays rest on. A replay stores no game state, so the frames and the order of the
// events written here are the replay format.
#include <algorithm>

#include "directx/direct_input.h"

void CDirectInput::StartRecording() {
  // kept: the recorded events stay; the stage-play object clears before it starts
  recording_ = 1;
  recordingFrame_ = 0;
}

void CDirectInput::SetRecordKey(int32_t id) {
  VirtualKey* key = FindKey(id);
  if (key == nullptr) return;
  key->recorded = 1;
  key->value = KEY_FREE;
}

void CDirectInput::ClearRecording() {
  for (VirtualKey& key : virtualKeys_) {
    key.value = KEY_FREE;
    key.recorded = 0;
  }
  recordingFrame_ = 0;
  recording_ = 0;
  recordedEvents_.clear();
}

void CDirectInput::PauseRecording() {
  if (recording_ != 1) return;
  for (const VirtualKey& key : virtualKeys_)
    if (key.recorded == 1) savedValues_.push_back({key.id, key.value});
  recording_ = 0;
}

namespace {

// The last saved value of an id wins; false when none is saved.
bool LastSaved(const std::vector<SavedKeyValue>& saved, int32_t id, int32_t& value) {
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    if (it->id == id) {
      value = it->value;
      return true;
    }
  }
  return false;
}

}  // namespace

void CDirectInput::ResumeRecording() {
  if (recording_ == 1) return;
  for (VirtualKey& key : virtualKeys_)
    if (key.recorded == 1) LastSaved(savedValues_, key.id, key.value);
  savedValues_.clear();
  recording_ = 1;
}

int32_t CDirectInput::GetReplayDataSize() const {
  const auto recorded = std::count_if(virtualKeys_.begin(), virtualKeys_.end(),
                                      [](const VirtualKey& k) { return k.recorded == 1; });
  return static_cast<int32_t>(ReplayInputBlockSize(static_cast<uint64_t>(recorded),
                                                   recordedEvents_.size()));
}

uint8_t* CDirectInput::WriteReplayData(void* buffer) const {
  std::vector<int32_t> ids;
  for (const VirtualKey& key : virtualKeys_)
    if (key.recorded == 1) ids.push_back(key.id);
  return WriteReplayInputBlock(static_cast<uint8_t*>(buffer), ids, recordedEvents_);
}

void CDirectInput::ClearPlayback() {
  playbackEvents_.clear();
  playbackHead_ = 0;
  playingBack_ = 0;
  for (VirtualKey& key : virtualKeys_) key.playedBack = 0;
}

int CDirectInput::ReadReplayData(const void* block, size_t size) {
  ReplayInputBlockContents contents;
  if (!ParseReplayInputBlock(static_cast<const uint8_t*>(block), size, contents)) return 0;
  for (int32_t id : contents.key_ids)
    for (VirtualKey& key : virtualKeys_)
      if (key.id == id) key.playedBack = 1;
  playbackEvents_.insert(playbackEvents_.end(), contents.events.begin(), contents.events.end());
  return 1;
}

void CDirectInput::StartPlayback() {
  playingBack_ = 1;
  playbackFrame_ = -1;
  for (VirtualKey& key : virtualKeys_) key.value = KEY_FREE;
}

void CDirectInput::PausePlayback() {
  if (playingBack_ != 1) return;
  for (const VirtualKey& key : virtualKeys_)
    if (key.playedBack == 1) savedValues_.push_back({key.id, key.value});
  playingBack_ = 0;
}

void CDirectInput::ResumePlayback() {
  playingBack_ = 1;
  for (VirtualKey& key : virtualKeys_)
    if (key.playedBack == 1) LastSaved(savedValues_, key.id, key.value);
  savedValues_.clear();
}

void CDirectInput::PlaybackStep() {
  ++playbackFrame_;
  // One walk over the due events in list order, which is the order the per-key walks apply
  // them in (ids are unique, so the last event of a key in a frame wins either way); it stops
  // at the first future event. Events of an earlier frame, or of an id no key has, can never
  // apply later and are spent with the rest, so a block full of them cannot slow every frame.
  size_t i = playbackHead_;
  for (; i < playbackEvents_.size() && playbackEvents_[i].frame <= playbackFrame_; ++i) {
    const ReplayInputEvent& e = playbackEvents_[i];
    if (e.frame != playbackFrame_) continue;
    if (VirtualKey* key = FindKey(e.id)) key->value = e.state;
  }
  playbackHead_ = i;
}

void CDirectInput::RecordingStep() {
  for (VirtualKey& key : virtualKeys_) {
    if (key.recorded != 1) continue;
    const KeyState v = GetVirtualKeyState(key.id);
    if (v != key.value) {
      key.value = v;
      recordedEvents_.push_back({recordingFrame_, key.id, v});
    }
  }
  ++recordingFrame_;
}
