// The mixer: buffers, their cursors and notifications, and the render of one block.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/snd_device.h"

namespace snd {

namespace {

// Rates the mixer converts from, in samples per second: the range secondary buffers have
// always accepted.
constexpr uint32_t kMinRate = 100;
// The upper bound also keeps the mixer's arithmetic small: a phase below 44100 plus a rate of at
// most 200000 stays far inside 32 bits.
constexpr uint32_t kMaxRate = 200000;

// v when it fits a field of type T, else 0.
template <typename T>
T FieldOf(int64_t v) {
  return v >= 0 && v <= static_cast<int64_t>(std::numeric_limits<T>::max()) ? static_cast<T>(v) : 0;
}

}  // namespace

// Every 2000 steps down divide the amplitude by ten: -2000 gives 0.1, -4000 gives 0.01. The lower
// limit is cut to exactly 0, where the formula alone would leave 0.00001.
float GainOfVolume(int volume) {
  if (volume >= kVolumeMax) return 1.0f;
  if (volume <= kVolumeMin) return 0.0f;
  return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

// For 2 channels, 44100 Hz and 16 bits the block alignment is 2 * 16 / 8 = 4 and the byte rate
// 176400. A channel count of -1 becomes 0, which makes both derived fields 0 too.
PcmFormat PcmFormat::Pcm(int channels, int rate, int bits) {
  PcmFormat f;
  f.format_tag = 1;
  f.channels = FieldOf<uint16_t>(channels);
  f.samples_per_sec = FieldOf<uint32_t>(rate);
  f.bits_per_sample = FieldOf<uint16_t>(bits);
  // From the fields, in 64 bits: no product of them overflows.
  f.block_align = FieldOf<uint16_t>(int64_t{f.channels} * f.bits_per_sample / 8);
  f.avg_bytes_per_sec = FieldOf<uint32_t>(int64_t{f.samples_per_sec} * f.block_align);
  return f;
}

bool IsSupportedFormat(const PcmFormat& f) {
  if (f.format_tag != 1) return false;
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bits_per_sample != 8 && f.bits_per_sample != 16) return false;
  if (f.block_align != f.channels * f.bits_per_sample / 8) return false;
  // Checked before the product below, so that it is at most 200000 * 4 and cannot wrap.
  if (f.samples_per_sec < kMinRate || f.samples_per_sec > kMaxRate) return false;
  return f.avg_bytes_per_sec == f.samples_per_sec * f.block_align;
}

// Silence is 0x80 for unsigned 8-bit samples and 0 for signed 16-bit ones. The division relies on
// CreateBuffer having checked the format, which rules out a zero block alignment. Bytes after the
// last whole frame are stored but never mixed.
Buffer::Buffer(Device* device, const PcmFormat& format, uint32_t bytes)
    : device_(device), format_(format), data_(bytes, format.bits_per_sample == 8 ? 0x80 : 0) {
  frame_count_ = bytes / format.block_align;
}

// Remove waits for the device's lock, so a Render under way finishes with this buffer first. The
// device must therefore outlive its buffers.
Buffer::~Buffer() { device_->Remove(this); }

// On a buffer that is already playing only the looping flag changes; the cursor carries on from
// where it is.
void Buffer::Play(bool looping) {
  std::lock_guard lock(device_->mutex_);
  playing_ = true;
  looping_ = looping;
}

void Buffer::Stop() {
  std::lock_guard lock(device_->mutex_);
  if (!playing_) return;
  playing_ = false;
  for (const Notification& n : notifications_) {
    if (n.offset == kOffsetStop) n.event.Set();
  }
}

bool Buffer::IsPlaying() const {
  std::lock_guard lock(device_->mutex_);
  return playing_;
}

bool Buffer::IsLooping() const {
  std::lock_guard lock(device_->mutex_);
  return looping_;
}

// With 4-byte frames, 10 bytes selects frame 2, and Position then returns 8. Clearing the phase
// starts exactly on that frame. Offsets jumped over fire nothing.
bool Buffer::SetPosition(uint32_t bytes) {
  std::lock_guard lock(device_->mutex_);
  uint32_t frame = bytes / format_.block_align;
  if (frame >= frame_count_ && bytes != 0) return false;
  frame_ = frame;
  phase_ = 0;
  return true;
}

uint32_t Buffer::Position() const {
  std::lock_guard lock(device_->mutex_);
  return frame_ * format_.block_align;
}

bool Buffer::SetVolume(int hundredths_db) {
  if (hundredths_db < kVolumeMin || hundredths_db > kVolumeMax) return false;
  std::lock_guard lock(device_->mutex_);
  volume_ = hundredths_db;
  gain_ = GainOfVolume(hundredths_db);
  return true;
}

int Buffer::Volume() const {
  std::lock_guard lock(device_->mutex_);
  return volume_;
}

uint8_t* Buffer::Lock(uint32_t offset, uint32_t bytes) {
  std::lock_guard lock(device_->mutex_);
  // The offset is tested first, so the subtraction cannot wrap below zero.
  if (locked_ || bytes == 0 || offset > data_.size() || bytes > data_.size() - offset) {
    return nullptr;
  }
  // The mixer keeps playing the old bytes from data_ while the caller writes into this copy. The
  // next successful Lock reuses its storage, so the pointer must not be kept past Unlock.
  lock_copy_.assign(data_.begin() + offset, data_.begin() + offset + bytes);
  lock_offset_ = offset;
  locked_ = true;
  return lock_copy_.data();
}

void Buffer::Unlock() {
  std::lock_guard lock(device_->mutex_);
  if (!locked_) return;
  // The whole locked range is written back, including bytes the caller left alone.
  std::memcpy(data_.data() + lock_offset_, lock_copy_.data(), lock_copy_.size());
  locked_ = false;
}

bool Buffer::SetNotifications(const std::vector<Notification>& notifications) {
  // The whole list is checked before anything is replaced, so a refusal leaves the earlier
  // notifications in force.
  for (const Notification& n : notifications) {
    if (n.offset != kOffsetStop && n.offset >= data_.size()) return false;
  }
  std::lock_guard lock(device_->mutex_);
  notifications_ = notifications;
  // Kept sorted so that offsets passed in one step fire in the order the cursor meets them.
  std::stable_sort(notifications_.begin(), notifications_.end(),
                   [](const Notification& a, const Notification& b) { return a.offset < b.offset; });
  return true;
}

// Scales a sample to -1.0 up to just under 1.0: for 8 bits, 0 gives -1.0 and 128 gives 0. Mono
// feeds its one channel to both outputs; 16-bit samples are read low byte first.
float Buffer::SampleLocked(uint32_t frame, int channel) const {
  if (format_.channels == 1) channel = 0;
  const uint8_t* p = data_.data() + static_cast<size_t>(frame) * format_.block_align;
  if (format_.bits_per_sample == 8) return (static_cast<int>(p[channel]) - 128) / 128.0f;
  int16_t s = static_cast<int16_t>(p[channel * 2] | (p[channel * 2 + 1] << 8));
  return s / 32768.0f;
}

void Buffer::FireOffsetsLocked(uint32_t from_frame, uint32_t to_frame,
                               std::vector<plat::AutoEvent>& fired) {
  for (const Notification& n : notifications_) {
    if (n.offset == kOffsetStop) continue;
    // An offset inside a frame counts for that frame: with 4-byte frames, offset 6 belongs to
    // frame 1.
    uint32_t frame = n.offset / format_.block_align;
    if (frame >= from_frame && frame < to_frame) fired.push_back(n.event);
  }
}

void Buffer::MixLocked(float* mix, int frames, std::vector<plat::AutoEvent>& fired) {
  if (!playing_ || frame_count_ == 0) return;
  const uint32_t rate = format_.samples_per_sec;
  for (int i = 0; i < frames; ++i) {
    uint32_t f = frame_;
    float frac = static_cast<float>(phase_) / kOutputRate;
    // The last frame blends towards frame 0 when looping, and otherwise holds its own value
    // instead of reading past the end.
    uint32_t next = f + 1 < frame_count_ ? f + 1 : (looping_ ? 0 : f);
    for (int ch = 0; ch < kOutputChannels; ++ch) {
      float s0 = SampleLocked(f, ch);
      float v = phase_ == 0 ? s0 : s0 + (SampleLocked(next, ch) - s0) * frac;
      mix[i * 2 + ch] += v * gain_;
    }
    phase_ += rate;
    // At 22050 Hz the phase goes 0, 22050, 44100, so the cursor moves one frame every second
    // output frame, with a halfway blend between.
    uint64_t now = static_cast<uint64_t>(f) + phase_ / kOutputRate;
    phase_ %= kOutputRate;
    if (now < frame_count_) {
      frame_ = static_cast<uint32_t>(now);
      // Offsets fire as the cursor leaves their frame, and a step of several frames fires those in
      // between as well.
      if (frame_ != f) FireOffsetsLocked(f, frame_, fired);
      continue;
    }
    FireOffsetsLocked(f, frame_count_, fired);
    if (!looping_) {
      playing_ = false;
      frame_ = 0;
      phase_ = 0;
      for (const Notification& n : notifications_) {
        if (n.offset == kOffsetStop) fired.push_back(n.event);
      }
      return;
    }
    // With 4 frames at 88200 Hz, a step from frame 3 reaches 5: frame 3 fires above, the cursor
    // wraps to 1, and frame 0 fires below.
    frame_ = static_cast<uint32_t>(now % frame_count_);
    FireOffsetsLocked(0, frame_, fired);
  }
}

std::unique_ptr<Buffer> Device::CreateBuffer(const PcmFormat& format, uint32_t bytes) {
  if (!IsSupportedFormat(format) || bytes < kMinBufferBytes || bytes > kMaxBufferBytes) {
    return nullptr;
  }
  // Built before the lock is taken, so filling a large buffer does not hold up Render. The device
  // keeps only a raw pointer; the caller owns the buffer.
  std::unique_ptr<Buffer> buffer(new Buffer(this, format, bytes));
  std::lock_guard lock(mutex_);
  buffers_.push_back(buffer.get());
  return buffer;
}

void Device::Remove(Buffer* buffer) {
  std::lock_guard lock(mutex_);
  std::erase(buffers_, buffer);
}

void Device::AttachSource(Source* source) {
  std::lock_guard lock(mutex_);
  // A source listed twice would be mixed twice, so a repeated attach does nothing.
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
    sources_.push_back(source);
  }
}

