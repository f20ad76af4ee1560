#include "directx/sound_stream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/app_dir.h"
#include "platform/riff.h"

namespace {

// Longest file a stream reads: offsets are kept in 32-bit signed fields.
constexpr uint64_t kMaxStreamFileBytes = 0x7FFFFFFF;
// Decoding errors in a row that end an Ogg refill (a damaged page is skipped; a file that
// fails everywhere does not spin).
constexpr int kMaxOggErrors = 16;

uint8_t SilenceByte(const snd::PcmFormat& f) { return f.bits_per_sample == 8 ? 0x80 : 0x00; }

// Seconds to a byte count of `avg` bytes per second, truncated, then rounded down to a whole
// block and limited to `limit` (a NaN or a negative time gives 0).
int64_t SecondsToBytes(double seconds, uint32_t avg, uint16_t block, int64_t limit) {
  if (!(seconds > 0.0)) return 0;
  double bytes = seconds * avg;
  if (bytes >= static_cast<double>(limit)) return limit;
  int64_t b = static_cast<int64_t>(bytes);
  return block > 0 ? b - b % block : b;
}

class StreamFileReader : public riff::Reader {
 public:
  explicit StreamFileReader(SoundStreamFile& f) : f_(f) {}
  size_t Read(void* dst, size_t n) override { return f_.Read(dst, static_cast<uint32_t>(n)); }
  bool Skip(uint32_t n) override {
    uint64_t to = f_.Position() + n;
    return to <= f_.Size() && f_.Seek(to);
  }

