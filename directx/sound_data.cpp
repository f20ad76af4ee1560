/*
 * Turns a WAVE file's PCM into a device buffer that plays without further reads, and drives the
 * deferred play and the fade that other kinds of sound inherit. SetPendingPlay only stores a
 * request; the next Update starts it through the virtual Play, so the deriving class decides how.
 * The device has to be set before Load or CreateSilence, which fail without one, and Play, Stop
 * and Update do nothing while there is no buffer.
 */
#include "directx/sound_data.h"

#include <cstring>

#include "directx/sound_files.h"
#include "directx/sound_texts.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/riff.h"

namespace {

// "SilentData": a quarter of a kilobyte loops for the whole run.
constexpr uint32_t kSilenceBytes = 256;

}  // namespace

snd::PcmFormat PcmFormatOfWave(uint16_t formatTag, uint16_t channels, uint32_t rate,
                               uint32_t avgBytes, uint16_t blockAlign, uint16_t bits) {
  snd::PcmFormat f;
  f.format_tag = formatTag;
  f.channels = channels;
  f.samples_per_sec = rate;
  f.avg_bytes_per_sec = avgBytes;
  f.block_align = blockAlign;
  f.bits_per_sample = bits;
  return f;
}

SoundDataBase::SoundDataBase() = default;

SoundDataBase::~SoundDataBase() {
  if (buffer_) buffer_->Stop();
}

void SoundDataBase::Update() {
  if (!buffer_) return;
  // A deferred play takes the whole call, so the fade first touches the volume one Update later.
  if (pending_ != 0) {
    pending_ = 0;
    Play(loopCount_, loopStartSeconds_, loopEndSeconds_);
    return;
  }
  if (!IsPlaying()) return;
  // The step is added once per call, so a fade's speed follows the frame rate.
  int v = buffer_->Volume() + fadeStep_;
  if (v > snd::kVolumeMax) {
    buffer_->SetVolume(snd::kVolumeMax);
  } else if (v < snd::kVolumeMin) {
    Stop();  // kept: the volume stays where the fade left it, so a later play starts quiet
  } else {
    buffer_->SetVolume(v);
  }
}

int SoundDataBase::Load(const std::string& name) { return 0; }

void SoundDataBase::Play(int loopCount, double loopStart, double loopEnd) {
  if (!buffer_) return;
  buffer_->SetPosition(0);
  // The count only chooses between once and looping: 1 or less plays once, while 2 and 5 loop
  // alike.
  buffer_->Play(loopCount > 1);
}

void SoundDataBase::Stop() {
  if (buffer_) buffer_->Stop();
}

void SoundDataBase::OnBufferLost() {}

bool SoundDataBase::IsPlaying() { return false; }

void SoundDataBase::SetPendingPlay(int loopCount, double loopStart, double loopEnd) {
  pending_ = 1;
  loopCount_ = loopCount;
  loopStartSeconds_ = loopStart;
  loopEndSeconds_ = loopEnd;
}

int SoundDataWave::Load(const std::string& name) {
  name_ = name;
  SoundFileData file;
  if (!LoadSoundFileWhole(plat::AppDirectory() + name, &file)) return 0;
  auto wave = riff::ReadWaveMemory(file.bytes);
  if (!wave) return 0;
  data_.assign(wave->data.begin(), wave->data.end());
  const riff::WaveFormat& w = wave->format;
  snd::PcmFormat format = PcmFormatOfWave(w.format_tag, w.channels, w.samples_per_sec,
                                          w.avg_bytes_per_sec, w.block_align, w.bits_per_sample);
  buffer_ = device_ ? device_->CreateBuffer(format, static_cast<uint32_t>(data_.size())) : nullptr;
  if (!buffer_) return 0;
  uint8_t* p = buffer_->Lock(0, buffer_->Size());
  if (p == nullptr) {
    // A buffer that cannot be filled is dropped, so Play and Update see no sound rather than unset
    // bytes.
    buffer_.reset();
    return 0;
  }
  std::memcpy(p, data_.data(), data_.size());
  buffer_->Unlock();
  return 1;
}

int SoundDataWave::CreateSilence() {
  name_ = "SilentData";
  if (device_ == nullptr) return 0;
  buffer_ = device_->CreateBuffer(snd::PcmFormat::Pcm(2, 44100, 16), kSilenceBytes);
  if (!buffer_) return 0;
  uint8_t* p = buffer_->Lock(0, kSilenceBytes);
  if (p != nullptr) {
    std::memset(p, 0, kSilenceBytes);
    buffer_->Unlock();
  }
  return 1;
}
