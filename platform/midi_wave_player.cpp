/*
 * Mixes PCM voices into float stereo, changing the rate by linear interpolation between
 * neighbouring source frames. Play queues a voice without reading its source; MixInto then walks
 * the voices, and each pulls frames through Fetch, which calls Refill when its chunk runs out. A
 * voice leaves once its last frame is mixed, or when Stop, StopAll or a replacing Play removes it.
 * The voice list is touched under mutex_, which is also held during Read.
 */
#include "platform/midi_wave_player.h"

#include <algorithm>
#include <cstring>

namespace midi {

namespace {

// Bytes asked of a source at a time: a few milliseconds of sound, so a source's decoder runs
// in small steps on the mixer's thread.
constexpr uint32_t kReadChunkBytes = 4096;
// Source rates the conversion accepts (its phase arithmetic stays in 32 bits below this).
constexpr uint32_t kMaxSourceRate = 384000;

bool Convertible(const snd::PcmFormat& f) {
  return f.format_tag == 1 && (f.channels == 1 || f.channels == 2) &&
         (f.bits_per_sample == 8 || f.bits_per_sample == 16) &&
         f.block_align == f.channels * f.bits_per_sample / 8 && f.samples_per_sec > 0 &&
         f.samples_per_sec <= kMaxSourceRate;
}

}  // namespace

struct WavePlayer::Voice {
  WaveSource* source = nullptr;
  snd::PcmFormat format;
  bool primary = false;
  uint64_t left = 0;  // bytes still to take from the source
  std::vector<uint8_t> chunk = std::vector<uint8_t>(kReadChunkBytes);
  uint32_t chunkLen = 0;
  uint32_t chunkPos = 0;
  bool started = false;
  float s0[2] = {}, s1[2] = {};
  bool have0 = false, have1 = false;
  uint32_t phase = 0;

  // The chunk counts as full even when the source comes up short: the gap becomes silence and
  // `left` drops by the whole amount, so timing follows totalBytes, not delivery. If 4096 bytes
  // are wanted and 1000 arrive before two empty reads in a row, 3096 bytes are silence.
  void Refill() {
    const uint32_t block = format.block_align;
    uint64_t want64 = std::min<uint64_t>(left, kReadChunkBytes - kReadChunkBytes % block);
    uint32_t want = static_cast<uint32_t>(want64 - want64 % block);
    uint32_t got = 0;
    for (int empty = 0; got < want && empty < kMaxEmptyReads;) {
      uint32_t r = source->Read(chunk.data() + got, want - got);
      r = std::min(r, want - got);
      if (r == 0) {
        ++empty;
      } else {
        empty = 0;
        got += r;
      }
    }
    std::memset(chunk.data() + got, format.bits_per_sample == 8 ? 0x80 : 0, want - got);
    chunkLen = want;
    chunkPos = 0;
    left -= want;
  }

  bool Fetch(float* out) {
    const uint32_t block = format.block_align;
    // Chunks hold whole blocks, so no frame straddles two; a tail of `left` shorter than a block
    // is dropped unread.
    if (chunkPos + block > chunkLen) {
      if (left < block) return false;
      Refill();
      if (chunkLen == 0) return false;
    }
    const uint8_t* p = chunk.data() + chunkPos;
    chunkPos += block;
    for (int ch = 0; ch < format.channels; ++ch) {
      if (format.bits_per_sample == 8) {
        out[ch] = (static_cast<int>(p[ch]) - 128) / 128.0f;
      } else {
        int16_t v = static_cast<int16_t>(p[2 * ch] | p[2 * ch + 1] << 8);
        out[ch] = v / 32768.0f;
      }
    }
    if (format.channels == 1) out[1] = out[0];
    return true;
  }

  // False once the last frame has been mixed.
  bool Mix(float* mix, int frames) {
    if (!started) {
      started = true;
      have0 = Fetch(s0);
      have1 = have0 && Fetch(s1);
    }
    const uint32_t rate = format.samples_per_sec;
    for (int i = 0; i < frames; ++i) {
      if (!have0) return false;
      const float frac = static_cast<float>(phase) / snd::kOutputRate;
      for (int ch = 0; ch < 2; ++ch) mix[2 * i + ch] += s0[ch] + (s1[ch] - s0[ch]) * frac;
      phase += rate;
      // The phase over kOutputRate is the position between s0 and s1. At an output rate of 44100,
      // a 22050 source mixes at fractions 0 and 0.5 before s1 moves into s0; an 88200 source goes
      // round this loop twice per output frame.
      while (phase >= static_cast<uint32_t>(snd::kOutputRate)) {
        phase -= snd::kOutputRate;
        std::memcpy(s0, s1, sizeof s0);
        have0 = have1;
        have1 = have1 && Fetch(s1);
        // Past the end s1 is zero, so the last frame ramps down to silence instead of being held.
        if (!have1) s1[0] = s1[1] = 0.0f;
      }
    }
    return have0;
  }
};

WavePlayer::WavePlayer(snd::Device* device) : device_(device) {
  if (device_ != nullptr) device_->AttachSource(this);
}

WavePlayer::~WavePlayer() {
  if (device_ != nullptr) device_->DetachSource(this);
}

void WavePlayer::RemoveLocked(WaveSource* source) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [&](const auto& v) { return v->source == source; }),
                voices_.end());
}

bool WavePlayer::Play(WaveSource* source, const snd::PcmFormat& format, uint64_t totalBytes,
                      bool primary) {
  // Checked before anything is removed, so a refused format leaves a playing voice of this source
  // untouched.
  if (source == nullptr || !Convertible(format)) return false;
  auto v = std::make_unique<Voice>();
  v->source = source;
  v->format = format;
  v->primary = primary;
  v->left = totalBytes;
  std::lock_guard guard(mutex_);
  RemoveLocked(source);
  if (primary) {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const auto& q) { return q->primary; }),
                  voices_.end());
  }
  voices_.push_back(std::move(v));
  return true;
}

// Waits for a mix in progress; after it returns the source is not read again unless it is played
// anew.
void WavePlayer::Stop(WaveSource* source) {
  std::lock_guard guard(mutex_);
  RemoveLocked(source);
}

void WavePlayer::StopAll() {
  std::lock_guard guard(mutex_);
  voices_.clear();
}

bool WavePlayer::IsPlaying(WaveSource* source) {
  std::lock_guard guard(mutex_);
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const auto& v) { return v->source == source; });
}

// The mutex is not recursive: `fn`, like a source's Read, must not call the player's locking
// methods.
void WavePlayer::WithLock(const std::function<void()>& fn) {
  std::lock_guard guard(mutex_);
  fn();
}

void WavePlayer::MixInto(float* mix, int frames) {
  std::lock_guard guard(mutex_);
  for (auto it = voices_.begin(); it != voices_.end();) {
    if ((*it)->Mix(mix, frames)) {
      ++it;
    } else {
      it = voices_.erase(it);
    }
  }
}

}  // namespace midi
