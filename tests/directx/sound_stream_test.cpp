// Streamed sounds rendered through the mixer: each kind gives the samples of a whole-file
// decode, loops where it is asked to, plays a single play to its end and plays again.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <system_error>
#include <thread>

#include "directx/sound_mp3_stream.h"
#include "platform/mp3.h"
#include "platform/ogg.h"
#include "platform/vorbis_writer.h"
#include "sound_test_support.h"

namespace {

using namespace soundtest;

constexpr uint32_t kWaveFrames = 500000;  // 2,000,000 bytes of data: a streamed WAVE
constexpr uint32_t kSecond = 44100;

class WaveStreamTest : public SoundTest {
 protected:
  SoundDataWaveStream* LoadCounterWave(uint32_t fmt_size = 16) {
    folder_.Write("w.wav", Wave(2, 44100, 16, CounterPcm(kWaveFrames), fmt_size));
    EXPECT_EQ(ds_->LoadSound("w.wav"), 1);
    return dynamic_cast<SoundDataWaveStream*>(ds_->FindSound("w"));
  }
};

TEST_F(WaveStreamTest, ASinglePlayPlaysTheWholeFileThenEndsAndPlaysAgain) {
  SoundDataWaveStream* w = LoadCounterWave();
  ASSERT_NE(w, nullptr);
  ds_->PlaySound("w", 1, 0, 0);
  auto out = Render(*ds_, kWaveFrames + 3 * kSecond);
  for (uint32_t f = 0; f < kWaveFrames; ++f) ASSERT_EQ(FrameOf(out, f), f) << f;
  for (uint32_t f = kWaveFrames; f < kWaveFrames + 3 * kSecond; ++f) ASSERT_EQ(FrameOf(out, f), 0u);
  EXPECT_FALSE(w->IsPlaying());
  ds_->PlaySound("w", 1, 0, 0);
  EXPECT_TRUE(w->IsPlaying());
  out = Render(*ds_, 2 * kSecond);
  for (uint32_t f = 0; f < 2 * kSecond; ++f) ASSERT_EQ(FrameOf(out, f), f) << f;
}

TEST_F(WaveStreamTest, LoopPointsJumpFromTheLoopEndToTheLoopStart) {
  SoundDataWaveStream* w = LoadCounterWave();
  ds_->PlaySound("w", -1, 2.5, 10.0);
  EXPECT_EQ(w->GetLoopStartOffset(), w->GetDataStart() + 441000);
  EXPECT_EQ(w->GetLoopEndOffset(), w->GetDataStart() + 1764000);
  auto out = Render(*ds_, 12 * kSecond);
  const uint32_t start = 110250, end = 441000, lap = end - start;
  for (uint32_t f = 0; f < 12 * kSecond; ++f) {
    uint32_t want = f < end ? f : start + (f - end) % lap;
    ASSERT_EQ(FrameOf(out, f), want) << f;
  }
}

TEST_F(WaveStreamTest, LoopOffsetsAreWholeFramesAndZeroLoopPointsLoopTheWholeFile) {
  SoundDataWaveStream* w = LoadCounterWave(18);
  ds_->PlaySound("w", -1, 441001.0 / 176400, 10.0);
  EXPECT_EQ(w->GetLoopStartOffset(), w->GetDataStart() + 441000);
  ds_->StopSound("w");
  ds_->PlaySound("w", -1, 0, 0);
  EXPECT_EQ(w->GetLoopEndOffset(), w->GetDataEnd());
  // Kept: a stopped stream goes on from the loop start of its last play (110250 here), then
  // the whole file loops from the data end to the data start.
  auto out = Render(*ds_, kWaveFrames + 2 * kSecond);
  for (uint32_t f = 0; f < kWaveFrames + 2 * kSecond; ++f) {
    ASSERT_EQ(FrameOf(out, f), (110250 + f) % kWaveFrames) << f;
  }
}

TEST_F(WaveStreamTest, PlayedWhilePlayingItStartsAgainFromItsLoopStart) {
  SoundDataWaveStream* w = LoadCounterWave();
  ds_->PlaySound("w", -1, 1.0, 0);
  Render(*ds_, 3 * kSecond);
  ds_->PlaySound("w", -1, 1.0, 0);
  auto out = Render(*ds_, kSecond);
  EXPECT_EQ(FrameOf(out, 0), kSecond);
  EXPECT_EQ(FrameOf(out, 100), kSecond + 100);
  EXPECT_TRUE(w->IsPlaying());
}

TEST_F(WaveStreamTest, DataDeclaredBeyondTheFileEndsWhereTheFileEnds) {
  Bytes file = Wave(2, 44100, 16, CounterPcm(kWaveFrames));
  file[40] = 0xFF, file[41] = 0xFF, file[42] = 0xFF, file[43] = 0x0F;
  folder_.Write("w.wav", file);
  ASSERT_EQ(ds_->LoadSound("w.wav"), 1);
  auto* w = dynamic_cast<SoundDataWaveStream*>(ds_->FindSound("w"));
  EXPECT_EQ(w->GetDataEnd(), static_cast<int32_t>(file.size()));
  ds_->PlaySound("w", -1, 0, 0);
  auto out = Render(*ds_, kWaveFrames + kSecond);
  EXPECT_EQ(FrameOf(out, kWaveFrames - 1), kWaveFrames - 1);
  EXPECT_EQ(FrameOf(out, kWaveFrames), 0u);
  EXPECT_EQ(FrameOf(out, kWaveFrames + 7), 7u);
}

// ---------------------------------------------------------------------------------------------

struct MemorySource {
  Bytes bytes;
  size_t pos = 0;
  static size_t Read(void* dst, size_t size, size_t count, void* self) {
    auto* m = static_cast<MemorySource*>(self);
    size_t n = std::min(size * count, m->bytes.size() - m->pos);
    std::memcpy(dst, m->bytes.data() + m->pos, n);
    m->pos += n;
    return size ? n / size : 0;
  }
  static int Seek(void* self, int64_t off, int origin) {
    auto* m = static_cast<MemorySource*>(self);
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(m->pos)
                                                  : static_cast<int64_t>(m->bytes.size());
    if (base + off < 0 || base + off > static_cast<int64_t>(m->bytes.size())) return -1;
    m->pos = static_cast<size_t>(base + off);
    return 0;
  }
  static long Tell(void* self) { return static_cast<long>(static_cast<MemorySource*>(self)->pos); }
};

std::vector<int16_t> DecodeOggWhole(const Bytes& file) {
  MemorySource src{file};
  ogg::VorbisFile vf;
  ogg::Callbacks cb;
  cb.read = &MemorySource::Read;
  cb.seek = &MemorySource::Seek;
  cb.tell = &MemorySource::Tell;
  EXPECT_TRUE(vf.Open(&src, cb));
  std::vector<int16_t> pcm;
  char buf[4096];
  for (long r; (r = vf.Read(buf, sizeof buf)) > 0;) {
    size_t at = pcm.size();
    pcm.resize(at + r / 2);
    std::memcpy(pcm.data() + at, buf, r);
  }
  return pcm;
}

class OggStreamTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    folder_.CopyFixture("tone4s.ogg", "a.ogg");
    ref_ = DecodeOggWhole(ReadFile(folder_.Os() + "/a.ogg"));
    ASSERT_GT(ref_.size(), 3u * 22050);
    ASSERT_EQ(ds_->LoadSound("a.ogg"), 1);
    ogg_ = dynamic_cast<SoundDataOggStream*>(ds_->FindSound("a"));
    ASSERT_NE(ogg_, nullptr);
  }
  // The source sample heard at output frame 2i (the fixture is mono at 22050 Hz, so every
  // second output frame is a source sample exactly).
  static int16_t At(const std::vector<int16_t>& out, size_t i) { return out[i * 4]; }

  std::vector<int16_t> ref_;
  SoundDataOggStream* ogg_ = nullptr;
};

