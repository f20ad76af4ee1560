// The sound layer by name: the extension search and the name rule, the kind probe, the
// static/streamed threshold, the looping-stop rule, deferred plays, fades, deletion and the
// fall-through to the music layer.
#include <gtest/gtest.h>

#include "base/archive_list.h"
#include "base/text_util.h"
#include "directx/sound_mp3_stream.h"
#include "directx/sound_texts.h"
#include "sound_test_support.h"

namespace {

using namespace soundtest;

// These tests drive a CDirectSound by sound name, from loading through playing, fading and
// deleting to shutdown. Sound files are written or copied into a folder, loaded through ds_, and
// then checked by return value, by the sound list, by the log or by the samples Render returns.
// Playback position moves with Render, while fades and deferred plays move with Update, so a test
// picks which of the two advances. The list already holds SilentData when a test starts, which is
// why counts begin at 1. The archive list and the music layer factory are shared beyond one test,
// so tests that change them put them back.
class DirectSoundTest : public SoundTest {
 protected:
  // Three stereo frames with distinct values, so rendered output shows which frame is playing.
  // Rendering n frames returns 2n samples.
  Bytes ShortWave() { return Wave(2, 44100, 16, Pcm16({100, -100, 200, -200, 300, -300})); }
  // A fuzz finding kept among the music layer's regression inputs.
  static Bytes HugeFieldsWave() {
    return ReadFile(std::string(QV_TEST_SOURCE_DIR) +
                    "/fuzz/regressions/music_load/wave_65533_channels_58640_bits.wav");
  }
};

TEST_F(DirectSoundTest, SilentDataLoopsFromTheStart) {
  // This is the baseline for the other size checks: one loaded file makes 2, and a refused file
  // leaves 1.
  ASSERT_EQ(ds_->GetSounds().size(), 1u);
  SoundDataBase* s = ds_->FindSound("SilentData");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->GetBuffer()->IsPlaying());
  EXPECT_TRUE(s->GetBuffer()->IsLooping());
  EXPECT_EQ(s->GetLoopCount(), 1);  // a static play stores no count: it stops nothing
  EXPECT_EQ(s->GetBuffer()->Size(), 256u);
}

TEST_F(DirectSoundTest, ASoundIsNamedByTheFileFoundAndFoundWithoutItsExtension) {
  folder_.CopyFixture("tone4s.ogg", "bgm/a.ogg");
  EXPECT_EQ(ds_->LoadSound("bgm\\a"), 1);
  ASSERT_EQ(ds_->GetSounds().size(), 2u);
  EXPECT_EQ(ds_->GetSounds().back()->GetName(), "bgm\\a.ogg");
  EXPECT_TRUE(Logged(FillText(SoundText::kLoaded, {"bgm\\a.ogg"})));
  // The name held is bgm\a.ogg, yet asking for bgm\a.wav finds it too: the lookup ignores the
  // extension on both sides.
  for (const char* name : {"bgm\\a", "bgm\\a.ogg", "bgm\\a.wav"}) {
    EXPECT_EQ(ds_->FindSound(name), ds_->GetSounds().back().get()) << name;
  }
  // Only the extension is forgiven. Letter case and the kind of slash must match the stored name
  // exactly.
  EXPECT_EQ(ds_->FindSound("BGM\\a"), nullptr);
  EXPECT_EQ(ds_->FindSound("bgm/a"), nullptr);
  // The exact-name test compares the path asked for with the name found: a second copy.
  EXPECT_EQ(ds_->LoadSound("bgm\\a"), 1);
  EXPECT_EQ(ds_->GetSounds().size(), 3u);
  // Now the path asked for equals a stored name, so nothing is added and the result is 0, the same
  // value a failed load gives.
  EXPECT_EQ(ds_->LoadSound("bgm\\a.ogg"), 0);
  EXPECT_EQ(ds_->GetSounds().size(), 3u);
  // With two copies under one name the lookup returns the earlier one. Index 0 is SilentData, so
  // the first copy is the element after begin().
  EXPECT_EQ(ds_->FindSound("bgm\\a"), std::next(ds_->GetSounds().begin())->get());
}

