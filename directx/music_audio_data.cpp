/*
 * Loads MIDI and PCM wave pieces into memory, from an archive or a loose file, and plays them
 * through port_ or waves_. A piece starts directly through Play, or SetPending stores the
 * arguments and PlayPending hands them to the same virtual Play later. For a wave, Play prepares
 * the position and loop state that Read then uses up while supplying bytes, so that state may
 * change only while no Read runs.
 */
#include "directx/music_audio_data.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/error_log.h"
#include "base/file.h"
#include "base/pack_file.h"
#include "base/real_to_int.h"
#include "base/text_util.h"
#include "directx/direct_audio_texts.h"
#include "directx/sound_texts.h"
#include "platform/app_dir.h"
#include "platform/riff.h"

namespace {

// Loose files above this size are no music file of ours; they are not read into memory.
constexpr uint32_t kMaxPieceFileBytes = 256u << 20;

}  // namespace

// Total bytes played, loops included: length 1000 with a loop from 200 to 600 and 2 repeats gives
// 400 * 2 + 1000 = 1800. An empty, reversed or overlong loop counts as none and gives the plain
// length.
uint64_t WaveSegmentBytes(uint64_t length, uint64_t loopStart, uint64_t loopEnd, uint32_t repeats) {
  if (loopEnd <= loopStart || loopEnd > length) return length;
  // A 64-bit span times a 32-bit count can need 96 bits; the sum is formed in 128 and capped
  // instead of wrapping.
  const unsigned __int128 total =
      static_cast<unsigned __int128>(loopEnd - loopStart) * repeats + length;
  return total > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(total);
}

// ---- AudioDataBase ----

AudioDataBase::AudioDataBase() = default;
AudioDataBase::~AudioDataBase() = default;

int AudioDataBase::Load(const std::string&) { return 0; }
int AudioDataBase::Play(int, int, double, double) { return 0; }
void AudioDataBase::Stop() {}
bool AudioDataBase::IsPlaying() { return false; }

// Holds one request: a second call before PlayPending replaces the first.
void AudioDataBase::SetPending(int primary, int repeats, int loopStart, int loopEnd) {
  primary_ = static_cast<uint8_t>(primary);
  repeats_ = repeats;
  loopStart_ = loopStart;
  loopEnd_ = loopEnd;
  pending_ = 1;
}

void AudioDataBase::PlayPending() {
  if (pending_ == 0) return;
  // Cleared before Play, so a request is spent even when Play refuses it.
  pending_ = 0;
  Play(primary_, repeats_, static_cast<double>(loopStart_), static_cast<double>(loopEnd_));
}

// With an archive path set, only the archive is searched; a miss there does not fall back to the
// disk.
bool AudioDataBase::LoadBytes(const std::string& name, std::vector<uint8_t>& out) const {
  if (!archivePath_.empty()) {
    CPackFile archive;
    if (!archive.Open(archivePath_) || !archive.LoadEntry(name)) return false;
    // Copied out because the local archive object ends with this block.
    out.assign(archive.GetEntryData(), archive.GetEntryData() + archive.GetEntrySize());
    return true;
  }
  CFile file;
  if (!file.Open(plat::AppDirectory() + name)) return false;
  const uint32_t size = file.GetSize();
  if (size > kMaxPieceFileBytes) return false;
  out.resize(size);
  if (file.Read(out.data(), size) != size) return false;
  return true;
}

// ---- AudioDataMidi ----

AudioDataMidi::~AudioDataMidi() { Stop(); }

int AudioDataMidi::Load(const std::string& name) {
  path_ = name;
  if (port_ == nullptr || !LoadBytes(name, copy_)) return 0;
  std::string why;
  segment_ = midi::Segment::Load(copy_.data(), copy_.size(), &why);
  if (!segment_) {
    LogLine(FillText(AudioText::kBadMidi, {name + ": " + why}));
    return 0;
  }
  return 1;
}

int AudioDataMidi::Play(int primary, int repeats, double loopStart, double loopEnd) {
  if (!segment_ || port_ == nullptr) return 0;
  primary_ = static_cast<uint8_t>(primary != 0);
  // The count goes over as the unsigned count of repeats it has always been.
  segment_->SetRepeats(static_cast<uint32_t>(repeats));
  // Refused points (outside the segment) leave the earlier ones, as they always have.
  segment_->SetLoopPoints(RealToInt(loopStart), RealToInt(loopEnd));
  port_->Play(*segment_, primary != 0);
  return 1;
}