void Device::DetachSource(Source* source) {
  std::lock_guard lock(mutex_);
  std::erase(sources_, source);
}

void Device::Render(int16_t* out, int frames) {
  if (frames <= 0) return;
  std::lock_guard lock(mutex_);
  mix_.assign(static_cast<size_t>(frames) * kOutputChannels, 0.0f);
  fired_.clear();
  for (Buffer* b : buffers_) b->MixLocked(mix_.data(), frames, fired_);
  for (Source* s : sources_) s->MixInto(mix_.data(), frames);
  for (size_t i = 0; i < mix_.size(); ++i) {
    // The sum may exceed full scale, so it is clamped after rounding: 1.0 gives 32768 and is
    // stored as 32767.
    long v = std::lrint(static_cast<double>(mix_[i]) * 32768.0);
    out[i] = static_cast<int16_t>(std::clamp(v, -32768L, 32767L));
  }
  if (hand_over_hook_) hand_over_hook_();
  // Set before the lock is released: once a buffer's Stop, SetNotifications or destruction has
  // returned, no notification of its earlier play is still on its way, to be taken for one of a
  // later play or to reach events that are gone. Setting an event takes only its group's lock,
  // which is never held while this one is waited for.
  for (const plat::AutoEvent& e : fired_) e.Set();
}

}  // namespace snd
