// The wave performance of the music layer: wave segments (PCM pulled from a source the
// segment's owner supplies) played into the sound device's mix as a snd::Source, converted to
// the device's rate. A primary play ends the playing primary segment; secondary plays overlay.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/snd_device.h"

namespace midi {

// Where a wave segment's PCM comes from. Read is called on the mixer's thread with the
// player's lock held (so never at the same time as the owner's own calls through
// WavePlayer::WithLock); it delivers up to n bytes and may deliver fewer.
class WaveSource {
 public:
  virtual ~WaveSource() = default;
  virtual uint32_t Read(uint8_t* dst, uint32_t n) = 0;
};

class WavePlayer : public snd::Source {
 public:
  // Short reads in a row after which the source is taken to have nothing now: the rest of the
  // block is silence.
  static constexpr int kMaxEmptyReads = 2;

  // Attached to `device` (which must outlive the player).
  explicit WavePlayer(snd::Device* device);
  ~WavePlayer() override;
  WavePlayer(const WavePlayer&) = delete;
  WavePlayer& operator=(const WavePlayer&) = delete;

  // Plays `totalBytes` bytes of `format` PCM from `source` (a source plays once at a time: a
  // play of a playing source starts it anew). Where the source delivers less, silence stands
  // in. False for a format the player cannot convert (PCM, 1 or 2 channels, 8 or 16 bits).
  bool Play(WaveSource* source, const snd::PcmFormat& format, uint64_t totalBytes, bool primary);
  void Stop(WaveSource* source);
  void StopAll();
  bool IsPlaying(WaveSource* source);
  // Runs `fn` while no Read runs.
  void WithLock(const std::function<void()>& fn);

  void MixInto(float* mix, int frames) override;

 private:
  struct Voice;
  void RemoveLocked(WaveSource* source);

  snd::Device* device_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Voice>> voices_;
};

}  // namespace midi
