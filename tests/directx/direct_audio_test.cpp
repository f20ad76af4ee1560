/*
 * Loads small generated MIDI and wave files into CDirectAudio and judges it by its return values,
 * its log lines and the samples it renders. Devices are opened in manual mode, so time passes only
 * when a test asks for frames, which makes lengths exact and nothing depend on the clock. Pieces
 * are found by base file name, play as primary or secondary, and can be requested at once or
 * deferred to PlayPending. One test goes through CDirectSound, which creates the music layer from
 * a registered factory. The factory, the port lister and the archive list are global, so tests
 * that set them reset them.
 */
#include "directx/direct_audio.h"

#include <gtest/gtest.h>

#include "base/archive_list.h"
#include "base/config_midi_port.h"
#include "base/pack_writer.h"
#include "base/text_util.h"
#include "directx/direct_audio_texts.h"
#include "directx/direct_sound.h"
#include "directx/music_test_support.h"
#include "platform/message_box.h"

namespace {

using musictest::kRate;
using musictest::Peak;
using smf::Bytes;

// Fixture for the tests that need audible MIDI; it adds lookups into the segment and its play
// count.
class DirectAudioTest : public musictest::MusicTest {
 protected:
  void SetUp() override {
    // Tested before the base set-up: without a sound font the loudness checks could not pass, so
    // the tests are skipped instead of failing.
    if (!musictest::HaveSoundFont()) GTEST_SKIP() << "no soundfont";
    MusicTest::SetUp();
  }
  // Null both for an unknown name and for a piece that is not MIDI.
  const midi::Segment* SegmentOf(const std::string& name) {
    auto* m = dynamic_cast<AudioDataMidi*>(audio_->FindAudio(name));
    return m != nullptr ? m->GetSegment() : nullptr;
  }
  // Number of plays of the piece now in progress. An unknown piece gives 0 as well, so a 0 alone
  // does not prove that the piece is loaded.
  size_t Plays(const std::string& name) {
    const midi::Segment* s = SegmentOf(name);
    return s != nullptr ? audio_->GetPortPerformance()->PlayCount(*s) : 0;
  }
};

// Both kinds of slash separate folders, and only the last extension goes: "b.c.mid" gives "b.c". A
// dot in a folder name does not count, so "a.b\c" gives "c".
TEST(GetBaseFileName, DropsFolderAndExtension) {
  struct {
    const char* path;
    const char* base;
  } cases[] = {
      {"bgm\\boss.mid", "boss"}, {"other/boss.mid", "boss"}, {"boss", "boss"},
      {"C:\\a\\b.c.mid", "b.c"}, {"a.b\\c", "c"},
      // 表 is 0x95 0x5C: its trail byte is no separator.
      {"\x95\x5C.mid", "\x95\x5C"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetBaseFileName(c.path), c.base) << c.path;
}

TEST_F(DirectAudioTest, PiecesAnswerToTheirFileNameAlone) {
  folder_.Write("bgm/boss.mid", smf::OneNote(1.0, 0.5));
  ASSERT_EQ(audio_->LoadAudio("bgm\\boss.mid"), 1);
  EXPECT_TRUE(Logged("CDirectAudio：ファイルを読みこみました[bgm\\boss.mid]"));
  // Folder and extension of the request are ignored, so all four find the piece loaded as
  // bgm\boss.mid.
  for (const char* hit : {"boss", "other\\boss.mid", "boss.wav", "bgm\\boss"}) {
    EXPECT_EQ(audio_->PlayAudio(hit, 1, 0, 0, 0), 1) << hit;
  }
  // The base name must match whole and in the same case; neither a prefix nor a longer name will
  // do.
  for (const char* miss : {"bos", "boss2.mid", "BOSS"}) {
    EXPECT_EQ(audio_->PlayAudio(miss, 1, 0, 0, 0), 0) << miss;
    EXPECT_EQ(audio_->PlayAudioDeferred(miss, 1, 0, 0, 0), 0) << miss;
    EXPECT_EQ(audio_->DeleteAudio(miss), 0) << miss;
  }
  // The same name again is refused; the first piece stays.
  EXPECT_EQ(audio_->LoadAudio("bgm\\boss.mid"), 0);
  EXPECT_EQ(audio_->GetPieces().size(), 1u);
}

TEST_F(DirectAudioTest, NamesAreTriedWithEachExtension) {
  folder_.Write("bgm/boss.mid", smf::OneNote(1.0, 0.5));
  // The extension asked for is only a hint: there is no boss.ogg, so the other extensions are
  // tried and boss.mid is taken, as the stored path shows.
  ASSERT_EQ(audio_->LoadAudio("bgm\\boss.ogg"), 1);
  EXPECT_EQ(audio_->GetPieces().front()->GetPath(), "bgm\\boss.mid");
  EXPECT_NE(dynamic_cast<AudioDataMidi*>(audio_->GetPieces().front().get()), nullptr);
  EXPECT_EQ(audio_->LoadAudio("bgm\\none"), 0);
  EXPECT_TRUE(Logged("CDirectAudio：対応していないファイルを読みこもうとしました[bgm\\none]"));
}

TEST_F(DirectAudioTest, DamagedMidiFilesAreRefused) {
  Bytes damaged = smf::OneNote(1.0, 0.5);
  damaged.resize(damaged.size() - 3);  // the track's length now runs past the end
  folder_.Write("bad.mid", damaged);
  // Ends right after the chunk name, before the length that should follow it.
  folder_.Write("head.mid", {'M', 'T', 'h', 'd'});
  EXPECT_EQ(audio_->LoadAudio("bad.mid"), 0);
  EXPECT_EQ(audio_->LoadAudio("head.mid"), 0);
  EXPECT_TRUE(Logged("CDirectAudio：対応していないファイルを読みこもうとしました[bad.mid]"));
  EXPECT_TRUE(audio_->GetPieces().empty());
  // A refused file is reported in the log only, without a message box.
  EXPECT_TRUE(plat::RecordedDialogs().empty());
}

TEST_F(DirectAudioTest, PlayStopPrimaryAndSecondary) {
  // The first argument is the length of the piece in seconds, long enough here that no piece runs
  // out during the checks.
  folder_.Write("a.mid", smf::OneNote(4.0, 4.0, 60));
  folder_.Write("c.mid", smf::OneNote(4.0, 4.0, 72));
  ASSERT_EQ(audio_->LoadAudio("a.mid"), 1);
  ASSERT_EQ(audio_->LoadAudio("c.mid"), 1);
  // Loading alone makes no sound.
  EXPECT_EQ(Peak(Render(kRate / 4)), 0);

  EXPECT_EQ(audio_->PlayAudio("a", 1, 0, 0, 0), 1);
  EXPECT_GT(Peak(Render(kRate / 4)), 300);
  audio_->StopAudio("a");
  // A stopped note may still fade, so a second is rendered away before silence is demanded.
  Render(kRate);
  EXPECT_EQ(Peak(Render(kRate / 4)), 0);

  audio_->PlayAudio("a", 1, 0, 0, 0);
  audio_->PlayAudio("c", 1, 0, 0, 0);  // a second primary replaces the first
  EXPECT_EQ(Plays("a"), 0u);
  EXPECT_EQ(Plays("c"), 1u);
  audio_->PlayAudio("a", 0, 0, 0, 0);  // a secondary overlays it
  EXPECT_EQ(Plays("a"), 1u);
  EXPECT_EQ(Plays("c"), 1u);
  EXPECT_GT(Peak(Render(kRate / 4)), 300);
  // Stopping goes by piece: the secondary started over this primary plays on.
  audio_->StopAudio("c");
  EXPECT_EQ(Plays("c"), 0u);
  EXPECT_EQ(Plays("a"), 1u);
}

TEST_F(DirectAudioTest, RepeatsGiveTheExpectedLength) {
  folder_.Write("r.mid", smf::OneNote(0.5, 0.1));
  ASSERT_EQ(audio_->LoadAudio("r.mid"), 1);
  audio_->PlayAudio("r", 1, 3, 0, 0);  // four passes: two seconds
  // Four passes of half a second make 2 * kRate frames. One frame short of that the piece still
  // plays; the two frames rendered below carry it past the end.
  auto out = Render(2 * kRate - 1);
  EXPECT_EQ(Plays("r"), 1u);
  for (int pass = 0; pass < 4; ++pass) {
    // Looks at the first twentieth of a second of each pass, where its note begins; pass 3 starts
    // at frame 3 * kRate / 2.
    EXPECT_GT(Peak(out, pass * kRate / 2, pass * kRate / 2 + kRate / 20), 300) << pass;
  }
  Render(2);
  EXPECT_EQ(Plays("r"), 0u);
  // The endless request of the sound layer is passed on as that many repeats.
  audio_->PlayAudio("r", 1, 0x1000000, 0, 0);
  EXPECT_EQ(SegmentOf("r")->GetRepeats(), 0x1000000u);
}

TEST_F(DirectAudioTest, DeferredPlaysWaitForTheFrameAndKeepTheLastRequest) {
  folder_.Write("d.mid", smf::OneNote(2.0, 2.0));
  ASSERT_EQ(audio_->LoadAudio("d.mid"), 1);
  EXPECT_EQ(audio_->PlayAudioDeferred("d", 1, 3, 0, 0), 1);
  // Another spelling of the same piece, so it replaces the waiting request instead of adding a
  // second one.
  EXPECT_EQ(audio_->PlayAudioDeferred("bgm\\d.mid", 0, 5, 0, 0), 1);
  EXPECT_EQ(Plays("d"), 0u);
  audio_->PlayPending();
  EXPECT_EQ(Plays("d"), 1u);
  // Repeats and the primary flag both come from the later request: 5 instead of 3, and secondary
  // instead of primary.
  EXPECT_EQ(SegmentOf("d")->GetRepeats(), 5u);
  EXPECT_FALSE(audio_->FindAudio("d")->IsPrimary());
  audio_->PlayPending();  // nothing pending any more
  EXPECT_EQ(Plays("d"), 1u);
}

TEST_F(DirectAudioTest, DeleteStopsAndLogsThePiece) {
  folder_.Write("bgm/x.mid", smf::OneNote(2.0, 2.0));
  folder_.Write("bgm/y.mid", smf::OneNote(2.0, 2.0));
  ASSERT_EQ(audio_->LoadAudio("bgm\\x.mid"), 1);
  ASSERT_EQ(audio_->LoadAudio("bgm\\y.mid"), 1);
  audio_->PlayAudio("x", 1, 0, 0, 0);
  // Matched by base name as in playing, while the log line names the path that was loaded.
  EXPECT_EQ(audio_->DeleteAudio("x.wav"), 1);
  EXPECT_TRUE(Logged("音声ファイルを削除しました[bgm\\x.mid]"));
  EXPECT_EQ(audio_->FindAudio("x"), nullptr);
  // Lets what is left of the sound fade, as after a stop.
  Render(kRate);
  EXPECT_EQ(Peak(Render(kRate / 4)), 0);
  // Left playing on purpose, so that deleting everything also covers a piece in use.
  audio_->PlayAudio("y", 0, 0, 0, 0);
  audio_->DeleteAllAudio();
  EXPECT_TRUE(Logged("音声ファイルを削除しました[bgm\\y.mid]"));
  EXPECT_TRUE(audio_->GetPieces().empty());
  // A name deleted can be loaded again.
  EXPECT_EQ(audio_->LoadAudio("bgm\\x.mid"), 1);
}

TEST_F(DirectAudioTest, PiecesLoadFromArchivesByFileName) {
  Bytes mid = smf::OneNote(1.0, 1.0);
  folder_.Write("music.dat", [&] {
    // The entry has no folder, yet the request for bgm\boss below finds it: inside an archive the
    // file name alone decides.
    std::string a = packtest::Build({{"boss.mid", std::string(mid.begin(), mid.end())}});
    return Bytes(a.begin(), a.end());
  }());
  GetArchiveList().Clear();
  GetArchiveList().Add("music.dat");
  EXPECT_EQ(audio_->LoadAudio("bgm\\boss"), 1);
  // Cleared before playing: the loaded piece no longer needs the archive list.
  GetArchiveList().Clear();
  ASSERT_EQ(audio_->GetPieces().size(), 1u);
  EXPECT_EQ(audio_->GetPieces().front()->GetPath(), "bgm\\boss.mid");
  // The path keeps the folder of the request, while the archive is remembered separately by its
  // full path.
  EXPECT_EQ(audio_->GetPieces().front()->GetArchivePath(), plat::AppDirectory() + "music.dat");
  audio_->PlayAudio("boss", 1, 0, 0, 0);
  EXPECT_GT(Peak(Render(kRate / 4)), 300);
}

TEST_F(DirectAudioTest, TheSoundLayerHandsMidiFilesOver) {
  folder_.Write("bgm/stage.mid", smf::OneNote(2.0, 2.0));
  // Must be set before Initialize, which creates the music layer from it.
  SetMusicLayerFactory([](snd::Device& d) -> std::unique_ptr<CSoundMusicLayer> {
    return std::make_unique<CDirectAudio>(d, midi::kDefaultSoundFont);
  });
  CDirectSound ds;
  ds.Initialize(nullptr, 1, snd::Device::OpenManual());
  // The layer exists by now, so the global factory can be reset without affecting it.
  SetMusicLayerFactory(nullptr);
  auto* music = dynamic_cast<CDirectAudio*>(ds.GetMusicLayer());
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(ds.LoadSound("bgm\\stage"), 1);
  EXPECT_EQ(ds.GetSounds().size(), 1u);  // only "SilentData": the piece is the music layer's
  ASSERT_EQ(music->GetPieces().size(), 1u);
  // A repeat count of -1 asks for endless play; the music layer receives it as 0x1000000 repeats,
  // and the piece as primary.
  EXPECT_EQ(ds.PlaySound("bgm\\stage", -1, 0, 0), 1);
  auto* m = dynamic_cast<AudioDataMidi*>(music->FindAudio("stage"));
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->IsPrimary());
  EXPECT_EQ(m->GetSegment()->GetRepeats(), 0x1000000u);
  // Samples are interleaved stereo, so kRate / 4 frames need kRate / 2 values.
  std::vector<int16_t> out(kRate / 2);
  ds.GetDevice()->Render(out.data(), kRate / 4);
  EXPECT_GT(Peak(out), 300);
  ds.StopSound("stage");
  EXPECT_FALSE(m->IsPlaying());
  EXPECT_EQ(ds.PlaySoundDeferred("stage", 0, 1, 0, 0), 1);
  // Update is what starts the deferred piece; the request alone leaves it waiting.
  ds.Update();
  EXPECT_TRUE(m->IsPlaying());
  // Deleting through the sound layer also reaches the pieces of the music layer.
  EXPECT_EQ(ds.DeleteSound("stage"), 1);
  EXPECT_TRUE(music->GetPieces().empty());
}

TEST(DirectAudioNoSoundFont, PiecesLoadAndPlayAsNothing) {
  // Created before the audio object, so that the line logged by its constructor is caught.
  CError log;
  soundtest::AppFolder folder;
  folder.Write("a.mid", smf::OneNote(1.0, 1.0));
  auto device = snd::Device::OpenManual();
  CDirectAudio audio(*device, "/nonexistent/none.sf2");
  bool logged = false;
  for (const std::string& l : log.GetLines()) {
    // Any line may match, since other lines may be logged around it.
    logged |= l == cp932::FromUtf8("CDirectAudio：音色ファイルを読みこめません[/nonexistent/none.sf2]");
  }
  EXPECT_TRUE(logged);
  ASSERT_EQ(audio.LoadAudio("a.mid"), 1);
  // Playing still succeeds without a sound font, so callers need no special case; the output is
  // merely silent.
  EXPECT_EQ(audio.PlayAudio("a", 1, 0, 0, 0), 1);
  std::vector<int16_t> out(kRate);
  device->Render(out.data(), kRate / 2);
  EXPECT_EQ(Peak(out), 0);
  EXPECT_TRUE(plat::RecordedDialogs().empty());
}

TEST(DirectAudioRegistration, TheSynthesizerIsTheOneOutputPort) {
  RegisterMusicLayer();
  EXPECT_TRUE(GetMusicLayerFactory());
  std::vector<MidiPortDesc> ports = ListMidiPorts();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_TRUE(ports[0].isOutput);
  EXPECT_FALSE(ports[0].description.empty());
  EXPECT_EQ(ChooseMidiPort(0).ToString(), kDefaultMidiPortGuidText);
  // Only port 0 exists, so an index out of range falls back to the default port.
  EXPECT_EQ(ChooseMidiPort(5).ToString(), kDefaultMidiPortGuidText);
  // Both hooks are global and would otherwise stay in place for later tests.
  SetMusicLayerFactory(nullptr);
  SetMidiPortLister(nullptr);
}

}  // namespace

