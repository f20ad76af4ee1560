/*
 * Plays MP3 data kept whole in memory, by one of two routes that Load picks from the decoded size.
 * A small sound is converted once into a static buffer; a larger one is converted piece by piece
 * whenever the inherited streaming code asks FillData for half a buffer. The read position, the
 * carried-over output and the decoder's state together say where the stream is, so Rewind resets
 * them together. While a stream plays, its thread works on them, and that thread has to be ended
 * before anything else does.
 */
#include "directx/sound_mp3_stream.h"

#include <algorithm>
#include <cstring>

#include "directx/sound_files.h"
#include "platform/app_dir.h"

SoundDataMp3Stream::SoundDataMp3Stream() : work_(3 * kWorkPartBytes) {}

SoundDataMp3Stream::~SoundDataMp3Stream() {
  // The thread calls this class's FillData and Rewind, so it has to end here; in the base
  // destructor those overrides are already gone.
  FinishStream();
  // Released by hand because data_, declared later, would otherwise be destroyed before the
  // decoder that was opened on its bytes.
  decoder_.reset();
}

int SoundDataMp3Stream::Load(const std::string& name) {
  name_ = name;
  SoundFileData file;
  if (!LoadSoundFileWhole(plat::AppDirectory() + name, &file)) return 0;
  data_ = std::move(file.bytes);
  readPos_ = 0;
  // Offsets such as dataEnd_ are signed 32-bit values.
  if (data_.size() > 0x7FFFFFFF) return 0;
  if (testDecoder_) {
    decoder_ = std::move(testDecoder_);
  } else if (SoundKindOfHead(data_.data(), data_.size()) == kSoundKindMp3Wave) {
    decoder_ = std::make_unique<CAcmMp3Wave>();
  } else {
    decoder_ = std::make_unique<CAcmMp3>();
  }
  // One file that does not open is refused alone: the other MP3 sounds stay loaded.
  if (decoder_->Open(data_.data(), static_cast<uint32_t>(data_.size())) != CAcmBase::kOpened ||
      !decoder_->IsOpen()) {
    return 0;
  }
  format_ = decoder_->GetDestinationFormat();
  decodedSize_ = static_cast<int32_t>(std::min<uint32_t>(decoder_->GetDecodedSize(), 0x7FFFFFFF));
  dataStart_ = 0;
  dataEnd_ = static_cast<int32_t>(data_.size());
  // At 44100 Hz, 16-bit stereo (176400 bytes per second) the limit of 131071 bytes is about 0.74
  // seconds.
  if (static_cast<uint32_t>(decodedSize_) > kMaxWholeDecodeBytes) {
    streamed_ = true;
    return CreateStreamBuffer(format_) ? 1 : 0;
  }
  return LoadWhole();
}

int SoundDataMp3Stream::LoadWhole() {
  streamed_ = false;
  if (device_ == nullptr) return 0;
  std::vector<uint8_t> pcm(static_cast<size_t>(decodedSize_));
  uint32_t dstLen = static_cast<uint32_t>(pcm.size());
  uint32_t srcLen = static_cast<uint32_t>(data_.size());
  decoder_->PrepareHeader(pcm.data(), data_.data(), dstLen, srcLen);
  if (decoder_->Convert(pcm.data(), data_.data(), &dstLen, &srcLen) != CAcmBase::kConvertOk) {
    return 0;
  }
  // Convert has put the bytes really produced into dstLen; a partial block at the end is cut off,
  // so 1003 bytes with blocks of 4 become 1000. The max keeps a block size of 0 from dividing by
  // zero.
  dstLen -= dstLen % std::max<uint16_t>(format_.block_align, 1);
  buffer_ = device_->CreateBuffer(format_, dstLen);
  if (!buffer_) return 0;
  uint8_t* p = buffer_->Lock(0, dstLen);
  if (p == nullptr) {
    buffer_.reset();
    return 0;
  }
  std::memcpy(p, pcm.data(), dstLen);
  buffer_->Unlock();
  return 1;
}

bool SoundDataMp3Stream::IsPlaying() {
  if (streamed_) return PlayingFlag();
  std::lock_guard guard(lock_);
  // A whole-decoded sound has no thread to clear its flag when its buffer ends by itself.
  return playing_ != 0 && buffer_ && buffer_->IsPlaying();
}