// Also called by the destructor, so it has to cope with a piece that never loaded.
void AudioDataMidi::Stop() {
  if (segment_ && port_ != nullptr) port_->Stop(*segment_);
}

bool AudioDataMidi::IsPlaying() { return segment_ && port_ != nullptr && port_->IsPlaying(*segment_); }

// ---- AudioDataWave ----

AudioDataWave::~AudioDataWave() { Stop(); }

int AudioDataWave::Load(const std::string& name) {
  path_ = name;
  if (waves_ == nullptr || !LoadBytes(name, copy_)) return 0;
  auto wave = riff::ReadWaveMemory(riff::Bytes(copy_.data(), copy_.size()));
  if (!wave) return 0;
  const riff::WaveFormat& f = wave->format;
  // The header's fields are checked before anything is computed from them.
  if (f.format_tag != 1 || (f.channels != 1 && f.channels != 2) ||
      (f.bits_per_sample != 8 && f.bits_per_sample != 16) || f.samples_per_sec == 0 ||
      f.samples_per_sec > INT32_MAX) {
    return 0;
  }
  format_ = snd::PcmFormat::Pcm(f.channels, static_cast<int>(f.samples_per_sec), f.bits_per_sample);
  pcm_.assign(wave->data.begin(), wave->data.end());
  // Drops a partial last frame: with 4-byte frames, 10 bytes become 8. Data shorter than one frame
  // ends up empty and fails the load.
  pcm_.resize(pcm_.size() - pcm_.size() % format_.block_align);
  return pcm_.empty() ? 0 : 1;
}

int AudioDataWave::Play(int primary, int repeats, double loopStart, double loopEnd) {
  if (waves_ == nullptr || pcm_.empty()) return 0;
  primary_ = static_cast<uint8_t>(primary != 0);
  const uint64_t block = format_.block_align;
  // Converts music time to a byte offset, with negative times taken as 0. The result is rounded
  // down to a whole frame, 1001 to 1000 with 4-byte frames, so that a loop never starts inside a
  // sample.
  auto toBytes = [&](double musicTime) {
    int64_t mt = std::max<int64_t>(RealToInt(musicTime), 0);
    uint64_t b = static_cast<uint64_t>(mt) * format_.avg_bytes_per_sec / kMusicTimePerSecond;
    return b - b % block;
  };
  uint64_t start = toBytes(loopStart);
  uint64_t end = toBytes(loopEnd);
  // Points of 0 and 0, or an end beyond the data, make the whole piece the loop.
  if (!(start < end && end <= pcm_.size())) {
    start = 0;
    end = pcm_.size();
  }
  const uint32_t count = static_cast<uint32_t>(repeats);
  waves_->Stop(this);  // no Read runs from here on
  readPos_ = 0;
  loopStartByte_ = start;
  loopEndByte_ = end;
  repeatsLeft_ = count;
  waves_->Play(this, format_, WaveSegmentBytes(pcm_.size(), start, end, count), primary != 0);
  return 1;
}

void AudioDataWave::Stop() {
  if (waves_ != nullptr) waves_->Stop(this);
}

bool AudioDataWave::IsPlaying() { return waves_ != nullptr && waves_->IsPlaying(this); }

// Fills dst across loop seams. With 1000 bytes, a loop from 200 to 600 and one repeat, it gives 0
// to 600, jumps back, then gives 200 to 1000: 1400 bytes, the total WaveSegmentBytes computes.
uint32_t AudioDataWave::Read(uint8_t* dst, uint32_t n) {
  uint32_t got = 0;
  while (got < n) {
    const bool looping = repeatsLeft_ > 0;
    const uint64_t limit = looping ? loopEndByte_ : pcm_.size();
    if (readPos_ >= limit) {
      // Past the last repeat the data runs to its end, so a count below n means the piece is over.
      if (!looping) break;
      readPos_ = loopStartByte_;
      --repeatsLeft_;
      continue;
    }
    const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n - got, limit - readPos_));
    std::memcpy(dst + got, pcm_.data() + readPos_, k);
    readPos_ += k;
    got += k;
  }
  return got;
}