TEST_F(OggStreamTest, ASinglePlayGivesTheWholeDecodeThenEndsAndPlaysAgain) {
  EXPECT_EQ(ogg_->GetPcmLength(), ref_.size() * 2);
  ds_->PlaySound("a", 1, 0, 0);
  const size_t n = ref_.size();
  auto out = Render(*ds_, 2 * n + 3 * kSecond);
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(At(out, i), ref_[i]) << i;
  for (size_t i = n; i < n + kSecond; ++i) ASSERT_EQ(At(out, i), 0) << i;
  EXPECT_FALSE(ogg_->IsPlaying());
  ds_->PlaySound("a", 1, 0, 0);
  out = Render(*ds_, 2 * kSecond);
  for (size_t i = 0; i < kSecond; ++i) ASSERT_EQ(At(out, i), ref_[i]) << i;
}

TEST_F(OggStreamTest, ALoopingPlayGoesOnFromTheFirstSampleAtTheEnd) {
  ds_->PlaySound("a", -1, 0, 0);
  const size_t n = ref_.size();
  auto out = Render(*ds_, 2 * (n + n / 2));
  for (size_t i = 0; i < n + n / 2; ++i) ASSERT_EQ(At(out, i), ref_[i % n]) << i;
}

TEST_F(OggStreamTest, TheLoopEndIsHonouredAtTheFirstRefillPastIt) {
  ds_->PlaySound("a", -1, 1.0, 2.0);
  auto out = Render(*ds_, 2 * 5 * 22050);
  // Refills start at whole seconds of source: the one at 3 s is the first past 2 s.
  for (size_t i = 0; i < 3 * 22050; ++i) ASSERT_EQ(At(out, i), ref_[i]) << i;
  for (size_t i = 3 * 22050; i < 5 * 22050; ++i) {
    ASSERT_EQ(At(out, i), ref_[22050 + (i - 3 * 22050) % 44100]) << i;
  }
}