namespace {

TEST(DirectAudioWave, WaveFilesPlayAsWaveSegmentsWithRepeats) {
  CError log;
  soundtest::AppFolder folder;
  // Half a second of a steady level, mono 16-bit at 22050 Hz.
  folder.Write("w.wav", soundtest::Wave(1, 22050, 16, soundtest::Pcm16(std::vector<int16_t>(11025, 6000))));
  auto device = snd::Device::OpenManual();
  CDirectAudio audio(*device, "");
  ASSERT_EQ(audio.LoadAudio("w"), 1);
  // The request had no extension; the file found decides the class of the piece.
  auto* w = dynamic_cast<AudioDataWave*>(audio.FindAudio("w"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetPath(), "w.wav");
  EXPECT_EQ(audio.PlayAudio("w", 1, 1, 0, 0), 1);  // two passes: one second
  std::vector<int16_t> out(2 * kRate);
  // 11025 samples at 22050 Hz last half a second, so two passes end at frame kRate. Stopping 8
  // frames earlier shows the piece still playing.
  device->Render(out.data(), kRate - 8);
  EXPECT_TRUE(w->IsPlaying());
  // Left sample of the frame 100 frames into the second pass; the tolerance allows for rounding in
  // the conversion to the device's format.
  EXPECT_NEAR(out[2 * (kRate / 2 + 100)], 6000, 2);  // the second pass
  device->Render(out.data(), 16);
  EXPECT_FALSE(w->IsPlaying());
  // The first 8 of these 16 frames finish the piece, so only frames 8 to 15 must be silent.
  EXPECT_EQ(Peak(out, 8, 16), 0);
}

// A WAVE file's header with these fields, and a few bytes of samples.
Bytes WaveHeader(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  Bytes b = {'R', 'I', 'F', 'F'};
  // Size of all that follows this field: "WAVE", the fmt chunk's header and body, the data chunk's
  // header and its samples, 100 bytes in total.
  soundtest::Put32(b, 4 + 8 + 16 + 8 + 64);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  soundtest::Put32(b, 16);
  soundtest::Put16(b, tag);
  soundtest::Put16(b, channels);
  soundtest::Put32(b, rate);
  soundtest::Put32(b, 0);  // bytes a second and block alignment: never read
  soundtest::Put16(b, 0);
  soundtest::Put16(b, bits);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  soundtest::Put32(b, 64);
  // As many bytes as the data chunk announces, so the chunk sizes agree and only the format fields
  // can cause a refusal.
  b.insert(b.end(), 64, 0x40);
  return b;
}

// Each row breaks a rule on tag, channels, rate or bits. For instance, 65533 channels of 58640
// bits multiply to 3842855120, above the int maximum of 2147483647, so the fields must be checked
// before they are multiplied.
TEST(DirectAudioWave, HeadersOfUnsupportedFormatsAreRefusedBeforeAnySizeIsComputed) {
  CError log;
  soundtest::AppFolder folder;
  auto device = snd::Device::OpenManual();
  CDirectAudio audio(*device, "");
  struct Case { const char* file; Bytes bytes; };
  const std::vector<Case> cases = {
      // A fuzz finding: 65533 channels of 58640 bits, whose block size passes the range of int.
      {"finding.wav", soundtest::ReadFile(std::string(QV_TEST_SOURCE_DIR) +
                                          "/fuzz/regressions/music_load/wave_65533_channels_58640_bits.wav")},
      {"pcm_huge.wav", WaveHeader(1, 65533, 22050, 58640)},
      {"channels.wav", WaveHeader(1, 65535, 22050, 16)},
      {"bits.wav", WaveHeader(1, 2, 22050, 65535)},
      {"rate.wav", WaveHeader(1, 2, 0xFFFFFFFFu, 16)},
      {"no_rate.wav", WaveHeader(1, 2, 0, 16)},
      {"adpcm.wav", WaveHeader(2, 2, 22050, 16)},
  };
  for (const Case& c : cases) {
    folder.Write(c.file, c.bytes);
    // Cleared for each file, because the whole log is compared below: exactly one line, the
    // refusal naming this file.
    log.ClearLines();
    EXPECT_EQ(audio.LoadAudio(c.file), 0) << c.file;
    EXPECT_EQ(audio.FindAudio(c.file), nullptr) << c.file;
    EXPECT_EQ(log.GetLines(), std::vector<std::string>{FillText(AudioText::kUnsupported, {c.file})})
        << c.file;
  }
  // The same header with sound fields loads.
  folder.Write("fine.wav", WaveHeader(1, 2, 22050, 16));
  // The counterpart to the refusals: it shows that they come from the field values and not from
  // the way WaveHeader builds a file.
  EXPECT_EQ(audio.LoadAudio("fine.wav"), 1);
}

}  // namespace
