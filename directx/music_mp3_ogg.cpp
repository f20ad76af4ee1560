/*
 * Plays MP3 and Ogg Vorbis music by decoding it on demand from a copy held in memory. Load takes
 * format and length from the decoder, builds a WAVE header, opens a stream object and runs the
 * wave loader over it, which uses up the header calls so that later reads give PCM. Play hands the
 * piece to the wave performance as a source; reads then go from Read through the stream and back
 * into the piece's ReadPcm, which applies wraps and loop points. Load has to come before Play,
 * which sets the loop points and rewinds under the performance's lock.
 */
#include "directx/music_mp3_ogg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "directx/sound_files.h"
#include "platform/app_dir.h"

namespace {

// Largest file a piece copies: its offsets are 32-bit.
constexpr size_t kMaxPieceBytes = 0x7FFFFFFF;

}  // namespace

// ---- AudioDataMp3 ----

AudioDataMp3::AudioDataMp3() : work_(3 * kWorkPartBytes) {}

AudioDataMp3::~AudioDataMp3() {
  Stop();  // no more reads from the wave performance
  stream_.reset();
  decoder_.reset();
}

int AudioDataMp3::Load(const std::string& name) {
  path_ = name;
  if (waves_ == nullptr) return 0;
  SoundFileData file;
  if (!LoadSoundFileWhole(plat::AppDirectory() + name, &file)) return 0;
  copy_ = std::move(file.bytes);
  if (copy_.size() > kMaxPieceBytes) return 0;
  decoder_ = std::make_unique<CAcmMp3>();
  if (decoder_->Open(copy_.data(), static_cast<uint32_t>(copy_.size())) != CAcmBase::kOpened ||
      !decoder_->IsOpen()) {
    return 0;
  }
  format_ = decoder_->GetDestinationFormat();
  // The clamp fits the length into a signed 32-bit field: a decoded size of 3000000000 becomes
  // 2147483647.
  streamLength_ = static_cast<int32_t>(std::min<uint32_t>(decoder_->GetDecodedSize(), INT32_MAX));
  // The decoded size counts the header in: one no larger than the header has no data.
  if (streamLength_ <= static_cast<int32_t>(kWaveHeaderBytes)) return 0;
  dataStart_ = decoder_->GetData();
  dataSize_ = decoder_->GetDataSize();
  // For a decoded size of 1046 the RIFF size is 1038, leaving out its own 8-byte tag and size, and
  // the data size is 1000.
  header_.riffSize = static_cast<uint32_t>(streamLength_) - 8;
  FillWaveFormat18(format_, header_.format);
  header_.dataSize = static_cast<uint32_t>(streamLength_) - kWaveHeaderBytes;

  stream_ = std::make_unique<Mp3IStream>(this);
  // The sound comes from copy_; this file only gives the stream a size and a name, but the
  // stream's Read fails until it is open.
  const std::string file_name = archivePath_.empty() ? plat::AppDirectory() + name : archivePath_;
  if (stream_->OpenFile(file_name) != kStreamOk) return 0;
  return LoadStreamWaveSegment(*stream_) ? 1 : 0;
}

bool AudioDataMp3::IsPlaying() { return waves_ != nullptr && waves_->IsPlaying(this); }

int AudioDataMp3::Play(int primary, int repeats, double loopStart, double loopEnd) {
  if (waves_ == nullptr || !stream_) return 0;
  if (waves_->IsPlaying(this)) return 0;
  primary_ = static_cast<uint8_t>(primary != 0);
  // Loop points and play position change in one locked step. The loop points are this class's
  // doubles, which hide the base's integer fields of the same names.
  waves_->WithLock([&] {
    loopStart_ = loopStart;
    loopEnd_ = loopEnd;
    Rewind();
  });
  // The whole sound counts as the repeated region here; the loop points in seconds act only in
  // ReadPcm. A repeats of -1 is passed on as 4294967295.
  const uint64_t data = header_.dataSize;
  waves_->Play(this, format_, WaveSegmentBytes(data, 0, data, static_cast<uint32_t>(repeats)),
               primary != 0);
  return 1;
}

void AudioDataMp3::Stop() {
  if (waves_ != nullptr) waves_->Stop(this);
}

void AudioDataMp3::Rewind() {
  // Every play starts at the beginning of the sound, with its loop points measured from there.
  readPos_ = 0;
  // Output left over from the previous play would otherwise open the new one.
  carried_ = 0;
  elapsed_ = 0.0;
  loopStartPos_ = -1;
  if (decoder_) decoder_->Restart();
}

uint32_t AudioDataMp3::Read(uint8_t* dst, uint32_t n) {
  uint32_t got = 0;
  stream_->Read(dst, n, &got);
  return got;
}

