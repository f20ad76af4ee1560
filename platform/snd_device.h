// The sound device and its buffers: our own mixer modelled on secondary sound buffers (play
// cursor, looping, volume in hundredths of a decibel, position notifications), rendered into
// 16-bit stereo at 44100 Hz by the audio output or, in tests, by calling Render directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sync.h"

namespace snd {

// The device's output format, fixed for the whole run.
constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;

// Volume range of a buffer, in hundredths of a decibel: 0 is the sound as recorded, -10000
// (-100 dB) is silence.
constexpr int kVolumeMax = 0;
constexpr int kVolumeMin = -10000;

// Gain of a volume: 10^(volume / 2000), exactly 1 at 0 and exactly 0 at kVolumeMin.
float GainOfVolume(int volume);

// PCM layout of a buffer's bytes (the fields a wave format header carries).
struct PcmFormat {
  uint16_t format_tag = 1;  // 1: PCM
  uint16_t channels = 0;
  uint32_t samples_per_sec = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;

  // Plain PCM samples, the block alignment and the byte rate computed from the fields. Any ints
  // are taken: a value that does not fit its field (a negative one too), and a block alignment
  // or byte rate that would not, leave the field 0, so that IsSupportedFormat refuses the
  // result rather than a truncated value passing it.
  static PcmFormat Pcm(int channels, int rate, int bits);
};

// Formats a buffer accepts: PCM, 1 or 2 channels of unsigned 8-bit or signed 16-bit samples,
// block alignment channels x bytes per sample, a rate the mixer can convert, and average bytes
// per second that agree with the rate (the streams size their halves by them).
bool IsSupportedFormat(const PcmFormat& format);

// Buffer sizes accepted, in bytes: at least one 4-byte frame, and small enough for 32-bit
// cursor arithmetic with room to spare.
constexpr uint32_t kMinBufferBytes = 4;
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;

// Offset of the notification that fires when a playing buffer stops (by Stop, or at the end of
// a play that does not loop).
constexpr uint32_t kOffsetStop = 0xFFFFFFFF;

struct Notification {
  uint32_t offset = 0;  // byte offset in the buffer, or kOffsetStop
  plat::AutoEvent event;
};

// Something else that renders into the mix (the music layer's synthesizer). Called on the
// mixer's thread, with the device's lock held: it must not call back into the device.
class Source {
 public:
  virtual ~Source() = default;
  // Adds `frames` interleaved stereo frames at kOutputRate into `mix`, where 1.0 is full scale.
  virtual void MixInto(float* mix, int frames) = 0;
};

class Device;

// One secondary buffer. Every operation is safe from any thread; the mixer reads the buffer
// under the device's lock, so data written between Lock and Unlock is never heard half-written.
class Buffer {
 public:
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  const PcmFormat& Format() const { return format_; }
  uint32_t Size() const { return static_cast<uint32_t>(data_.size()); }

  // Starts playing from the play cursor; `looping` wraps at the end instead of stopping. A play
  // that starts at an offset that has a notification fires it as mixing starts.
  void Play(bool looping);
  // Stops (the cursor stays); fires the stop notification when the buffer was playing.
  void Stop();
  bool IsPlaying() const;
  bool IsLooping() const;
  // Play cursor in bytes; SetPosition is rounded down to a whole frame, and refused beyond the
  // end.
  bool SetPosition(uint32_t bytes);
  uint32_t Position() const;
  // Refused (false, unchanged) outside kVolumeMin .. kVolumeMax.
  bool SetVolume(int hundredths_db);
  int Volume() const;

  // A copy of the range [offset, offset + bytes) to write into; Unlock puts it back in one
  // step. Refused (null) when the range does not lie inside the buffer or a lock is open.
  uint8_t* Lock(uint32_t offset, uint32_t bytes);
  void Unlock();

  // Replaces the notifications (offsets below Size(), or kOffsetStop); false when one is out
  // of range.
  bool SetNotifications(const std::vector<Notification>& notifications);

 private:
  friend class Device;
  Buffer(Device* device, const PcmFormat& format, uint32_t bytes);

  // Mixes into `mix` (stereo floats) and collects the notifications that fire, in order.
  void MixLocked(float* mix, int frames, std::vector<plat::AutoEvent>& fired);
  // Fires the offsets in the frames [from_frame, to_frame).
  void FireOffsetsLocked(uint32_t from_frame, uint32_t to_frame, std::vector<plat::AutoEvent>& fired);
  float SampleLocked(uint32_t frame, int channel) const;

  Device* device_;
  PcmFormat format_;
  std::vector<uint8_t> data_;
  uint32_t frame_count_;
  // Play cursor: a whole frame and the phase within it in 1/kOutputRate steps, so any rate
  // converts without drift.
  uint32_t frame_ = 0;
  uint32_t phase_ = 0;
  bool playing_ = false;
  bool looping_ = false;
  int volume_ = 0;
  float gain_ = 1.0f;
  std::vector<Notification> notifications_;
  std::vector<uint8_t> lock_copy_;
  uint32_t lock_offset_ = 0;
  bool locked_ = false;
};

// The device: the set of buffers and sources and the mixer over them. Open gives the real
// output; a machine without sound gets a silent device that still accepts every call.
class Device {
 public:
  // The audio output (SDL: signed 16-bit, 2 channels, 44100 Hz). When no output can be opened
  // the device is silent: buffers work, nothing renders them.
  static std::unique_ptr<Device> Open();
  // A device nobody renders but the caller (tests call Render themselves).
  static std::unique_ptr<Device> OpenManual();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Null for an unsupported format or size.
  std::unique_ptr<Buffer> CreateBuffer(const PcmFormat& format, uint32_t bytes);

  // Renders `frames` stereo frames into `out` (interleaved L R) and advances every playing
  // buffer; notifications fire after the mix, in the order their offsets were passed, before
  // Render returns and before any other call on the device or its buffers goes on.
  void Render(int16_t* out, int frames);

  // Sources are mixed after the buffers. Detach returns only when no Render uses the source.
  void AttachSource(Source* source);
  void DetachSource(Source* source);

  // True when an audio output renders the device (false for silent and manual devices).
  bool HasOutput() const { return output_ != 0; }

  // For tests: runs on the rendering thread in every Render, after the mix and before its
  // notifications are set, so a test can hold up that hand-over as a busy machine may. Set it
  // while nothing renders; it must not call into the device.
  void SetHandOverHookForTest(std::function<void()> hook) { hand_over_hook_ = std::move(hook); }

 private:
  friend class Buffer;
  Device() = default;
  void Remove(Buffer* buffer);

  std::mutex mutex_;
  std::vector<Buffer*> buffers_;
  std::vector<Source*> sources_;
  std::vector<float> mix_;
  std::vector<plat::AutoEvent> fired_;
  std::function<void()> hand_over_hook_;
  uint32_t output_ = 0;  // the audio output's id, 0 for none
};

}  // namespace snd
