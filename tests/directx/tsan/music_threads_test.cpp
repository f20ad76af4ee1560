// Built with ThreadSanitizer: the music layer's synthesizer and wave performance rendered by a
// mixer thread, as the audio output does, while the main thread loads, plays, replaces, stops
// and deletes MIDI, Ogg and MP3 pieces; nothing races and shutting down never deadlocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "directx/direct_audio.h"
#include "platform/midi_smf_builder.h"
#include "sound_test_support.h"

namespace {

using namespace soundtest;

TEST(MusicThreads, PlayStopAndDeleteWhileTheMixerRuns) {
  CError log;
  AppFolder folder;
  folder.Write("a.mid", smf::OneNote(0.3, 0.2, 60));
  folder.Write("b.mid", smf::OneNote(2.0, 2.0, 67));
  folder.CopyFixture("tone4s.ogg", "o.ogg");
  folder.CopyFixture("tone4s.mp3", "m.mp3");
  auto device = snd::Device::OpenManual();
  auto audio = std::make_unique<CDirectAudio>(*device, midi::kDefaultSoundFont);
  for (const char* n : {"a.mid", "b.mid", "o.ogg", "m.mp3"}) ASSERT_EQ(audio->LoadAudio(n), 1);

  MixerThread mixer(*device);
  for (int round = 0; round < 40; ++round) {
    audio->PlayAudio("a", round % 2, round % 3, 0, 0);
    audio->PlayAudio("b", 1, 0x1000000, 0, 0);
    audio->PlayAudio("o", round % 2, 1, 0.5, 1.5);
    audio->PlayAudio("m", 0, 0x1000000, 0.5, 1.0);
    audio->PlayAudioDeferred("a", 0, 1, 0, 0);
    audio->PlayPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    if (round % 3 == 2) audio->StopAudio("o");
    if (round % 5 == 4) {
      audio->DeleteAudio("b");
      ASSERT_EQ(audio->LoadAudio("b.mid"), 1);
      audio->DeleteAudio("m");
      ASSERT_EQ(audio->LoadAudio("m.mp3"), 1);
    }
    audio->StopAudio("a");
  }
  // Shut down with pieces playing and the mixer still rendering.
  audio->PlayAudio("b", 1, -1, 0, 0);
  audio->PlayAudio("o", 1, -1, 0, 0);
  audio.reset();
  mixer.Stop();
}

}  // namespace