TEST_F(OggStreamTest, APlayWhileItPlaysIsIgnoredAndAStopRewinds) {
  ds_->PlaySound("a", -1, 0, 0);
  Render(*ds_, 2 * 22050);
  ds_->PlaySound("a", -1, 0, 0);
  auto out = Render(*ds_, 2 * 100);
  EXPECT_EQ(At(out, 0), ref_[22050]);
  ds_->StopSound("a");
  EXPECT_FALSE(ogg_->IsPlaying());
  ds_->PlaySound("a", -1, 0, 0);
  out = Render(*ds_, 2 * 100);
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(At(out, i), ref_[i]);
}

TEST_F(OggStreamTest, PlayReturnsWithItsThreadWaitingForTheFirstNotification) {
  for (int i = 0; i < 10; ++i) {
    ds_->PlaySound("a", -1, 0, 0);
    // Quiet at once: nothing of the thread's start is left to run beside the caller.
    ASSERT_TRUE(ogg_->Events().WaitQuiet(std::chrono::milliseconds(0))) << i;
    ds_->StopSound("a");
  }
}

// A 5.1 file plays mixed down to stereo: its tone in the front left channel is heard on the
// left only.
TEST_F(SoundTest, ASixChannelOggStreamPlaysMixedDownToStereo) {
  const std::string file = vorbistest::Tones(6, 0x01, 44100, 44100);
  folder_.Write("six.ogg", Bytes(file.begin(), file.end()));
  ASSERT_EQ(ds_->LoadSound("six.ogg"), 1);
  auto* six = dynamic_cast<SoundDataOggStream*>(ds_->FindSound("six"));
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(six->GetPcmLength(), 44100u * 4);  // one second of stereo
  ds_->PlaySound("six", 1, 0, 0);
  auto out = Render(*ds_, kSecond / 2);
  int left = 0, right = 0;
  for (size_t f = kSecond / 10; f < kSecond / 2; ++f) {
    left = std::max(left, std::abs(static_cast<int>(out[2 * f])));
    right = std::max(right, std::abs(static_cast<int>(out[2 * f + 1])));
  }
  EXPECT_GT(left, 3000);
  EXPECT_LT(right, 300);
}

