// Streamed sounds: a two-second buffer refilled half by half by a thread of the sound's own,
// woken by the buffer's position notifications; the streamed WAVE file and the streamed Ogg
// Vorbis file. The MP3 kind (sound_mp3_stream.h) uses the same machinery.
//
// States: idle (flag 0, no thread), playing (flag 1, thread running), ended (flag 0, the thread
// ended by itself at the end of a single play, not yet joined). Play joins an ended thread
// before it starts a new one, and returns once the new one has begun its first wait for a
// notification; Stop and destruction join a running one. No wait of a play or a stop holds the
// stream's lock or waits on the mixer: the stop notification that ends the thread is set by the
// stop itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "directx/sound_data.h"
#include "directx/sound_files.h"
#include "platform/ogg.h"
#include "platform/sync.h"

class SoundDataStreamBase : public SoundDataBase {
 public:
  // Notification events: the cursor at the buffer's start, at its half, the buffer stopped.
  enum { kEventStart = 0, kEventHalf = 1, kEventStop = 2, kEventCount = 3 };

  SoundDataStreamBase();
  ~SoundDataStreamBase() override;

  bool IsPlaying() override;
  virtual void ThreadMain();

  // For tests: waits until the thread has handled every notification signalled so far.
  bool WaitForRefills(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // For tests: the notifications' events. Their WaitQuiet is the same wait as WaitForRefills,
  // and touches nothing of the stream while its thread runs.
  plat::EventGroup& Events() { return events_; }
  int32_t GetHalfSize() const { return halfSize_; }

 protected:
  // The kind's part of a refill: writes up to n bytes of sound at dst and returns how many it
  // wrote; fewer than n only when a single play has reached the end of its sound.
  virtual uint32_t FillData(uint8_t* dst, uint32_t n) = 0;
  // The kind's rewind after a stop (to the loop start).
  virtual void Rewind() = 0;

  // The streaming buffer (two seconds of `format`) and its notifications; false on failure.
  bool CreateStreamBuffer(const snd::PcmFormat& format);
  // The common play: under the lock, `beforeStart`, then the loop points and count stored and
  // the flag set; then, with the lock released, the thread started, half 0 filled and the buffer
  // started.
  template <class F>
  void StartStream(int loopCount, double loopStart, double loopEnd, F beforeStart);
  // The common stop, when the flag is 1, a thread exists and a buffer exists; true when it
  // stopped something.
  bool StopStream();
  // Joins a thread that ended by itself.
  void JoinEndedThread();
  bool PlayingFlag();
  bool HasThread() const { return thread_.joinable(); }
  // Ends the stream for the destructor of a kind (the stop; then nothing of the kind is used).
  void FinishStream();

  // The play's count and loop points as the thread sees them: copied from the base fields when
  // a play starts (before its thread), since a deferred request may change those meanwhile.
  int32_t playCount_ = 1;
  double playLoopStart_ = 0.0;
  double playLoopEnd_ = 0.0;

  std::mutex lock_;
  uint8_t playing_ = 0;  // guarded by lock_
  int32_t halfSize_ = 0;
  std::thread thread_;
  int32_t dataStart_ = 0;
  int32_t dataEnd_ = 0;
  snd::PcmFormat format_;
  plat::EventGroup events_{kEventCount};

 private:
  void SetPlayLocked(int loopCount, double loopStart, double loopEnd);
  void StartThread();
  // Fills half h: the kind's data while the flag is 1, zeros after the end of a single play.
  void FillHalf(int half, bool flag);

  // The end of a single play (all owned by the thread while it runs): the half that holds the
  // last sound, and whether the cursor has entered it.
  int endHalf_ = -1;
  bool endEntered_ = false;
};

template <class F>
void SoundDataStreamBase::StartStream(int loopCount, double loopStart, double loopEnd,
                                      F beforeStart) {
  JoinEndedThread();
  {
    std::lock_guard guard(lock_);
    beforeStart();
    if (!buffer_) return;
    SetPlayLocked(loopCount, loopStart, loopEnd);
  }
  StartThread();
}

class SoundDataWaveStream : public SoundDataStreamBase {
 public:
  ~SoundDataWaveStream() override;
  int Load(const std::string& name) override;
  void Play(int loopCount, double loopStart, double loopEnd) override;
  void Stop() override;

  int32_t GetLoopStartOffset() const { return loopStartOffset_; }
  int32_t GetLoopEndOffset() const { return loopEndOffset_; }
  int32_t GetDataStart() const { return dataStart_; }
  int32_t GetDataEnd() const { return dataEnd_; }

 protected:
  uint32_t FillData(uint8_t* dst, uint32_t n) override;
  void Rewind() override;

 private:
  // Reads n bytes at the file position; a short read is completed with silence.
  void ReadFile(uint8_t* dst, uint32_t n);

  SoundStreamFile file_;
};

class SoundDataOggStream : public SoundDataStreamBase {
 public:
  ~SoundDataOggStream() override;
  int Load(const std::string& name) override;
  void Play(int loopCount, double loopStart, double loopEnd) override;
  void Stop() override;

  // The libvorbisfile callbacks over the in-memory copy.
  static size_t OggMemoryRead(void* dst, size_t size, size_t count, void* self);
  static int OggMemorySeek(void* self, int64_t offset, int origin);
  static int OggMemoryClose(void* self);
  static long OggMemoryTell(void* self);

  uint32_t GetPcmLength() const { return pcmLength_; }

 protected:
  uint32_t FillData(uint8_t* dst, uint32_t n) override;
  void Rewind() override;

 private:
  int OpenVorbis();

  std::vector<uint8_t> file_;
  size_t readPos_ = 0;
  ogg::VorbisFile vorbis_;
  uint32_t pcmLength_ = 0;
};
