#include "directx/music_mp3_ogg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "directx/music_test_support.h"
#include "platform/vorbis_writer.h"

namespace {

using musictest::Frequency;
using musictest::kRate;
using musictest::Peak;

// The fixtures are tones whose pitch steps every half second: 220 Hz x (1 + 0.25 x step).
double ToneOfStep(int step) { return 220.0 * (1.0 + 0.25 * (step % 8)); }

class MusicMp3OggTest : public musictest::MusicTest {
 protected:
  void SetUp() override {
    MusicTest::SetUp();
    folder_.CopyFixture("tone4s.ogg", "bgm/o.ogg");
    folder_.CopyFixture("tone4s.mp3", "bgm/m.mp3");
    ASSERT_EQ(audio_->LoadAudio("bgm\\o.ogg"), 1);
    ASSERT_EQ(audio_->LoadAudio("bgm\\m"), 1);
    ogg_ = dynamic_cast<AudioDataOgg*>(audio_->FindAudio("o"));
    mp3_ = dynamic_cast<AudioDataMp3*>(audio_->FindAudio("m"));
    ASSERT_NE(ogg_, nullptr);
    ASSERT_NE(mp3_, nullptr);
  }

  AudioDataOgg* ogg_ = nullptr;
  AudioDataMp3* mp3_ = nullptr;
};

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

TEST_F(MusicMp3OggTest, StreamsAnswerTheWaveHeaderCallByCall) {
  // The Ogg fixture: 4 s of mono at 22050 Hz.
  EXPECT_EQ(ogg_->GetPcmLength(), 4u * 22050 * 2);
  EXPECT_EQ(ogg_->GetStream()->GetReadCount(), SIStreamBase::kFirstPcmCall);  // read at load
  std::unique_ptr<SIStreamBase> s = ogg_->GetStream()->Clone();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetReadCount(), 0);
  const uint32_t pcm = ogg_->GetPcmLength();
  struct Call {
    uint32_t count;
    std::vector<uint8_t> answer;
  };
  auto le = [](uint32_t v) {
    return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  };
  auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<uint8_t> riff = {'R', 'I', 'F', 'F'}, wave = {'W', 'A', 'V', 'E'};
  const std::vector<uint8_t> format = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0, 0, 0};
  const Call calls[] = {
      {4, riff},
      {4, le(pcm + 38)},
      {4, wave},
      {8, cat(riff, le(pcm + 38))},
      {4, wave},
      {8, cat({'f', 'm', 't', ' '}, le(18))},
      {18, format},
      {8, cat({'d', 'a', 't', 'a'}, le(pcm))},
      {16, {}},
  };
  // The clone goes on from the position where the load's reads left the source.
  uint64_t position = 58;
  EXPECT_EQ(s->GetPosition(), position);
  for (size_t i = 0; i < std::size(calls); ++i) {
    uint8_t buf[32] = {};
    uint32_t got = 99;
    ASSERT_EQ(s->Read(buf, calls[i].count, &got), kStreamOk) << i;
    ASSERT_EQ(got, calls[i].answer.size()) << i;
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + got), calls[i].answer) << i;
    position += got;
    EXPECT_EQ(s->GetPosition(), position) << i;
  }
  // Then PCM of the tone.
  std::vector<uint8_t> pcmBytes(4096);
  uint32_t got = 0;
  ASSERT_EQ(s->Read(pcmBytes.data(), 4096, &got), kStreamOk);
  EXPECT_EQ(got, 4096u);
  EXPECT_NE(std::count(pcmBytes.begin(), pcmBytes.end(), 0), 4096);

  // The MP3 piece counts its header inside the decoded size.
  const StreamWaveHeader& h = mp3_->GetHeader();
  EXPECT_EQ(h.riffSize - h.dataSize, 38u);
  EXPECT_EQ(Le32(h.format + 4), 44100u);
  EXPECT_EQ(h.format[2], 1);
}

TEST_F(MusicMp3OggTest, AcloneStartsAtCallZeroAtTheSourcePosition) {
  std::unique_ptr<SIStreamBase> s = mp3_->GetStream()->Clone();
  uint8_t buf[8];
  uint32_t got = 0;
  ASSERT_EQ(s->Seek(0, 0, nullptr), kStreamOk);
  for (int i = 0; i < 3; ++i) s->Read(buf, 4, &got);
  EXPECT_EQ(s->GetPosition(), 12u);
  std::unique_ptr<SIStreamBase> c = s->Clone();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetReadCount(), 0);
  EXPECT_EQ(c->GetPosition(), 12u);
  c->Read(buf, 4, &got);
  EXPECT_EQ(std::memcmp(buf, "RIFF", 4), 0);
  uint64_t p = 0;
  EXPECT_EQ(c->Seek(-17, 1, &p), kStreamFail);  // before the start
  EXPECT_EQ(c->Seek(2, 0, &p), kStreamOk);
  EXPECT_EQ(p, 2u);
}

