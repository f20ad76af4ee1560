#include "platform/ogg.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

namespace ogg {

struct VorbisFile::State {
  OggVorbis_File file{};
  bool open = false;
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
  return Info{vi->channels, vi->rate};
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
  return ov_read(&state_->file, dst, bytes, 0, 2, 1, &bitstream);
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