TEST_F(DirectSoundTest, TheExtensionsAreTriedInOrderAndAMissingFileIsLogged) {
  folder_.Write("se/b.mp3", ReadFile(std::string(QV_TEST_SOURCE_DIR) + "/tests/directx/data/short.mp3"));
  folder_.Write("se/b.wav", ShortWave());
  // The .ogg asked for does not exist, but b.wav and b.mp3 both do. Getting the .wav shows that
  // the requested extension is replaced and that .wav is tried before .mp3.
  EXPECT_EQ(ds_->LoadSound("se\\b.ogg"), 1);
  EXPECT_EQ(ds_->GetSounds().back()->GetName(), "se\\b.wav");
  folder_.Write("se/c", ShortWave());
  // A file with no extension at all also satisfies the search, and the sound is then named without
  // one.
  EXPECT_EQ(ds_->LoadSound("se\\c.wav"), 1);
  EXPECT_EQ(ds_->GetSounds().back()->GetName(), "se\\c");
  EXPECT_EQ(ds_->LoadSound("se\\none.wav"), 0);
  // The message carries the path with its extension removed, since the search covered several
  // extensions.
  EXPECT_TRUE(Logged(FillText(SoundText::kNotFound, {"se\\none"})));
}

TEST_F(DirectSoundTest, TheProbeTellsTheKindFromTheFirstBytes) {
  struct Case { const char* file; Bytes bytes; int kind; };
  // Still a RIFF file, but with format tag 0x55, which marks MP3 data inside a WAVE. The probe
  // must look past the first four bytes to tell it from the plain waves.
  Bytes mp3wave = Wave(2, 44100, 16, Bytes(64, 0), 30, 0x55);
  std::vector<Case> cases = {
      {"m.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6}, kSoundKindMidi},
      {"w.wav", ShortWave(), kSoundKindWave},
      {"r.bin", {'R', 'I', 'F', 'F', 1, 2}, kSoundKindWave},
      {"x.mp3", {0xFF, 0xFB, 0x90, 0x00}, kSoundKindMp3},
      {"o.ogg", {'O', 'g', 'g', 'S', 0}, kSoundKindOgg},
      {"p.wav", mp3wave, kSoundKindMp3Wave},
  };
  for (const Case& c : cases) {
    folder_.Write(c.file, c.bytes);
    auto r = CDirectSound::ProbeSoundFile(plat::AppDirectory() + c.file);
    EXPECT_TRUE(r.found) << c.file;
    EXPECT_EQ(r.kind, c.kind) << c.file;
    // The size reported is that of the whole file, header included, not of the sound data.
    EXPECT_EQ(r.size, c.bytes.size()) << c.file;
  }
  EXPECT_FALSE(CDirectSound::ProbeSoundFile(plat::AppDirectory() + "nothing.wav").found);
}

TEST_F(DirectSoundTest, WavesFromTwoMillionBytesOnAreStreamed) {
  for (uint32_t size : {1999999u, 2000000u}) {
    // The header takes 44 bytes, so the file comes out at exactly the size under test. The
    // threshold counts file bytes: 2000000 is streamed although its data is only 1999956 bytes.
    Bytes data(size - 44, 0);
    std::string name = "w" + std::to_string(size) + ".wav";
    folder_.Write(name, Wave(2, 44100, 16, data));
    ASSERT_EQ(ds_->LoadSound(name), 1);
    // Both sizes load with result 1, so only the class of the stored object tells a streamed wave
    // from a static one.
    bool streamed = dynamic_cast<SoundDataWaveStream*>(ds_->GetSounds().back().get()) != nullptr;
    EXPECT_EQ(streamed, size >= 2000000u) << size;
  }
}

// A PACK_FILE archive of plain entries.
Bytes PackFile(const std::vector<std::pair<std::string, Bytes>>& entries) {
  Bytes table;
  // The table starts at byte 14: 10 bytes of signature with its zero, then the 4-byte entry count.
  uint32_t offset = 14;
  // Each table row is a 4-byte name length, the name, its zero, and 8 bytes for offset and size.
  // The whole table must be summed before any row is written, because offsets count from the start
  // of the file. A single entry se.wav gives 14 + 4 + 6 + 1 + 8 = 33, where its data begins.
  for (const auto& [name, data] : entries) offset += 4 + static_cast<uint32_t>(name.size()) + 1 + 8;
  Bytes body;
  for (const auto& [name, data] : entries) {
    // The stored length counts the closing zero, so se.wav is written as 7.
    Put32(table, static_cast<uint32_t>(name.size() + 1));
    table.insert(table.end(), name.begin(), name.end());
    table.push_back(0);
    // Read body.size() before this entry's data is appended below; afterwards it would point at
    // the next entry.
    Put32(table, offset + static_cast<uint32_t>(body.size()));
    Put32(table, static_cast<uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
  }
  Bytes b = {'P', 'A', 'C', 'K', '_', 'F', 'I', 'L', 'E', 0};
  Put32(b, static_cast<uint32_t>(entries.size()));
  b.insert(b.end(), table.begin(), table.end());
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

TEST_F(DirectSoundTest, ArchivedSoundsLoadExceptStreamedWaves) {
  // With its header this is 2000044 bytes, over the streaming threshold. A streamed wave is read
  // from a loose file, so this one must be refused from the archive.
  Bytes big = Wave(2, 44100, 16, Bytes(2000000, 0));
  Bytes tiny = {'R', 'I', 'F', 'F', 0, 0, 0, 0};  // 39 bytes or less: not probed in archives
  folder_.Write("snd.dat", PackFile({{"se.wav", ShortWave()}, {"Big.wav", big},
                                     {"tiny.wav", tiny},
                                     {"o.ogg", ReadFile(std::string(QV_TEST_SOURCE_DIR) +
                                                        "/tests/directx/data/tone4s.ogg")}}));
  GetArchiveList().Clear();
  GetArchiveList().Add("snd.dat");
  // The entry is stored as plain se.wav. The folder in the request plays no part in finding it,
  // but stays in the sound's name, as bgm\o.ogg shows below.
  EXPECT_EQ(ds_->LoadSound("se\\se.wav"), 1);
  EXPECT_EQ(ds_->LoadSound("bgm\\o"), 1);
  EXPECT_EQ(ds_->GetSounds().back()->GetName(), "bgm\\o.ogg");
  EXPECT_EQ(ds_->LoadSound("big.wav"), 0);
  EXPECT_EQ(ds_->LoadSound("tiny.wav"), 0);
  // The probe finds the same big entry despite another folder and letter case, so the refusal
  // above comes from its size and not from a failed lookup.
  auto r = CDirectSound::ProbeSoundFile(plat::AppDirectory() + "x\\BIG.WAV");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.size, big.size());
  ds_->PlaySound("se\\se", 1, 0, 0);
  EXPECT_EQ(Render(*ds_, 1), (std::vector<int16_t>{100, -100}));
  GetArchiveList().Clear();
}

TEST_F(DirectSoundTest, BrokenAndUnsupportedFilesAreRefused) {
  struct Case { const char* file; Bytes bytes; bool logs_unsupported; };
  // The flag separates two ways of failing. Files taken as MP3, by their own data or by the 0x55
  // tag in a WAVE, log the unsupported message; broken plain waves and Ogg files just return 0.
  std::vector<Case> cases = {
      {"short.wav", {'R', 'I', 'F', 'F', 0, 0}, false},
      {"nodata.wav", [] { Bytes w = Wave(2, 44100, 16, {}); w.resize(36); return w; }(), false},
      {"three.wav", Wave(3, 44100, 16, Bytes(60, 0)), false},
      {"adpcm.wav", Wave(2, 44100, 16, Bytes(60, 0), 16, 2), false},
      {"empty.wav", Wave(2, 44100, 16, {}), false},
      {"garbage.mp3", Bytes(500, 0x11), true},
      {"rate3.mp3", [] { Bytes b(500, 0); b[0] = 0xFF; b[1] = 0xFB; b[2] = 0x9C; return b; }(), true},
      {"mp3wave.wav", Wave(2, 0, 16, Bytes(64, 0), 30, 0x55), true},
      {"tiny.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0, 0,
                    0, 0, 0x55, 0}, true},
      // 65533 channels of 58640 bits: the fields are checked before any size is computed.
      {"huge_fields.wav", HugeFieldsWave(), false},
      {"huge_fields_streamed.wav", [] { Bytes b = HugeFieldsWave(); b.resize(2'000'000); return b; }(), false},
      {"bad.ogg", {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5}, false},
      {"cut.ogg", [] {
         Bytes b = ReadFile(std::string(QV_TEST_SOURCE_DIR) + "/tests/directx/data/tone4s.ogg");
         // The OggS signature survives the cut, so the file is still taken for Ogg and fails only
         // when it is opened for decoding.
         b.resize(200);
         return b; }(), false},
  };
  for (const Case& c : cases) {
    folder_.Write(c.file, c.bytes);
    // Without this, a message could linger from an earlier case and be counted for this one.
    log_.ClearLines();
    EXPECT_EQ(ds_->LoadSound(c.file), 0) << c.file;
    EXPECT_EQ(Logged(FillText(SoundText::kUnsupported, {c.file})), c.logs_unsupported)
        << c.file;
  }
  // No refused file may leave an entry behind: only SilentData remains.
  EXPECT_EQ(ds_->GetSounds().size(), 1u);
}

TEST_F(DirectSoundTest, OneBadMp3LeavesTheOtherMp3SoundsLoaded) {
  folder_.CopyFixture("tone4s.mp3", "bgm.mp3");
  folder_.Write("bad.mp3", Bytes(300, 0x42));
  ASSERT_EQ(ds_->LoadSound("bgm.mp3"), 1);
  ds_->PlaySound("bgm", -1, 0, 0);
  // The failed load comes while bgm is playing, so its cleanup must touch only the new sound.
  EXPECT_EQ(ds_->LoadSound("bad.mp3"), 0);
  ASSERT_NE(ds_->FindSound("bgm"), nullptr);
  EXPECT_TRUE(ds_->FindSound("bgm")->IsPlaying());
}

TEST_F(DirectSoundTest, ALoopingPlayStopsTheOtherLoopsButNotSingleSounds) {
  folder_.CopyFixture("tone4s.ogg", "a.ogg");
  folder_.CopyFixture("tone4s.mp3", "b.mp3");
  folder_.Write("se.wav", ShortWave());
  for (const char* n : {"a.ogg", "b.mp3", "se.wav"}) ASSERT_EQ(ds_->LoadSound(n), 1);
  SoundDataBase* a = ds_->FindSound("a");
  SoundDataBase* b = ds_->FindSound("b");
  SoundDataBase* se = ds_->FindSound("se");
  EXPECT_EQ(ds_->PlaySound("a", -1, 0, 0), 1);
  // A repeat count of -1 is not stored as given but turned into the endless count.
  EXPECT_EQ(a->GetLoopCount(), CDirectSound::kEndlessLoop);
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_EQ(ds_->PlaySound("se", 1, 0, 0), 1);
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_TRUE(se->GetBuffer()->IsPlaying());
  // Any count above 1 is a looping play, not just the endless one: 2 is enough to stop a, whereas
  // the single play of se was not.
  EXPECT_EQ(ds_->PlaySound("b", 2, 0, 0), 1);
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_TRUE(b->IsPlaying());
  EXPECT_TRUE(se->GetBuffer()->IsPlaying());
  // SilentData's buffer loops but its stored count is 1, so the stop rule goes by the count and
  // not by the buffer's looping flag.
  EXPECT_TRUE(ds_->FindSound("SilentData")->GetBuffer()->IsPlaying());
  EXPECT_EQ(ds_->PlaySound("nothing", 1, 0, 0), 0);
}

TEST_F(DirectSoundTest, DeferredPlaysStartOnceAtTheNextUpdate) {
  folder_.Write("se.wav", ShortWave());
  ASSERT_EQ(ds_->LoadSound("se.wav"), 1);
  SoundDataBase* se = ds_->FindSound("se");
  EXPECT_EQ(ds_->PlaySoundDeferred("se", 0, 1, 0, 0), 1);
  // The second request names the same sound with its extension. Both are accepted, but they must
  // merge into one pending play.
  EXPECT_EQ(ds_->PlaySoundDeferred("se.wav", 0, 1, 0, 0), 1);
  EXPECT_FALSE(se->GetBuffer()->IsPlaying());
  ds_->Update();
  EXPECT_TRUE(se->GetBuffer()->IsPlaying());
  EXPECT_FALSE(se->IsPending());
  // The sound is three frames long, so the fourth must be silent. A second start would show up as
  // extra or louder samples.
  auto out = Render(*ds_, 4);
  EXPECT_EQ(out, (std::vector<int16_t>{100, -100, 200, -200, 300, -300, 0, 0}));
  EXPECT_EQ(ds_->PlaySoundDeferred("nothing", 0, 1, 0, 0), 0);
}

TEST_F(DirectSoundTest, AStaticSoundPlayedWhilePlayingRestartsFromItsBeginning) {
  folder_.Write("se.wav", ShortWave());
  ASSERT_EQ(ds_->LoadSound("se.wav"), 1);
  ds_->PlaySound("se", 1, 0, 0);
  // Two of the three frames are used up here. Resuming would give 300 next and layering a second
  // copy would give 400; a restart gives 100.
  Render(*ds_, 2);
  ds_->PlaySound("se", 1, 0, 0);
  EXPECT_EQ(Render(*ds_, 2), (std::vector<int16_t>{100, -100, 200, -200}));
}

TEST_F(DirectSoundTest, AFadeStepsEveryUpdateAndStopsAStreamBelowSilence) {
  folder_.CopyFixture("tone4s.ogg", "a.ogg");
  ASSERT_EQ(ds_->LoadSound("a.ogg"), 1);
  SoundDataBase* a = ds_->FindSound("a");
  ds_->PlaySound("a", -1, 0, 0);
  // The first step is applied by this call itself, before any Update, so the volume is already
  // -50.
  ds_->FadeOutSound("a", -50);
  EXPECT_EQ(a->GetBuffer()->Volume(), -50);
  // After 199 updates the volume is -50 - 50 * 199 = -10000, the lowest level, and the stream
  // still plays. Only the next step, which would go below it, stops the stream.
  for (int i = 1; i <= 199; ++i) {
    ds_->Update();
    ASSERT_EQ(a->GetBuffer()->Volume(), -50 - 50 * i) << i;
    ASSERT_TRUE(a->IsPlaying());
  }
  EXPECT_EQ(a->GetBuffer()->Volume(), -10000);
  ds_->Update();
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_EQ(a->GetBuffer()->Volume(), -10000);
  // Kept: a later play starts where the fade left the volume and stops again at once.
  ds_->PlaySound("a", -1, 0, 0);
  EXPECT_TRUE(a->IsPlaying());
  ds_->Update();
  EXPECT_FALSE(a->IsPlaying());
  // A positive step fades in up to 0.
  ds_->PlaySound("a", -1, 0, 0);
  // The first step lands on -5999, so it counts from -9999 and not from -10000. The next gives
  // -1999, and a third would give 2001 but is held at 0.
  ds_->FadeOutSound("a", 4000);
  EXPECT_EQ(a->GetBuffer()->Volume(), -5999);
  ds_->Update();
  EXPECT_EQ(a->GetBuffer()->Volume(), -1999);
  ds_->Update();
  EXPECT_EQ(a->GetBuffer()->Volume(), 0);
}

TEST_F(DirectSoundTest, DeleteSoundDestroysThePlayingStreamAndLogsIt) {
  folder_.CopyFixture("tone4s.ogg", "a.ogg");
  folder_.CopyFixture("tone4s.mp3", "b.mp3");
  ASSERT_EQ(ds_->LoadSound("a.ogg"), 1);
  ASSERT_EQ(ds_->LoadSound("b.mp3"), 1);
  ds_->PlaySound("a", -1, 0, 0);
  // Play well into the stream first, so that the deletion meets one that is running and not one
  // that has just started.
  Render(*ds_, 50000);
  EXPECT_EQ(ds_->DeleteSound("a"), 1);
  EXPECT_TRUE(Logged(FillText(SoundText::kDeleted, {"a.ogg"})));
  EXPECT_EQ(ds_->FindSound("a"), nullptr);
  EXPECT_EQ(ds_->DeleteSound("a"), 0);
  ds_->PlaySound("b", -1, 0, 0);
  // Removes b while it plays but leaves sounds of other kinds, such as SilentData, in the list.
  ds_->DeleteMp3Streams();
  EXPECT_EQ(ds_->FindSound("b"), nullptr);
  EXPECT_NE(ds_->FindSound("SilentData"), nullptr);
  ds_->DeleteAllSounds();
  EXPECT_TRUE(ds_->GetSounds().empty());
  EXPECT_TRUE(Logged(FillText(SoundText::kDeleted, {"SilentData"})));
}

// A music layer that records what reaches it.
class RecordingMusic : public CSoundMusicLayer {
 public:
  // The test owns the vector and it must outlive the layer, because Shutdown still records a call.
  explicit RecordingMusic(std::vector<std::string>* calls) : calls_(calls) {}
  int LoadAudio(const std::string& n) override { return Note("load " + n, 1); }
  int PlayAudio(const std::string& n, int primary, int repeats, double, double) override {
    return Note("play " + n + " " + std::to_string(primary) + " " + std::to_string(repeats), 1);
  }
  int PlayAudioDeferred(const std::string& n, int primary, int repeats, int, int) override {
    return Note("defer " + n + " " + std::to_string(primary) + " " + std::to_string(repeats), 1);
  }
  void StopAudio(const std::string& n) override { Note("stop " + n, 0); }
  int DeleteAudio(const std::string& n) override { return Note("delete " + n, 1); }
  void DeleteAllAudio() override { Note("delete all", 0); }
  void PlayPending() override { Note("pending", 0); }

 private:
  // Records the call and hands back r, so the overrides that return 1 look like successes to
  // CDirectSound.
  int Note(const std::string& s, int r) {
    calls_->push_back(s);
    return r;
  }
  std::vector<std::string>* calls_;
};

TEST_F(DirectSoundTest, NamesTheListDoesNotHoldFallThroughToTheMusicLayer) {
  std::vector<std::string> calls;
  // Must be set before Initialize, which builds the layer. The fixture's own ds_ was initialised
  // earlier and so has none, which the last check relies on.
  SetMusicLayerFactory([&](snd::Device&) { return std::make_unique<RecordingMusic>(&calls); });
  CDirectSound ds;
  ds.Initialize(nullptr, 1, snd::Device::OpenManual());
  ASSERT_NE(ds.GetMusicLayer(), nullptr);
  folder_.Write("bgm/boss.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96});
  EXPECT_EQ(ds.LoadSound("bgm\\boss"), 1);
  EXPECT_EQ(ds.GetSounds().size(), 1u);  // the sound list is not touched
  // The layer receives 1 as primary and the endless count 16777216 in place of -1. The deferred
  // play below passes its 0 and 1 on unchanged.
  EXPECT_EQ(ds.PlaySound("bgm\\boss", -1, 0, 0), 1);
  EXPECT_EQ(ds.PlaySoundDeferred("boss", 0, 1, 0, 0), 1);
  ds.StopSound("boss");
  ds.FadeOutSound("boss", -50);  // no fall-through for fades
  EXPECT_EQ(ds.DeleteSound("boss"), 1);
  ds.Update();
  // Shut down before comparing, since this is what produces the final "delete all"; the Update
  // before it produces "pending".
  ds.Shutdown();
  // The factory captures the local calls vector by reference, so it must not stay installed after
  // this test.
  SetMusicLayerFactory(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"load bgm\\boss.mid", "play bgm\\boss 1 16777216",
                                             "defer boss 0 1", "stop boss", "delete boss",
                                             "pending", "delete all"}));
  // Without a music layer a MIDI file does not load.
  EXPECT_EQ(ds_->LoadSound("bgm\\boss.mid"), 0);
}

TEST_F(DirectSoundTest, ShutdownWithPlayingStreamsEndsEveryThread) {
  folder_.CopyFixture("tone4s.ogg", "a.ogg");
  folder_.CopyFixture("tone4s.mp3", "b.mp3");
  // Large enough to be streamed, so an Ogg, an MP3 and a wave stream are all open at once.
  folder_.Write("w.wav", Wave(2, 44100, 16, Bytes(2000000, 0)));
  for (const char* n : {"a.ogg", "b.mp3", "w.wav"}) ASSERT_EQ(ds_->LoadSound(n), 1);
  // Each is played once. A looping count would make a later play stop the earlier ones, and
  // Shutdown would not meet three running streams.
  ds_->PlaySound("a", 1, 0, 0);
  ds_->PlaySound("b", 1, 0, 0);
  ds_->PlaySound("w", 1, 0, 0);
  Render(*ds_, 30000);
  EXPECT_EQ(g_pDirectSound, ds_.get());
  ds_->Shutdown();
  EXPECT_EQ(g_pDirectSound, nullptr);
  EXPECT_EQ(ds_->GetDevice(), nullptr);
  EXPECT_TRUE(Logged(cp932::Lit(SoundText::kShutdown)));
}

}  // namespace