// Serves output carried over from the last call first, then converts chunk by chunk until n bytes
// are there, carrying over what does not fit. Returns fewer than n when a conversion fails or
// gives no output.
uint32_t AudioDataMp3::ReadPcm(uint8_t* dst, uint32_t n, int64_t* newPosition) {
  uint8_t* out = work_.data();
  uint8_t* carry = out + kWorkPartBytes;
  uint8_t* in = carry + kWorkPartBytes;
  const double avg = format_.avg_bytes_per_sec;
  uint32_t delivered = 0;
  if (carried_ > 0) {
    // With 5000 bytes carried and n at 2000, 2000 go out and 3000 move to the front. The loop
    // below runs only when the carry is empty, so storing a new carry there overwrites nothing.
    const uint32_t k = std::min(carried_, n);
    std::memcpy(dst, carry, k);
    std::memmove(carry, carry + k, carried_ - k);
    carried_ -= k;
    delivered = k;
  }
  while (delivered < n && dataSize_ > 0) {
    // Always wrapping: the tail of the data and then its start make up a short chunk.
    const uint32_t remain = dataSize_ - readPos_;
    // With 10000 bytes left of 100000, a is 10000 and 34100 more come from the start. The start is
    // added only once, so very short data still gives less than kChunkBytes.
    uint32_t a = std::min(remain, kChunkBytes);
    std::memcpy(in, dataStart_ + readPos_, a);
    uint32_t wrapped = 0;
    if (a < kChunkBytes) {
      wrapped = std::min(kChunkBytes - a, dataSize_);
      std::memcpy(in + a, dataStart_, wrapped);
      a += wrapped;
    }
    decoder_->PrepareHeader(out, in, kChunkBytes, a);
    // In: the room for output and the size of the input. Afterwards they are used as the bytes
    // produced and consumed.
    uint32_t p = kChunkBytes;
    uint32_t u = a;
    if (decoder_->Convert(out, in, &p, &u) != CAcmBase::kConvertOk) break;
    if (p == 0) {
      *newPosition = 0;
      readPos_ = 0;
      decoder_->Restart();
      break;
    }
    if (delivered + p > n) {
      const uint32_t fit = n - delivered;
      std::memcpy(dst + delivered, out, fit);
      std::memcpy(carry, out + fit, p - fit);
      carried_ = p - fit;
      delivered = n;
    } else {
      std::memcpy(dst + delivered, out, p);
      delivered += p;
    }
    // u may reach past the wrap: 90000 + 44100 in data of 100000 gives 34100, the part already
    // used from the start.
    uint64_t next = static_cast<uint64_t>(readPos_) + u;
    if (next >= dataSize_) {
      next -= dataSize_;
      *newPosition = static_cast<int64_t>(next);
    }
    readPos_ = static_cast<uint32_t>(next);
    // Counted once per delivered byte, so the loop points fall where they were asked for.
    elapsed_ += p / avg;
    // The source position is remembered after the first chunk that takes elapsed_ past the loop
    // start: at 0.25 s a chunk and a start of 0.6 s, after the third. The jump back is tested only
    // in later chunks, and the loop goes on filling dst from there.
    if (loopStart_ < elapsed_ && loopStartPos_ < 0) {
      loopStartPos_ = readPos_;
    } else if (loopEnd_ < elapsed_ && JumpsAtLoopEnd(loopStart_, loopEnd_) && loopStartPos_ >= 0) {
      elapsed_ = loopStart_;
      readPos_ = static_cast<uint32_t>(loopStartPos_);
      decoder_->Restart();
    }
  }
  return delivered;
}

// ---- AudioDataOgg ----

AudioDataOgg::AudioDataOgg() = default;

AudioDataOgg::~AudioDataOgg() {
  Stop();
  // The callbacks use copy_ and readPos_, so the decoder is cleared while both still exist.
  if (vorbis_) vorbis_->Clear();
  vorbis_.reset();
  stream_.reset();
}

size_t AudioDataOgg::OggMemoryRead(void* dst, size_t size, size_t count, void* self) {
  auto* s = static_cast<AudioDataOgg*>(self);
  return ogg::MemoryRead(s->copy_, s->readPos_, dst, size, count);
}

int AudioDataOgg::OggMemorySeek(void* self, int64_t offset, int origin) {
  auto* s = static_cast<AudioDataOgg*>(self);
  return ogg::MemorySeek(s->copy_, s->readPos_, offset, origin);
}

// Nothing to close: the bytes belong to copy_, which lives on with the piece.
int AudioDataOgg::OggMemoryClose(void*) { return 0; }

long AudioDataOgg::OggMemoryTell(void* self) {
  return static_cast<long>(static_cast<AudioDataOgg*>(self)->readPos_);
}