TEST_F(OggStreamTest, TheMemorySeekRefusesPositionsOutsideTheCopy) {
  EXPECT_EQ(SoundDataOggStream::OggMemorySeek(ogg_, 10, ogg::kSeekSet), 0);
  EXPECT_EQ(SoundDataOggStream::OggMemoryTell(ogg_), 10);
  EXPECT_EQ(SoundDataOggStream::OggMemorySeek(ogg_, -11, ogg::kSeekCur), -1);
  EXPECT_EQ(SoundDataOggStream::OggMemorySeek(ogg_, 1, ogg::kSeekEnd), -1);
  EXPECT_EQ(SoundDataOggStream::OggMemoryTell(ogg_), 10);
  EXPECT_EQ(SoundDataOggStream::OggMemorySeek(ogg_, 0, ogg::kSeekEnd), 0);
  char c;
  EXPECT_EQ(SoundDataOggStream::OggMemoryRead(&c, 1, 1, ogg_), 0u);
  EXPECT_EQ(SoundDataOggStream::OggMemorySeek(ogg_, 0, 7), -1);
}

// ---------------------------------------------------------------------------------------------

std::vector<int16_t> DecodeMp3Whole(const Bytes& file, int rate, int channels) {
  mp3::Decoder d;
  EXPECT_TRUE(d.Open(rate, channels));
  std::vector<int16_t> pcm;
  std::vector<uint8_t> out(1 << 16);
  size_t fed = 0;
  for (;;) {
    size_t produced = 0, consumed = 0;
    EXPECT_TRUE(d.Convert(file.data() + fed, file.size() - fed, out.data(), out.size(), &produced,
                          &consumed));
    fed += consumed;
    if (produced == 0 && consumed == 0) break;
    size_t at = pcm.size();
    pcm.resize(at + produced / 2);
    std::memcpy(pcm.data() + at, out.data(), produced);
  }
  return pcm;
}

class Mp3StreamTest : public SoundTest {};

TEST_F(Mp3StreamTest, AStreamedMp3GivesTheWholeDecodeThenEndsAndPlaysAgain) {
  folder_.CopyFixture("tone4s.mp3", "b.mp3");
  auto ref = DecodeMp3Whole(ReadFile(folder_.Os() + "/b.mp3"), 44100, 1);
  ASSERT_GT(ref.size(), 3u * kSecond);
  ASSERT_EQ(ds_->LoadSound("b.mp3"), 1);
  auto* b = dynamic_cast<SoundDataMp3Stream*>(ds_->FindSound("b"));
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsStreamed());
  EXPECT_GT(b->GetDecodedSize(), static_cast<int32_t>(SoundDataMp3Stream::kMaxWholeDecodeBytes));
  ds_->PlaySound("b", 1, 0, 0);
  auto out = Render(*ds_, ref.size() + 3 * kSecond);
  for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(out[i * 2], ref[i]) << i;
  for (size_t i = ref.size(); i < ref.size() + kSecond; ++i) ASSERT_EQ(out[i * 2], 0) << i;
  EXPECT_FALSE(b->IsPlaying());
  ds_->PlaySound("b", 1, 0, 0);
  out = Render(*ds_, kSecond);
  for (size_t i = 0; i < kSecond; ++i) ASSERT_EQ(out[i * 2], ref[i]) << i;
  // Re-triggered while it plays once: it starts again from the start.
  ds_->PlaySound("b", 1, 0, 0);
  out = Render(*ds_, 100);
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(out[i * 2], ref[i]) << i;
}

TEST_F(Mp3StreamTest, ALoopingStreamedMp3StartsAgainAtTheDataEnd) {
  folder_.CopyFixture("tone4s.mp3", "b.mp3");
  auto ref = DecodeMp3Whole(ReadFile(folder_.Os() + "/b.mp3"), 44100, 1);
  ASSERT_EQ(ds_->LoadSound("b.mp3"), 1);
  ds_->PlaySound("b", -1, 0, 0);
  auto out = Render(*ds_, ref.size() * 2);
  for (size_t i = 0; i < ref.size() * 2; ++i) ASSERT_EQ(out[i * 2], ref[i % ref.size()]) << i;
}