 private:
  SoundStreamFile& f_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Streaming machinery

SoundDataStreamBase::SoundDataStreamBase() = default;

SoundDataStreamBase::~SoundDataStreamBase() {
  // Each kind finishes its stream in its own destructor, while its refill code still exists.
  FinishStream();
  // The buffer goes before the events its notifications name.
  buffer_.reset();
}

bool SoundDataStreamBase::IsPlaying() { return PlayingFlag(); }

bool SoundDataStreamBase::PlayingFlag() {
  std::lock_guard guard(lock_);
  return playing_ != 0;
}

bool SoundDataStreamBase::CreateStreamBuffer(const snd::PcmFormat& format) {
  format_ = format;
  if (!snd::IsSupportedFormat(format) || device_ == nullptr) return false;
  halfSize_ = static_cast<int32_t>(format.avg_bytes_per_sec);
  buffer_ = device_->CreateBuffer(format, static_cast<uint32_t>(halfSize_) * 2);
  if (!buffer_) return false;
  if (!buffer_->SetNotifications({{0, events_.Get(kEventStart)},
                                  {static_cast<uint32_t>(halfSize_), events_.Get(kEventHalf)},
                                  {snd::kOffsetStop, events_.Get(kEventStop)}})) {
    buffer_.reset();
    return false;
  }
  return true;
}

void SoundDataStreamBase::SetPlayLocked(int loopCount, double loopStart, double loopEnd) {
  loopStartSeconds_ = loopStart;
  loopEndSeconds_ = loopEnd;
  loopCount_ = loopCount;
  playCount_ = loopCount;
  playLoopStart_ = loopStart;
  playLoopEnd_ = loopEnd;
  playing_ = 1;
}

void SoundDataStreamBase::StartThread() {
  // No thread of this stream runs here (an earlier one was stopped or joined), and the buffer's
  // notifications of an earlier play have all been set (the device sets them before a Stop
  // returns), so what the reset clears is all they left.
  events_.Reset();
  endHalf_ = -1;
  endEntered_ = false;
  buffer_->SetPosition(0);
  // The thread comes first, before anything of the sound is read: when it cannot be made, the
  // stream's place in its sound (a file position, a decoder's state) is where this play found
  // it, and the next play starts where this one would have.
  const plat::EventGroup::WaiterTicket ticket = events_.EnterWaiter();
  std::thread thread;
  try {
    thread = std::thread([this] { ThreadMain(); });
  } catch (...) {
    // No thread: the stream is idle again, and no waiter is counted that will never leave.
    events_.LeaveWaiter();
    {
      std::lock_guard guard(lock_);
      playing_ = 0;
    }
    throw;
  }
  // Play returns once the new thread has begun its first wait, and until then nothing of the
  // stream is touched here: this thread and the stream's never run the stream's code side by
  // side, so that even what instrumented builds keep for all threads at once (a sanitizer's type
  // cache, the coverage counters) comes out the same on every run. The thread gets there
  // without the lock and without a notification, so the wait cannot hang on either.
  events_.WaitForWaiter(ticket);
  thread_ = std::move(thread);
  // The thread now sits in that wait until a notification: the buffer is stopped, so none comes
  // before the play below. Half 0 is filled before the buffer starts, so the first block mixed
  // is never left over from an earlier play; the thread then goes on with half 1 at the start
  // notification. The fill is seen by the thread's first refill: the play hands it to the
  // mixer under the device's lock, and the mixer's notification hands it on through the
  // events' lock that the thread's wait takes.
  FillHalf(0, true);
  // Always looping: a single play is ended by the thread once its sound has been heard to the
  // end, so a stream played once plays whole.
  buffer_->Play(true);
}

void SoundDataStreamBase::FillHalf(int half, bool flag) {
  uint8_t* p = buffer_->Lock(static_cast<uint32_t>(half * halfSize_), halfSize_);
  if (p == nullptr) return;
  const uint32_t n = static_cast<uint32_t>(halfSize_);
  if (!flag || endHalf_ >= 0) {
    std::memset(p, SilenceByte(format_), n);
  } else {
    uint32_t got = std::min(FillData(p, n), n);
    if (got < n) {
      std::memset(p + got, SilenceByte(format_), n - got);
      endHalf_ = half;
    }
  }
  buffer_->Unlock();
}

void SoundDataStreamBase::ThreadMain() {
  for (;;) {
    int e = events_.WaitAny();
    bool flag;
    {
      std::lock_guard guard(lock_);
      flag = playing_ != 0;
    }
    if (!flag || e == kEventStop) break;
    // The half the cursor has just entered; the other one has been heard and is refilled.
    int entered = e == kEventStart ? 0 : 1;
    if (endHalf_ >= 0) {
      if (entered == endHalf_) {
        endEntered_ = true;
      } else if (endEntered_) {
        // The half with the end has been heard whole: the single play is over.
        {
          std::lock_guard guard(lock_);
          playing_ = 0;
          buffer_->Stop();
        }
        Rewind();
        break;
      }
    }
    FillHalf(1 - entered, flag);
  }
  buffer_->SetPosition(0);
  events_.LeaveWaiter();
}

bool SoundDataStreamBase::StopStream() {
  // Taken before the stop: from the stop notification until the thread has ended, this thread
  // touches nothing of the stream (see StartThread).
  std::thread& thread = thread_;
  {
    std::lock_guard guard(lock_);
    if (playing_ == 0 || !thread.joinable() || !buffer_) return false;
    playing_ = 0;
    buffer_->Stop();  // the stop notification wakes the thread
  }
  // Outside the lock, so a refill in progress (which reads the flag under it) finishes first.
  thread.join();
  buffer_->SetPosition(0);
  Rewind();
  return true;
}

void SoundDataStreamBase::JoinEndedThread() {
  if (thread_.joinable() && !PlayingFlag()) thread_.join();
}

void SoundDataStreamBase::FinishStream() {
  StopStream();
  JoinEndedThread();
}

bool SoundDataStreamBase::WaitForRefills(std::chrono::milliseconds timeout) {
  return events_.WaitQuiet(timeout);
}

// ---------------------------------------------------------------------------------------------
// Streamed WAVE

SoundDataWaveStream::~SoundDataWaveStream() { FinishStream(); }

int SoundDataWaveStream::Load(const std::string& name) {
  name_ = name;
  // Streamed WAVE files are read in place, so they must be loose files.
  if (!file_.Open(plat::AppDirectory() + name)) return 0;
  if (file_.Size() > kMaxStreamFileBytes) return 0;
  StreamFileReader reader(file_);
  auto header = riff::ReadWaveStreamHeader(reader);
  if (!header) return 0;
  const riff::WaveFormat& w = header->format;
  snd::PcmFormat format = PcmFormatOfWave(w.format_tag, w.channels, w.samples_per_sec,
                                          w.avg_bytes_per_sec, w.block_align, w.bits_per_sample);
  if (!snd::IsSupportedFormat(format)) return 0;
  // A data size beyond the file is cut to the bytes there, in whole blocks.
  uint64_t size = std::min<uint64_t>(header->data_size, file_.Size() - header->data_offset);
  size -= size % w.block_align;
  if (size == 0) return 0;
  dataStart_ = static_cast<int32_t>(header->data_offset);
  dataEnd_ = static_cast<int32_t>(header->data_offset + size);
  if (!file_.Seek(static_cast<uint64_t>(dataStart_))) return 0;
  return CreateStreamBuffer(format) ? 1 : 0;
}

void SoundDataWaveStream::Play(int loopCount, double loopStart, double loopEnd) {
  if (!buffer_) return;
  if (PlayingFlag()) StopStream();
  StartStream(loopCount, loopStart, loopEnd, [&] {
    const int64_t length = dataEnd_ - dataStart_;
    const uint32_t avg = format_.avg_bytes_per_sec;
    const uint16_t block = format_.block_align;
    // Rounded down to a whole block: a loop point inside a sample frame would shift every
    // sample after the jump by a byte.
    int64_t start = SecondsToBytes(loopStart, avg, block, length);
    if (start >= length) start = 0;
    loopStartOffset_ = static_cast<int32_t>(dataStart_ + start);
    loopEndOffset_ = loopStart >= loopEnd
                         ? dataEnd_
                         : static_cast<int32_t>(dataStart_ + SecondsToBytes(loopEnd, avg, block, length));
  });
}

void SoundDataWaveStream::Stop() { StopStream(); }

void SoundDataWaveStream::ReadFile(uint8_t* dst, uint32_t n) {
  uint32_t got = file_.Read(dst, n);
  if (got < n) std::memset(dst + got, SilenceByte(format_), n - got);
}

uint32_t SoundDataWaveStream::FillData(uint8_t* dst, uint32_t n) {
  uint32_t done = 0;
  const bool looping = playCount_ > 1;
  while (done < n) {
    const uint32_t rest = n - done;
    const int64_t p = static_cast<int64_t>(file_.Position());
    if (p + rest > dataEnd_) {
      // The data end is tested first (kept: with loop points close to the end it wins).
      uint32_t k = p < dataEnd_ ? static_cast<uint32_t>(dataEnd_ - p) : 0;
      ReadFile(dst + done, k);
      done += k;
      if (!looping) return done;
      file_.Seek(static_cast<uint64_t>(loopStartOffset_));
    } else if (looping && p <= loopEndOffset_ && p + rest > loopEndOffset_) {
      uint32_t k = static_cast<uint32_t>(loopEndOffset_ - p);
      ReadFile(dst + done, k);
      done += k;
      file_.Seek(static_cast<uint64_t>(loopStartOffset_));
    } else {
      ReadFile(dst + done, rest);
      done = n;
    }
  }
  return done;
}

void SoundDataWaveStream::Rewind() { file_.Seek(static_cast<uint64_t>(loopStartOffset_)); }

// ---------------------------------------------------------------------------------------------
// Streamed Ogg Vorbis

SoundDataOggStream::~SoundDataOggStream() {
  FinishStream();
  vorbis_.Clear();
}

size_t SoundDataOggStream::OggMemoryRead(void* dst, size_t size, size_t count, void* self) {
  auto* s = static_cast<SoundDataOggStream*>(self);
  return ogg::MemoryRead(s->file_, s->readPos_, dst, size, count);
}

int SoundDataOggStream::OggMemorySeek(void* self, int64_t offset, int origin) {
  auto* s = static_cast<SoundDataOggStream*>(self);
  return ogg::MemorySeek(s->file_, s->readPos_, offset, origin);
}

int SoundDataOggStream::OggMemoryClose(void* self) { return 0; }

long SoundDataOggStream::OggMemoryTell(void* self) {
  return static_cast<long>(static_cast<SoundDataOggStream*>(self)->readPos_);
}

int SoundDataOggStream::Load(const std::string& name) {
  name_ = name;
  SoundFileData file;
  if (!LoadSoundFileWhole(plat::AppDirectory() + name, &file)) return 0;
  file_ = std::move(file.bytes);
  readPos_ = 0;
  if (OpenVorbis() == 0) return 0;
  return CreateStreamBuffer(format_) ? 1 : 0;
}

int SoundDataOggStream::OpenVorbis() {
  ogg::Callbacks cb;
  cb.read = &OggMemoryRead;
  cb.seek = &OggMemorySeek;
  cb.close = &OggMemoryClose;
  cb.tell = &OggMemoryTell;
  if (!vorbis_.Open(this, cb)) return 0;
  auto info = vorbis_.GetInfo();
  // A file of more than two channels is read mixed down to stereo (output_channels).
  if (!info || info->output_channels < 1 || info->rate <= 0 || info->rate > INT_MAX) {
    vorbis_.Clear();
    return 0;
  }
  double bytes = std::ceil(vorbis_.TimeTotal() * info->rate * info->output_channels * 2);
  pcmLength_ = bytes > 0 && bytes < 4294967295.0 ? static_cast<uint32_t>(bytes) : 0;
  format_ = snd::PcmFormat::Pcm(info->output_channels, static_cast<int>(info->rate), 16);
  return 1;
}

void SoundDataOggStream::Play(int loopCount, double loopStart, double loopEnd) {
  if (!buffer_ || PlayingFlag()) return;
  StartStream(loopCount, loopStart, loopEnd, [] {});
}

void SoundDataOggStream::Stop() { StopStream(); }

uint32_t SoundDataOggStream::FillData(uint8_t* dst, uint32_t n) {
  const bool looping = playCount_ > 1;
  // The loop end is looked at once per refill, so up to one refill past it is heard.
  if (looping && JumpsAtLoopEnd(playLoopStart_, playLoopEnd_) &&
      vorbis_.TimeTell() > playLoopEnd_) {
    vorbis_.TimeSeek(playLoopStart_);
  }
  uint32_t done = 0;
  int errors = 0;
  bool restarted = false;
  while (done < n) {
    long r = vorbis_.Read(reinterpret_cast<char*>(dst + done),
                          static_cast<int>(std::min<uint32_t>(n - done, INT_MAX)));
    if (r > 0) {
      done += static_cast<uint32_t>(r);
      errors = 0;
      restarted = false;
      continue;
    }
    if (r == 0) {
      vorbis_.PcmSeek(0);
      // A looping play goes on from the first sample; an empty stream does not spin.
      if (!looping || restarted) return done;
      restarted = true;
      continue;
    }
    if (++errors >= kMaxOggErrors) {
      std::memset(dst + done, 0, n - done);
      return looping ? n : done;
    }
  }
  return done;
}

void SoundDataOggStream::Rewind() {
  vorbis_.TimeSeek(playLoopStart_ > 0.0 ? playLoopStart_ : 0.0);
}