// On failure vorbis_ is left null, which makes Play return 0 and the stream report that it is not
// ready.
int AudioDataOgg::OpenVorbis() {
  ogg::Callbacks cb;
  cb.read = &OggMemoryRead;
  cb.seek = &OggMemorySeek;
  cb.close = &OggMemoryClose;
  cb.tell = &OggMemoryTell;
  vorbis_ = std::make_unique<ogg::VorbisFile>();
  if (!vorbis_->Open(this, cb)) {
    vorbis_.reset();
    return 0;
  }
  auto info = vorbis_->GetInfo();
  // Two bytes a sample: 2.5 s of stereo at 44100 gives 441000. The check below is a negated range,
  // so a NaN is refused too.
  const double bytes =
      info ? std::ceil(vorbis_->TimeTotal() * static_cast<double>(info->rate) * info->output_channels * 2)
           : 0;
  // The stream's length (PCM + 46) must fit its 32-bit fields. A file of more than two
  // channels is read mixed down to stereo (output_channels).
  if (!info || info->output_channels < 1 || info->rate <= 0 ||
      info->rate > INT_MAX || !(bytes > 0 && bytes < 4294967295.0 - 46)) {
    vorbis_->Clear();
    vorbis_.reset();
    return 0;
  }
  pcmLength_ = static_cast<uint32_t>(bytes);
  format_ = snd::PcmFormat::Pcm(info->output_channels, static_cast<int>(info->rate), 16);
  // 46 header bytes less the 8 of the RIFF tag and size leave 38 on top of the PCM.
  header_.riffSize = pcmLength_ + 38;
  FillWaveFormat18(format_, header_.format);
  header_.dataSize = pcmLength_;
  return 1;
}

int AudioDataOgg::Load(const std::string& name) {
  path_ = name;
  if (waves_ == nullptr) return 0;
  SoundFileData file;
  if (!LoadSoundFileWhole(plat::AppDirectory() + name, &file)) return 0;
  copy_ = std::move(file.bytes);
  // Opening reads through the callbacks, so the copy and its start position must be set first.
  readPos_ = 0;
  if (OpenVorbis() == 0) return 0;
  stream_ = std::make_unique<OggIStream>(this);
  const std::string file_name = archivePath_.empty() ? plat::AppDirectory() + name : archivePath_;
  if (stream_->OpenFile(file_name) != kStreamOk) return 0;
  return LoadStreamWaveSegment(*stream_) ? 1 : 0;
}

bool AudioDataOgg::IsPlaying() { return waves_ != nullptr && waves_->IsPlaying(this); }

int AudioDataOgg::Play(int primary, int repeats, double loopStart, double loopEnd) {
  if (waves_ == nullptr || !stream_ || !vorbis_) return 0;
  if (waves_->IsPlaying(this)) return 0;
  primary_ = static_cast<uint8_t>(primary != 0);
  waves_->WithLock([&] {
    loopStart_ = loopStart;
    loopEnd_ = loopEnd;
    vorbis_->PcmSeek(0);  // every play starts at the beginning of the sound
  });
  const uint64_t data = pcmLength_;
  waves_->Play(this, format_, WaveSegmentBytes(data, 0, data, static_cast<uint32_t>(repeats)),
               primary != 0);
  return 1;
}

void AudioDataOgg::Stop() {
  if (waves_ != nullptr) waves_->Stop(this);
}

uint32_t AudioDataOgg::Read(uint8_t* dst, uint32_t n) {
  uint32_t got = 0;
  stream_->Read(dst, n, &got);
  return got;
}

uint32_t AudioDataOgg::ReadPcm(uint8_t* dst, uint32_t n, int64_t* newPosition) {
  // Tested once a call, before decoding: with a loop from 2 s to 10 s, a call that finds the
  // decoder at 10.05 s seeks to 2 s and gives no bytes; the next call reads from there.
  if (vorbis_->TimeTell() > loopEnd_ && JumpsAtLoopEnd(loopStart_, loopEnd_)) {
    vorbis_->TimeSeek(loopStart_);
    *newPosition = 0;
    return 0;
  }
  uint32_t got = 0;
  while (got < n) {
    const int room = static_cast<int>(std::min<uint32_t>(n - got, INT_MAX));
    const long r = vorbis_->Read(reinterpret_cast<char*>(dst + got), room);
    if (r == 0) {
      *newPosition = 0;
      // At the end of the sound the bytes so far are returned, and the next call starts over from
      // the beginning, which is how repeats continue.
      vorbis_->PcmSeek(0);
      break;
    }
    if (r < 0) break;  // a decoding error ends the read
    got += static_cast<uint32_t>(r);
  }
  return got;
}