TEST_F(MusicMp3OggTest, AStreamWithoutItsFileFails) {
  std::unique_ptr<SIStreamBase> s = ogg_->GetStream()->Clone();
  s->CloseFile();
  uint8_t buf[4];
  uint32_t got = 7;
  EXPECT_EQ(s->Read(buf, 4, &got), kStreamFail);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(s->Seek(0, 0, nullptr), kStreamFail);
  EXPECT_EQ(s->OpenFile(plat::AppDirectory() + "nothing.ogg"), kStreamFail);
}

TEST_F(MusicMp3OggTest, OggPlaysOnceForItsLengthAndIsRefusedWhilePlaying) {
  EXPECT_EQ(ogg_->Play(1, 0, 0, 0), 1);
  EXPECT_EQ(ogg_->Play(1, 0, 0, 0), 0);  // while it plays
  auto out = Render(4 * kRate - kRate / 10);
  EXPECT_TRUE(ogg_->IsPlaying());
  EXPECT_GT(Peak(out, 0, kRate / 2), 5000);
  EXPECT_NEAR(Frequency(out, kRate / 10, kRate * 4 / 10), ToneOfStep(0), 15);
  EXPECT_NEAR(Frequency(out, kRate * 31 / 10, kRate * 34 / 10), ToneOfStep(6), 15);
  Render(kRate / 5);
  EXPECT_FALSE(ogg_->IsPlaying());
  EXPECT_EQ(ogg_->Play(1, 0, 0, 0), 1);  // ended: it plays again, from its start
  out = Render(kRate / 2);
  EXPECT_NEAR(Frequency(out, kRate / 10, kRate * 4 / 10), ToneOfStep(0), 15);
}

// A 5.1 piece plays mixed down to stereo: its centre channel is heard on both sides.
TEST_F(MusicMp3OggTest, ASixChannelOggPlaysMixedDownToStereo) {
  const std::string file = vorbistest::Tones(6, 0x02, kRate, kRate);
  folder_.Write("bgm/six.ogg", soundtest::Bytes(file.begin(), file.end()));
  ASSERT_EQ(audio_->LoadAudio("bgm\\six.ogg"), 1);
  auto* six = dynamic_cast<AudioDataOgg*>(audio_->FindAudio("six"));
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(six->GetPcmLength(), static_cast<uint32_t>(kRate) * 4);
  ASSERT_EQ(six->Play(1, 0, 0, 0), 1);
  auto out = Render(kRate / 2);
  EXPECT_GT(Peak(out, kRate / 10, kRate / 2), 2000);
  int right = 0;
  for (size_t f = kRate / 10; f < static_cast<size_t>(kRate / 2); ++f) {
    right = std::max(right, std::abs(static_cast<int>(out[2 * f + 1])));
  }
  EXPECT_GT(right, 2000);
}

TEST_F(MusicMp3OggTest, RepeatsPlayTheDataAgain) {
  ogg_->Play(1, 1, 0, 0);
  auto out = Render(8 * kRate - kRate / 10);
  EXPECT_TRUE(ogg_->IsPlaying());
  // The second pass starts again from the first tone.
  EXPECT_NEAR(Frequency(out, kRate * 41 / 10, kRate * 44 / 10), ToneOfStep(0), 15);
  Render(kRate / 5);
  EXPECT_FALSE(ogg_->IsPlaying());
}

TEST_F(MusicMp3OggTest, OggLoopsBetweenItsLoopPoints) {
  ogg_->Play(1, 0x1000000, 1.0, 2.0);
  EXPECT_EQ(ogg_->GetLoopStart(), 1.0);
  EXPECT_EQ(ogg_->GetLoopEnd(), 2.0);
  auto out = Render(4 * kRate);
  EXPECT_NEAR(Frequency(out, kRate * 16 / 10, kRate * 19 / 10), ToneOfStep(3), 15);
  // Past two seconds the sound is back at one second (step 2), not at step 4.
  EXPECT_NEAR(Frequency(out, kRate * 22 / 10, kRate * 24 / 10), ToneOfStep(2), 15);
  EXPECT_NEAR(Frequency(out, kRate * 32 / 10, kRate * 34 / 10), ToneOfStep(2), 15);
}