TEST_F(Mp3StreamTest, ASmallMp3IsDecodedWholeAndRestartsOnEveryPlay) {
  folder_.CopyFixture("short.mp3", "s.mp3");
  auto ref = DecodeMp3Whole(ReadFile(folder_.Os() + "/s.mp3"), 44100, 2);
  ASSERT_EQ(ds_->LoadSound("s.mp3"), 1);
  auto* s = dynamic_cast<SoundDataMp3Stream*>(ds_->FindSound("s"));
  EXPECT_FALSE(s->IsStreamed());
  EXPECT_EQ(s->GetBuffer()->Size(), ref.size() * 2);
  ds_->PlaySound("s", 1, 0, 0);
  EXPECT_TRUE(s->IsPlaying());
  auto out = Render(*ds_, ref.size() / 2 + 10);
  for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(out[i], ref[i]) << i;
  EXPECT_FALSE(s->IsPlaying());
  ds_->PlaySound("s", 1, 0, 0);
  Render(*ds_, 100);
  ds_->PlaySound("s", 1, 0, 0);
  out = Render(*ds_, 100);
  for (size_t i = 0; i < 200; ++i) ASSERT_EQ(out[i], ref[i]) << i;
  // A looping play after a single one that ended starts.
  ds_->PlaySound("s", -1, 0, 0);
  EXPECT_TRUE(s->IsPlaying());
}

// A decoder whose PCM is its source bytes, with a chosen decoded size.
class CopyingAcm : public CAcmBase {
 public:
  explicit CopyingAcm(uint32_t decoded) : decoded_(decoded) {}
  int Open(const uint8_t* data, uint32_t size) override {
    destFormat_ = snd::PcmFormat::Pcm(2, 44100, 16);
    decodedSize_ = decoded_;
    open_ = 1;
    return kOpened;
  }
  int Convert(uint8_t* dst, const uint8_t* src, uint32_t* dstLength, uint32_t* srcLength) override {
    uint32_t n = std::min(*dstLength, *srcLength);
    std::memcpy(dst, src, n);
    *dstLength = n;
    *srcLength = n;
    return kConvertOk;
  }

 private:
  uint32_t decoded_;
};

TEST_F(Mp3StreamTest, DecodedSizesAbove131071BytesAreStreamed) {
  folder_.Write("f.mp3", CounterPcm(40000));
  for (uint32_t decoded : {131071u, 131072u}) {
    SoundDataMp3Stream s;
    s.SetDevice(ds_->GetDevice());
    s.SetDecoderForTest(std::make_unique<CopyingAcm>(decoded));
    ASSERT_EQ(s.Load("f.mp3"), 1);
    EXPECT_EQ(s.IsStreamed(), decoded > 131071u) << decoded;
  }
}

TEST_F(Mp3StreamTest, LoopPointsAreMeasuredByTheTimeDecodedAndJumpAtChunkBoundaries) {
  folder_.Write("f.mp3", CounterPcm(6 * kSecond));
  SoundDataMp3Stream s;
  s.SetDevice(ds_->GetDevice());
  s.SetDecoderForTest(std::make_unique<CopyingAcm>(6 * 176400));
  ASSERT_EQ(s.Load("f.mp3"), 1);
  s.Play(CDirectSound::kEndlessLoop, 2.0, 5.0);
  auto out = Render(*ds_, 10 * kSecond, 2048, {&s});
  // Chunks of 44100 source bytes are a quarter of a second: the loop start is remembered at
  // 2.25 s, the first chunk boundary past 2 s, and the jump comes at 5.25 s of decoded time.
  const uint32_t start = 99225, jump = 231525;
  for (uint32_t f = 0; f < jump; ++f) ASSERT_EQ(FrameOf(out, f), f) << f;
  // After a jump the time restarts at the loop start (2 s): 13 chunks to pass 5 s again.
  const uint32_t second_lap = 13 * 11025;
  for (uint32_t k = 0; k < second_lap; ++k) ASSERT_EQ(FrameOf(out, jump + k), start + k) << k;
  for (uint32_t k = 0; k < 1000; ++k) {
    ASSERT_EQ(FrameOf(out, jump + second_lap + k), start + k) << k;
  }
  s.Stop();
  EXPECT_FALSE(s.IsPlaying());
}

