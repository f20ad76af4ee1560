#include "platform/midi_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "platform/midi_smf_builder.h"
#include "platform/midi_wave_player.h"

namespace {

using smf::Bytes;

constexpr int kRate = 44100;

// Peak of the rendered output, 0 .. 32767.
int Peak(const std::vector<int16_t>& out, size_t fromFrame = 0, size_t toFrame = SIZE_MAX) {
  int peak = 0;
  toFrame = std::min(toFrame, out.size() / 2);
  for (size_t i = fromFrame * 2; i < toFrame * 2; ++i) peak = std::max(peak, std::abs(int{out[i]}));
  return peak;
}

class MidiEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(midi::kDefaultSoundFont)) GTEST_SKIP() << "no soundfont";
    device_ = snd::Device::OpenManual();
    engine_ = midi::Engine::Open(device_.get(), midi::kDefaultSoundFont);
    ASSERT_TRUE(engine_);
    ASSERT_TRUE(engine_->HasSoundFont());
  }

  std::unique_ptr<midi::Segment> Load(const Bytes& b) {
    auto s = midi::Segment::Load(b.data(), b.size());
    EXPECT_TRUE(s);
    return s;
  }
  std::vector<int16_t> Render(size_t frames, size_t block = 1024) {
    std::vector<int16_t> out(frames * 2);
    for (size_t done = 0; done < frames;) {
      size_t n = std::min(block, frames - done);
      device_->Render(out.data() + done * 2, static_cast<int>(n));
      done += n;
    }
    return out;
  }

  std::unique_ptr<snd::Device> device_;
  std::unique_ptr<midi::Engine> engine_;
};

TEST_F(MidiEngineTest, PlaysAndStopsToSilence) {
  auto seg = Load(smf::OneNote(4.0, 4.0));
  engine_->Play(*seg, true);
  EXPECT_TRUE(engine_->IsPlaying(*seg));
  auto out = Render(kRate / 2);
  EXPECT_GT(Peak(out), 300);
  engine_->Stop(*seg);
  EXPECT_FALSE(engine_->IsPlaying(*seg));
  // The note releases, the reverb dies away; then the output is silent.
  Render(kRate);
  EXPECT_EQ(Peak(Render(kRate / 4)), 0);
}

TEST_F(MidiEngineTest, NothingPlaysWithoutAPlay) {
  auto seg = Load(smf::OneNote(1.0, 1.0));
  EXPECT_EQ(Peak(Render(kRate / 4)), 0);
  EXPECT_FALSE(engine_->IsPlaying(*seg));
}

TEST_F(MidiEngineTest, PrimaryReplacesPrimaryAndSecondaryOverlays) {
  auto a = Load(smf::OneNote(4.0, 4.0, 60));
  smf::Track quiet;
  quiet.End(4 * smf::kTicksPerSecond);
  auto b = Load(smf::File({quiet}, 0));
  auto c = Load(smf::OneNote(4.0, 4.0, 72));

  engine_->Play(*a, true);
  EXPECT_GT(Peak(Render(kRate / 4)), 300);
  engine_->Play(*b, true);  // a silent primary: a's note must end
  EXPECT_FALSE(engine_->IsPlaying(*a));
  EXPECT_TRUE(engine_->IsPlaying(*b));
  Render(kRate);
  EXPECT_EQ(Peak(Render(kRate / 4)), 0);

  engine_->Play(*c, false);  // over the primary, which plays on
  EXPECT_GT(Peak(Render(kRate / 4)), 300);
  EXPECT_TRUE(engine_->IsPlaying(*b));
  EXPECT_TRUE(engine_->IsPlaying(*c));
  // A new primary leaves the secondary alone.
  engine_->Play(*a, true);
  EXPECT_FALSE(engine_->IsPlaying(*b));
  EXPECT_TRUE(engine_->IsPlaying(*c));
  engine_->StopAll();
  EXPECT_FALSE(engine_->IsPlaying(*c));
}