void SoundDataMp3Stream::Play(int loopCount, double loopStart, double loopEnd) {
  if (!buffer_) return;
  if (!streamed_) {
    std::lock_guard guard(lock_);
    // The flag stays set when the buffer runs out by itself, so it is lowered before it is trusted
    // below.
    if (playing_ != 0 && !buffer_->IsPlaying()) playing_ = 0;
    if (playing_ != 0) {
      if (loopCount_ != 1) return;  // a looping play goes on
      playing_ = 0;                 // a sound effect re-triggered: restarts
    }
    loopStartSeconds_ = loopStart;
    loopEndSeconds_ = loopEnd;
    playing_ = 1;
    loopCount_ = loopCount;
    buffer_->SetPosition(0);
    buffer_->Play(loopCount > 1);
    return;
  }
  if (PlayingFlag()) {
    if (loopCount_ != 1) return;
    StopStream();  // a single play re-triggered while it plays starts again from the start
  }
  // No offsets are worked out beforehand, because Decode compares the loop points with the time
  // decoded.
  StartStream(loopCount, loopStart, loopEnd, [] {});
}

void SoundDataMp3Stream::Stop() {
  if (streamed_) {
    StopStream();
    return;
  }
  if (buffer_) buffer_->Stop();
  std::lock_guard guard(lock_);
  playing_ = 0;
}

// Runs either after StopStream has joined the thread or on the thread itself as a single play
// ends, so no refill is under way.
void SoundDataMp3Stream::Rewind() {
  readPos_ = 0;
  // Otherwise the next play would open with leftover sound from this one.
  carried_ = 0;
  // The loop points of the next play are measured from its own start.
  elapsed_ = 0.0;
  loopStartPos_ = -1;
  decoder_->Restart();
}

uint32_t SoundDataMp3Stream::FillData(uint8_t* dst, uint32_t n) { return Decode(dst, n); }

uint32_t SoundDataMp3Stream::Decode(uint8_t* dst, uint32_t n) {
  uint8_t* out = work_.data();
  uint8_t* carry = out + kWorkPartBytes;
  uint8_t* in = carry + kWorkPartBytes;
  const size_t size = data_.size();
  const bool looping = playCount_ > 1;
  const double avg = format_.avg_bytes_per_sec;
  uint32_t delivered = 0;

  // If the leftover alone fills the request, the rest moves to the front and the loop below does
  // not run; so the loop finds the carry area empty whenever it writes there.
  if (carried_ > 0) {
    uint32_t k = std::min<uint32_t>(static_cast<uint32_t>(carried_), n);
    std::memcpy(dst, carry, k);
    std::memmove(carry, carry + k, static_cast<size_t>(carried_) - k);
    carried_ -= static_cast<int32_t>(k);
    delivered = k;
  }
  const bool jumps_at_loop_end = looping && JumpsAtLoopEnd(playLoopStart_, playLoopEnd_);
  bool wrapped_empty = false;
  while (delivered < n) {
    uint32_t a = 0;
    if (readPos_ < size) {
      a = static_cast<uint32_t>(std::min<size_t>(kChunkBytes, size - readPos_));
      std::memcpy(in, data_.data() + readPos_, a);
    }
    decoder_->PrepareHeader(out, in, kChunkBytes, a);
    uint32_t p = kChunkBytes;
    uint32_t u = a;
    if (decoder_->Convert(out, in, &p, &u) != CAcmBase::kConvertOk) break;
    // No output while input was still fed is not the end: the decoder may need more, so the loop
    // goes on.
    if (p == 0 && a == 0) {
      // Everything was fed and the decoder holds nothing more: the data end.
      if (!looping || wrapped_empty) break;
      wrapped_empty = true;  // a whole pass that gives nothing ends the refill
      readPos_ = 0;
      decoder_->Restart();
      continue;
    }
    if (p > 0) wrapped_empty = false;
    // With n = 176400 and 41472 bytes per conversion, four give 165888; of the fifth, 10512 bytes
    // fit and 30960 are carried to the next call.
    if (delivered + p > n) {
      uint32_t fit = n - delivered;
      std::memcpy(dst + delivered, out, fit);
      std::memcpy(carry, out + fit, p - fit);
      carried_ = static_cast<int32_t>(p - fit);
      delivered = n;
    } else {
      std::memcpy(dst + delivered, out, p);
      delivered += p;
    }
    // Advances by what the decoder consumed, so source bytes it left are offered again.
    readPos_ += u;
    elapsed_ += p / avg;
    // Loop points take effect between conversions. With 0.25 seconds per conversion, a start of
    // 0.6 is remembered at 0.75, after the third, and an end of 2.0 jumps at 2.25, because the
    // comparison is strict.
    if (playLoopStart_ < elapsed_ && loopStartPos_ < 0) {
      loopStartPos_ = static_cast<int64_t>(readPos_);
    } else if (jumps_at_loop_end && playLoopEnd_ < elapsed_ && loopStartPos_ >= 0) {
      elapsed_ = playLoopStart_;
      readPos_ = static_cast<size_t>(loopStartPos_);
      // The decoder's state belongs to the place just left, so it starts afresh at the loop start.
      decoder_->Restart();
    }
  }
  return delivered;
}