TEST_F(MusicMp3OggTest, Mp3PlaysLoopsAndStops) {
  EXPECT_EQ(mp3_->Play(0, 0x1000000, 1.0, 2.0), 1);
  EXPECT_EQ(mp3_->Play(0, 0, 0, 0), 0);  // while it plays
  auto out = Render(4 * kRate);
  EXPECT_NEAR(Frequency(out, kRate / 10, kRate * 4 / 10), ToneOfStep(0), 15);
  EXPECT_NEAR(Frequency(out, kRate * 11 / 10, kRate * 14 / 10), ToneOfStep(2), 15);
  // Decoded in half-second chunks: the chunk that passes two seconds (ending at 2.5 s) is the
  // last before the loop goes back to the read position remembered once one second had passed.
  // The decoder takes its input ahead of its output, so that position lies half a second
  // further on: the loop plays from 2 s (step 4) where the sound would have gone on at step 5.
  EXPECT_NEAR(Frequency(out, kRate * 27 / 10, kRate * 30 / 10), ToneOfStep(4), 15);
  EXPECT_NEAR(Frequency(out, kRate * 33 / 10, kRate * 36 / 10), ToneOfStep(5), 15);
  mp3_->Stop();
  EXPECT_FALSE(mp3_->IsPlaying());
  EXPECT_EQ(Peak(Render(kRate / 10)), 0);
}

// A loop start at or past the loop end makes a piece loop at its data end, as a play without a
// loop end does: the whole sound, then the whole sound again, until it is stopped.
TEST_F(MusicMp3OggTest, ALoopStartPastTheLoopEndLoopsTheWholeSound) {
  AudioDataBase* const pieces[] = {ogg_, mp3_};
  for (AudioDataBase* piece : pieces) {
    SCOPED_TRACE(piece->GetPath());
    ASSERT_EQ(piece->Play(0, 0x1000000, 2.0, 1.0), 1);
    auto out = Render(6 * kRate);
    EXPECT_NEAR(Frequency(out, kRate * 16 / 10, kRate * 19 / 10), ToneOfStep(3), 15);
    EXPECT_NEAR(Frequency(out, kRate * 27 / 10, kRate * 30 / 10), ToneOfStep(5), 15);
    EXPECT_NEAR(Frequency(out, kRate * 37 / 10, kRate * 39 / 10), ToneOfStep(7), 15);
    EXPECT_NEAR(Frequency(out, kRate * 42 / 10, kRate * 44 / 10), ToneOfStep(0), 15);
    EXPECT_NEAR(Frequency(out, kRate * 52 / 10, kRate * 54 / 10), ToneOfStep(2), 15);
    EXPECT_TRUE(piece->IsPlaying());
    piece->Stop();
    EXPECT_FALSE(piece->IsPlaying());
    EXPECT_EQ(Peak(Render(kRate / 10)), 0);
  }
}

TEST_F(MusicMp3OggTest, PrimaryWaveReplacesThePrimaryWave) {
  ogg_->Play(1, 0, 0, 0);
  mp3_->Play(1, 0, 0, 0);
  EXPECT_FALSE(ogg_->IsPlaying());
  EXPECT_TRUE(mp3_->IsPlaying());
  ogg_->Play(0, 0, 0, 0);
  EXPECT_TRUE(ogg_->IsPlaying());
  EXPECT_TRUE(mp3_->IsPlaying());
  audio_->DeleteAllAudio();
  EXPECT_EQ(Peak(Render(kRate / 10)), 0);
}

TEST_F(MusicMp3OggTest, DamagedFilesAreRefused) {
  std::vector<uint8_t> ogg = soundtest::ReadFile(std::string(QV_TEST_SOURCE_DIR) +
                                                 "/tests/directx/data/tone4s.ogg");
  ogg.resize(200);
  folder_.Write("cut.ogg", ogg);
  folder_.Write("noise.mp3", std::vector<uint8_t>(3000, 0x11));
  EXPECT_EQ(audio_->LoadAudio("cut.ogg"), 0);
  EXPECT_EQ(audio_->LoadAudio("noise.mp3"), 0);
  EXPECT_EQ(audio_->GetPieces().size(), 2u);
}

}  // namespace