// A loop start at or past the loop end makes the stream loop at its data end, as a play
// without a loop end does: it refills and plays the whole sound again and again until stopped.
TEST_F(SoundTest, StreamsWhoseLoopStartIsAtOrPastTheLoopEndLoopTheWholeSound) {
  folder_.CopyFixture("tone4s.ogg", "o.ogg");
  folder_.CopyFixture("tone4s.mp3", "m.mp3");
  struct Kind {
    const char* file;
    std::vector<int16_t> ref;  // mono
    size_t stride;             // output samples per source sample
  };
  const Kind kinds[] = {
      {"o.ogg", DecodeOggWhole(ReadFile(folder_.Os() + "/o.ogg")), 4},  // 22050 Hz
      {"m.mp3", DecodeMp3Whole(ReadFile(folder_.Os() + "/m.mp3"), 44100, 1), 2},
  };
  const std::pair<double, double> loops[] = {{2.0, 1.0}, {1.5, 1.5}, {9.0, 0.5}};
  for (const Kind& k : kinds) {
    const std::string name = std::string(k.file).substr(0, 1);
    const size_t n = k.ref.size();
    ASSERT_GT(n, 0u);
    for (auto [start, end] : loops) {
      SCOPED_TRACE(std::string(k.file) + " " + std::to_string(start) + " " + std::to_string(end));
      ASSERT_EQ(ds_->LoadSound(k.file), 1);
      SoundDataBase* s = ds_->FindSound(name);
      ds_->PlaySound(name, -1, start, end);
      auto out = Render(*ds_, (n + n / 2) * k.stride / 2);
      for (size_t i = 0; i < n + n / 2; ++i) ASSERT_EQ(out[i * k.stride], k.ref[i % n]) << i;
      EXPECT_TRUE(s->IsPlaying());
      ds_->StopSound(name);
      EXPECT_FALSE(s->IsPlaying());
      EXPECT_EQ(ds_->DeleteSound(name), 1);
    }
  }
}

// The mixer's hand-over of its notifications held up, as a busy machine may hold up the audio
// thread between its mix and the setting of what the mix passed: streams of every kind played,
// stopped, played again, deleted and loaded again, over and over, while another thread renders.
// A play must not wait for a notification of an earlier play, and none may reach a stream that
// is gone. A round that has not ended in two minutes is stuck, and so is the program.
TEST_F(SoundTest, StreamsPlayedAgainWhileTheMixerHandsOverLateNeverHang) {
  folder_.CopyFixture("tone4s.ogg", "o.ogg");
  folder_.CopyFixture("tone4s.mp3", "m.mp3");
  folder_.Write("w.wav", Wave(2, 44100, 16, CounterPcm(kWaveFrames)));
  const char* const files[] = {"o.ogg", "m.mp3", "w.wav"};
  const char* const names[] = {"o", "m", "w"};
  for (const char* f : files) ASSERT_EQ(ds_->LoadSound(f), 1);
  snd::Device* device = ds_->GetDevice();
  device->SetHandOverHookForTest([] { std::this_thread::sleep_for(std::chrono::milliseconds(3)); });

  HangWatch watch("a play, stop or delete of a stream", std::chrono::minutes(2));
  // Like the audio output, mostly outside the device.
  MixerThread mixer(*device, std::chrono::microseconds(500));

  for (int round = 0; round < 100; ++round) {
    for (int k = 0; k < 3; ++k) {
      ds_->PlaySound(names[k], round % 2 ? 1 : -1, 0, 0);
      ds_->StopSound(names[k]);
      ds_->PlaySound(names[k], -1, 0, 0);
      if (round % 10 == 9) {
        EXPECT_EQ(ds_->DeleteSound(names[k]), 1);
        EXPECT_EQ(ds_->LoadSound(files[k]), 1);
        ds_->PlaySound(names[k], -1, 0, 0);
      }
    }
    for (int k = 0; k < 3; ++k) ds_->StopSound(names[k]);
  }
  ds_->DeleteAllSounds();
  mixer.Stop();
  device->SetHandOverHookForTest(nullptr);
}

