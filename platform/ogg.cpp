#include "platform/ogg.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ogg {
namespace {

// The weights of each channel of a file with more than two channels in the left and the right
// output, by the Vorbis channel order of its count. The centre and the rear or side channels
// go in at -3 dB, a rear centre into both sides, the low-frequency channel is left out.
// Counts beyond eight have no defined order and go in whole on both sides.
struct Weights {
  float left, right;
};
constexpr float kHalfPower = 0.70710678f;
Weights WeightOf(int channels, int channel) {
  constexpr Weights L{1, 0}, R{0, 1}, C{kHalfPower, kHalfPower}, SL{kHalfPower, 0},
      SR{0, kHalfPower}, LFE{0, 0};
  switch (channels) {
    case 1: return {1, 1};
    case 2: { constexpr Weights t[] = {L, R}; return t[channel]; }
    case 3: { constexpr Weights t[] = {L, C, R}; return t[channel]; }
    case 4: { constexpr Weights t[] = {L, R, SL, SR}; return t[channel]; }
    case 5: { constexpr Weights t[] = {L, C, R, SL, SR}; return t[channel]; }
    case 6: { constexpr Weights t[] = {L, C, R, SL, SR, LFE}; return t[channel]; }
    case 7: { constexpr Weights t[] = {L, C, R, SL, SR, C, LFE}; return t[channel]; }
    case 8: { constexpr Weights t[] = {L, C, R, SL, SR, SL, SR, LFE}; return t[channel]; }
    default: return {1, 1};
  }
}

// A float sample as ov_read writes it: rounded, clipped to 16 bits.
int16_t ToPcm16(float v) {
  const float scaled = std::clamp(v * 32768.0f, -32768.0f, 32767.0f);
  return static_cast<int16_t>(std::lrint(scaled));
}

}  // namespace

struct VorbisFile::State {
  OggVorbis_File file{};
  bool open = false;
  bool mix = false;  // some link has more channels than Read gives
  void* source = nullptr;
  Callbacks callbacks;

  static size_t Read(void* dst, size_t size, size_t count, void* self) {
    auto* s = static_cast<State*>(self);
    return s->callbacks.read ? s->callbacks.read(dst, size, count, s->source) : 0;
  }
  static int Seek(void* self, ogg_int64_t offset, int origin) {
    auto* s = static_cast<State*>(self);
    return s->callbacks.seek ? s->callbacks.seek(s->source, offset, origin) : -1;
  }
  static int Close(void* self) {
    auto* s = static_cast<State*>(self);
    return s->callbacks.close ? s->callbacks.close(s->source) : 0;
  }
  static long Tell(void* self) {
    auto* s = static_cast<State*>(self);
    return s->callbacks.tell ? s->callbacks.tell(s->source) : -1;
  }
};

VorbisFile::VorbisFile() : state_(std::make_unique<State>()) {}

VorbisFile::~VorbisFile() { Clear(); }

bool VorbisFile::Open(void* source, const Callbacks& callbacks) {
  Clear();
  state_->source = source;
  state_->callbacks = callbacks;
  ov_callbacks cb{&State::Read, &State::Seek, &State::Close, &State::Tell};
  if (ov_open_callbacks(state_.get(), &state_->file, nullptr, 0, cb) != 0) return false;
  state_->open = true;
  state_->mix = false;
  const long links = ov_streams(&state_->file);
  for (long i = 0; i < std::max(links, 1L); ++i) {
    vorbis_info* vi = ov_info(&state_->file, static_cast<int>(i));
    if (vi != nullptr && vi->channels > kMaxOutputChannels) state_->mix = true;
  }
  return true;
}

bool VorbisFile::IsOpen() const { return state_->open; }

void VorbisFile::Clear() {
  if (!state_->open) return;
  ov_clear(&state_->file);
  state_->open = false;
}

std::optional<Info> VorbisFile::GetInfo() const {
  if (!state_->open) return std::nullopt;
  vorbis_info* vi = ov_info(&state_->file, -1);
  if (vi == nullptr) return std::nullopt;
  return Info{vi->channels, state_->mix ? kMaxOutputChannels : vi->channels, vi->rate};
}

double VorbisFile::TimeTotal() const {
  return state_->open ? ov_time_total(&state_->file, -1) : 0.0;
}

double VorbisFile::TimeTell() const { return state_->open ? ov_time_tell(&state_->file) : 0.0; }

bool VorbisFile::TimeSeek(double seconds) {
  return state_->open && ov_time_seek(&state_->file, seconds) == 0;
}

bool VorbisFile::PcmSeek(int64_t sample) {
  return state_->open && ov_pcm_seek(&state_->file, sample) == 0;
}

long VorbisFile::Read(char* dst, int bytes) {
  if (!state_->open) return -1;
  int bitstream = 0;
  if (!state_->mix) return ov_read(&state_->file, dst, bytes, 0, 2, 1, &bitstream);

  const int frames = bytes / (kMaxOutputChannels * 2);
  if (frames <= 0) return 0;
  float** pcm = nullptr;
  const long got = ov_read_float(&state_->file, &pcm, frames, &bitstream);
  if (got <= 0) return got;
  // The link just read may have a channel count of its own (chained streams).
  vorbis_info* vi = ov_info(&state_->file, bitstream);
  if (vi == nullptr) return -1;
  const int channels = vi->channels;
  float total_left = 0, total_right = 0;
  std::vector<Weights> weights(static_cast<size_t>(channels));
  for (int c = 0; c < channels; ++c) {
    weights[c] = WeightOf(channels, c);
    total_left += weights[c].left;
    total_right += weights[c].right;
  }
  // Each side is scaled by its total weight, so channels at full scale never clip.
  const float scale_left = total_left > 0 ? 1.0f / total_left : 0.0f;
  const float scale_right = total_right > 0 ? 1.0f / total_right : 0.0f;
  for (long f = 0; f < got; ++f) {
    float left = 0, right = 0;
    for (int c = 0; c < channels; ++c) {
      left += pcm[c][f] * weights[c].left;
      right += pcm[c][f] * weights[c].right;
    }
    const int16_t out[2] = {ToPcm16(left * scale_left), ToPcm16(right * scale_right)};
    for (int k = 0; k < 2; ++k) {
      const uint16_t u = static_cast<uint16_t>(out[k]);
      dst[f * 4 + k * 2] = static_cast<char>(u & 0xFF);
      dst[f * 4 + k * 2 + 1] = static_cast<char>(u >> 8);
    }
  }
  return got * kMaxOutputChannels * 2;
}

size_t MemoryRead(const std::vector<uint8_t>& data, size_t& pos, void* dst, size_t size,
                  size_t count) {
  if (size == 0 || count == 0) return 0;
  const size_t left = pos < data.size() ? data.size() - pos : 0;
  const size_t n = count > left / size ? left - left % size : size * count;
  if (n > 0) std::memcpy(dst, data.data() + pos, n);
  pos += n;
  return n / size;
}

int MemorySeek(const std::vector<uint8_t>& data, size_t& pos, int64_t offset, int origin) {
  const int64_t size = static_cast<int64_t>(data.size());
  int64_t base;
  switch (origin) {
    case kSeekSet: base = 0; break;
    case kSeekCur: base = static_cast<int64_t>(pos); break;
    case kSeekEnd: base = size; break;
    default: return -1;
  }
  if (offset > size - base || offset < -base) return -1;
  pos = static_cast<size_t>(base + offset);
  return 0;
}

}  // namespace ogg