TEST_F(MidiEngineTest, RepeatsPlayTheSegmentAgainToTheSample) {
  auto seg = Load(smf::OneNote(1.0, 0.1));
  seg->SetRepeats(2);
  engine_->Play(*seg, true);
  auto out = Render(3 * kRate - 1);
  EXPECT_TRUE(engine_->IsPlaying(*seg));
  // Each pass starts with its note and has died down before the next one.
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_GT(Peak(out, pass * kRate, pass * kRate + kRate / 10), 300) << pass;
    EXPECT_LT(Peak(out, pass * kRate + kRate * 8 / 10, pass * kRate + kRate - 1), 100) << pass;
  }
  Render(2);  // the last sample of the third pass, then the end
  EXPECT_FALSE(engine_->IsPlaying(*seg));
}

TEST_F(MidiEngineTest, LoopPointsRepeatTheirRegionThenPlayOn) {
  // Four quarters (two seconds); a note at the start of the second and of the fourth quarter.
  smf::Track t;
  t.On(480, 0, 60).Off(48, 0, 60).On(912, 0, 67).Off(48, 0, 67).End(432);
  auto seg = Load(smf::File({t}, 0));
  EXPECT_EQ(seg->LengthMusicTime(), 4 * 768);
  EXPECT_FALSE(seg->SetLoopPoints(768, 768));      // empty
  EXPECT_FALSE(seg->SetLoopPoints(0, 5 * 768));    // past the end
  EXPECT_TRUE(seg->SetLoopPoints(768, 2 * 768));   // the second quarter
  seg->SetRepeats(1);
  engine_->Play(*seg, true);
  // 0.5 s lead-in, the second quarter twice, then the rest: 2.5 s in all.
  auto out = Render(kRate * 5 / 2 + 1);
  EXPECT_GT(Peak(out, kRate / 2, kRate / 2 + 2205), 300);
  EXPECT_GT(Peak(out, kRate, kRate + 2205), 300);  // the loop's second time
  EXPECT_GT(Peak(out, kRate * 2, kRate * 2 + 2205), 300);  // the fourth quarter
  Render(1);
  EXPECT_FALSE(engine_->IsPlaying(*seg));
}

TEST_F(MidiEngineTest, EndlessRequestCountIsKeptExactly) {
  auto seg = Load(smf::OneNote(0.01, 0.005));
  seg->SetRepeats(0x1000000);
  EXPECT_EQ(seg->GetRepeats(), 0x1000000u);
  engine_->Play(*seg, false);
  Render(kRate * 2);
  EXPECT_TRUE(engine_->IsPlaying(*seg));
}

TEST_F(MidiEngineTest, VolumeScalesTheOutput) {
  auto seg = Load(smf::OneNote(2.0, 2.0));
  engine_->Play(*seg, true);
  int loud = Peak(Render(kRate / 4));
  engine_->SetVolume(-600);  // about half
  int soft = Peak(Render(kRate / 4));
  EXPECT_GT(loud, 300);
  EXPECT_LT(soft, loud * 7 / 10);
  engine_->SetVolume(snd::kVolumeMin);
  EXPECT_EQ(Peak(Render(kRate / 4)), 0);
}

TEST_F(MidiEngineTest, ASecondaryResetLeavesThePrimaryInstruments) {
  // A secondary piece that begins with a GS reset and plays nothing.
  smf::Track reset;
  reset.Raw(0, {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}).End(10);
  auto r = Load(smf::File({reset}, 0));
  auto note = Load(smf::OneNote(2.0, 2.0));
  engine_->Play(*note, true);
  int before = Peak(Render(kRate / 4));
  engine_->Play(*r, false);
  int after = Peak(Render(kRate / 4));
  EXPECT_GT(before, 300);
  EXPECT_GT(after, before / 3);  // the primary's note still sounds
}

TEST_F(MidiEngineTest, DensePlayIsEndedInsteadOfStallingTheMixer) {
  smf::Track t;
  for (int i = 0; i < 3 * midi::Engine::kMaxEventsPerMix; ++i) t.Raw(0, {0xB0, 1, 0});
  t.End(10);
  auto seg = Load(smf::File({t}, 0));
  engine_->Play(*seg, true);
  Render(64);
  EXPECT_FALSE(engine_->IsPlaying(*seg));
}