// A stream whose thread cannot be made is idle again, with nothing of its sound used up: the
// play fails as the thread's creation does, and the next play gives, sample for sample, what a
// first play of the same stream gives, then stops as any play does. Each kind keeps its own
// place in its sound (a file position, a Vorbis decoder, an MP3 decoder and its input), which a
// fill made for the failed play would move on; a streamed MP3 under a second would have nothing
// left for a single play.
TEST_F(SoundTest, AStreamWhoseThreadCannotBeMadePlaysAtItsNextPlay) {
  folder_.CopyFixture("tone4s.ogg", "o.ogg");
  folder_.CopyFixture("tone4s.mp3", "m.mp3");
  folder_.Write("w.wav", Wave(2, 44100, 16, CounterPcm(kWaveFrames)));
  // Under a second of sound, but above the whole-decode size, so it streams (its decoder gives
  // the file's bytes as its sound): one fill of half 0 takes all of it.
  constexpr uint32_t kShortFrames = 40000;
  static_assert(kShortFrames < kSecond &&
                kShortFrames * 4 > SoundDataMp3Stream::kMaxWholeDecodeBytes);
  folder_.Write("short.mp3", CounterPcm(kShortFrames));
  auto load = [&](const std::string& file) -> std::unique_ptr<SoundDataStreamBase> {
    std::unique_ptr<SoundDataStreamBase> s;
    if (file == "w.wav") {
      s = std::make_unique<SoundDataWaveStream>();
    } else if (file == "o.ogg") {
      s = std::make_unique<SoundDataOggStream>();
    } else {
      auto mp3 = std::make_unique<SoundDataMp3Stream>();
      if (file == "short.mp3") {
        mp3->SetDecoderForTest(std::make_unique<CopyingAcm>(kShortFrames * 4));
      }
      s = std::move(mp3);
    }
    s->SetDevice(ds_->GetDevice());
    EXPECT_EQ(s->Load(file), 1);
    if (auto* mp3 = dynamic_cast<SoundDataMp3Stream*>(s.get())) EXPECT_TRUE(mp3->IsStreamed());
    return s;
  };
  // Past the first refill of either half.
  constexpr size_t kFrames = 3 * kSecond;

  HangWatch watch("a play or stop of a stream", std::chrono::minutes(2));
  pthread_attr_t saved;
  ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
  for (const char* file : {"w.wav", "o.ogg", "m.mp3", "short.mp3"}) {
    for (int loops : {1, CDirectSound::kEndlessLoop}) {
      SCOPED_TRACE(std::string(file) + (loops == 1 ? " played once" : " looping"));
      std::vector<int16_t> first;
      {
        auto s = load(file);
        ASSERT_NE(s->GetBuffer(), nullptr);
        s->Play(loops, 0, 0);
        first = Render(*ds_, kFrames, 2048, {s.get()});
      }
      ASSERT_TRUE(std::any_of(first.begin(), first.begin() + kSecond / 10,
                              [](int16_t v) { return v != 0; }));

      auto s = load(file);
      ASSERT_NE(s->GetBuffer(), nullptr);
      // A stack no machine has room for: every new thread fails to start.
      pthread_attr_t huge;
      ASSERT_EQ(pthread_attr_init(&huge), 0);
      ASSERT_EQ(pthread_attr_setstacksize(&huge, size_t{1} << 46), 0);
      ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
      pthread_attr_destroy(&huge);
      EXPECT_THROW(s->Play(loops, 0, 0), std::system_error);
      ASSERT_EQ(pthread_setattr_default_np(&saved), 0);
      EXPECT_FALSE(s->IsPlaying());
      EXPECT_TRUE(s->WaitForRefills(std::chrono::milliseconds(0)));

      s->Play(loops, 0, 0);
      EXPECT_TRUE(s->IsPlaying());
      auto out = Render(*ds_, kFrames, 2048, {s.get()});
      auto [at, want] = std::mismatch(out.begin(), out.end(), first.begin());
      const size_t differ = std::inner_product(out.begin(), out.end(), first.begin(), size_t{0},
                                               std::plus<>(), std::not_equal_to<>());
      EXPECT_TRUE(at == out.end()) << "output sample " << (at - out.begin()) << " is " << *at
                                   << " where a first play gives " << *want << "; " << differ
                                   << " of " << out.size() << " samples differ";
      s->Stop();
      EXPECT_FALSE(s->IsPlaying());
    }
  }
  pthread_attr_destroy(&saved);
}

}  // namespace
