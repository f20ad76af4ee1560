// Sound data: the base of every sound the sound layer holds (its buffer, name, loop and fade
// state, the deferred play) and the static WAVE sound whose whole PCM sits in one buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/snd_device.h"

// Loop points in seconds before any play sets them: far beyond any sound.
constexpr double kSoundLoopUnset = 16777216.0;

// Whether a play of the decoded sounds (MP3, Ogg) jumps back to its loop start at its loop end:
// a loop end above 0.1 s with the loop start before it. Otherwise it loops at its data end, as
// without a loop end (a loop start at or past the loop end would jump back past it again).
constexpr bool JumpsAtLoopEnd(double loop_start, double loop_end) {
  return loop_end > 0.1 && loop_start < loop_end;
}

class SoundDataBase {
 public:
  SoundDataBase();
  virtual ~SoundDataBase();
  SoundDataBase(const SoundDataBase&) = delete;
  SoundDataBase& operator=(const SoundDataBase&) = delete;

  // Every drawn frame: the deferred play, else the fade of a playing sound.
  virtual void Update();
  virtual int Load(const std::string& name);
  virtual void Play(int loopCount, double loopStart, double loopEnd);
  virtual void Stop();
  virtual void OnBufferLost();
  virtual bool IsPlaying();

  // Set by the sound layer before Load (not owned).
  void SetDevice(snd::Device* device) { device_ = device; }
  const std::string& GetName() const { return name_; }
  snd::Buffer* GetBuffer() { return buffer_.get(); }
  int GetLoopCount() const { return loopCount_; }
  int GetFadeStep() const { return fadeStep_; }
  void SetFadeStep(int step) { fadeStep_ = step; }
  bool IsPending() const { return pending_ != 0; }
  // A deferred play: started by the next Update with these values (stored, as every deferred
  // request stores its count).
  void SetPendingPlay(int loopCount, double loopStart, double loopEnd);

 protected:
  snd::Device* device_ = nullptr;
  std::unique_ptr<snd::Buffer> buffer_;
  std::string name_;
  double loopStartSeconds_ = kSoundLoopUnset;
  double loopEndSeconds_ = kSoundLoopUnset;
  int32_t loopStartOffset_ = 0;
  int32_t loopEndOffset_ = 0;
  int32_t loopCount_ = 1;
  int32_t fadeStep_ = 0;
  uint8_t pending_ = 0;
};

class SoundDataWave : public SoundDataBase {
 public:
  int Load(const std::string& name) override;
  // The "SilentData" sound: 256 bytes of silence in the device's own format.
  int CreateSilence();

 private:
  std::vector<uint8_t> data_;
};

// The buffer format of a wave format header (PCM fields only).
snd::PcmFormat PcmFormatOfWave(uint16_t formatTag, uint16_t channels, uint32_t rate,
                               uint32_t avgBytes, uint16_t blockAlign, uint16_t bits);