TEST(MidiEngineOutput, APieceIsHeardThroughTheAudioOutputThread) {
  if (!std::filesystem::exists(midi::kDefaultSoundFont)) GTEST_SKIP() << "no soundfont";
  std::string file = (std::filesystem::temp_directory_path() /
                      ("qv_lar_midi_audio_" + std::to_string(::getpid()) + ".raw")).string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    auto device = snd::Device::Open();
    ASSERT_TRUE(device->HasOutput());
    auto engine = midi::Engine::Open(device.get(), midi::kDefaultSoundFont);
    Bytes b = smf::OneNote(0.3, 0.2);
    auto seg = midi::Segment::Load(b.data(), b.size());
    engine->Play(*seg, true);
    // The disk driver plays in real time; a busy machine may take far longer than the piece.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (engine->IsPlaying(*seg) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(engine->IsPlaying(*seg));
    engine.reset();  // detached while the output thread still runs
  }
  unsetenv("SDL_AUDIODRIVER");
  std::ifstream in(file, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(file);
  std::vector<int16_t> out(raw.size() / 2);
  std::memcpy(out.data(), raw.data(), out.size() * 2);
  EXPECT_GT(Peak(out), 300);
}

TEST(MidiEngineNoSoundFont, PlaysAsNothing) {
  auto device = snd::Device::OpenManual();
  auto engine = midi::Engine::Open(device.get(), "/nonexistent/none.sf2");
  ASSERT_TRUE(engine);
  EXPECT_FALSE(engine->HasSoundFont());
  Bytes b = smf::OneNote(0.5, 0.5);
  auto seg = midi::Segment::Load(b.data(), b.size());
  ASSERT_TRUE(seg);
  engine->Play(*seg, true);
  std::vector<int16_t> out(kRate * 2);
  device->Render(out.data(), kRate);
  EXPECT_EQ(Peak(out), 0);
  EXPECT_FALSE(engine->IsPlaying(*seg));  // it ran its half second
  // FluidSynth's complaint went to the taken lines, not to stderr.
  EXPECT_FALSE(midi::TakeLogLines().empty());
}

TEST(MidiEngineSoundFontPath, EnvironmentNamesAnother) {
  unsetenv("QVLAR_SOUNDFONT");
  EXPECT_EQ(midi::SoundFontPath(), midi::kDefaultSoundFont);
  setenv("QVLAR_SOUNDFONT", "/tmp/other.sf2", 1);
  EXPECT_EQ(midi::SoundFontPath(), "/tmp/other.sf2");
  unsetenv("QVLAR_SOUNDFONT");
}

// A source of a known ramp, counting what it was asked for.
class RampSource : public midi::WaveSource {
 public:
  uint32_t Read(uint8_t* dst, uint32_t n) override {
    for (uint32_t i = 0; i + 1 < n; i += 2) {
      int16_t v = 8000;
      dst[i] = static_cast<uint8_t>(v);
      dst[i + 1] = static_cast<uint8_t>(v >> 8);
    }
    delivered += n & ~1u;
    return n & ~1u;
  }
  uint64_t delivered = 0;
};

TEST(MidiWavePlayer, PlaysTheGivenBytesThenEnds) {
  auto device = snd::Device::OpenManual();
  midi::WavePlayer player(device.get());
  RampSource src;
  // Mono 16-bit at 22050 Hz: 11025 frames make half a second at the output rate.
  snd::PcmFormat f = snd::PcmFormat::Pcm(1, 22050, 16);
  ASSERT_TRUE(player.Play(&src, f, 11025 * 2, true));
  std::vector<int16_t> out(kRate * 2);
  device->Render(out.data(), kRate / 2 - 4);
  EXPECT_TRUE(player.IsPlaying(&src));
  EXPECT_NEAR(out[1000], 8000, 2);
  EXPECT_NEAR(out[1001], 8000, 2);
  device->Render(out.data(), kRate / 2);
  EXPECT_FALSE(player.IsPlaying(&src));
  EXPECT_EQ(src.delivered, 11025u * 2);
  EXPECT_EQ(Peak(out, kRate / 4, kRate / 2), 0);
  EXPECT_FALSE(player.Play(&src, snd::PcmFormat::Pcm(3, 22050, 16), 100, true));
}

}  // namespace
