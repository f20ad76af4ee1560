// Built with ThreadSanitizer: streams refilled by their threads while another thread renders
// the mixer, as the audio output does, and the main thread plays, re-plays, fades, stops and
// deletes them; stopping and shutting down never deadlock and nothing races.
#include <gtest/gtest.h>

#include <thread>

#include "directx/system_sound.h"
#include "sound_test_support.h"

namespace {

using namespace soundtest;

// `late`: the mixer holds up the hand-over of its notifications after each mix, as a busy
// machine may hold up the audio thread there.
void PlayStopDeleteAndShutDownWhileTheMixerRuns(bool late) {
  CError log;
  AppFolder folder;
  folder.CopyFixture("tone4s.ogg", "a.ogg");
  folder.CopyFixture("tone4s.mp3", "b.mp3");
  folder.CopyFixture("short.mp3", "s.mp3");
  folder.Write("w.wav", Wave(2, 44100, 16, CounterPcm(520000)));
  folder.Write("se/seGraze.wav", Wave(1, 22050, 8, Bytes(3000, 0x90)));

  auto ss = std::make_unique<CSystemSound>(nullptr, 1, snd::Device::OpenManual());
  ss->LoadSystemSEs();
  for (const char* n : {"a.ogg", "b.mp3", "s.mp3", "w.wav"}) ASSERT_EQ(ss->LoadSound(n), 1);
  snd::Device* dev = ss->GetDevice();
  if (late) {
    dev->SetHandOverHookForTest([] { std::this_thread::sleep_for(std::chrono::milliseconds(3)); });
  }

  MixerThread mixer(*dev);

  for (int round = 0; round < 30; ++round) {
    ss->PlaySound("a", round % 2 ? 1 : -1, 0, 0);
    ss->PlaySound("b", round % 3 ? 1 : -1, 0, 0);
    ss->PlaySound("w", -1, 0.5, round % 4 + 1.0);
    ss->PlaySound("s", 1, 0, 0);
    ss->PlaySystemSE(10);
    ss->PlaySoundDeferred("a", 0, -1, 0, 0);
    ss->FadeOutSound("b", -400);
    for (int f = 0; f < 5; ++f) {
      ss->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (round % 5 == 4) ss->StopSound("w");
    if (round % 7 == 6) {
      ss->DeleteSound("a");
      ASSERT_EQ(ss->LoadSound("a.ogg"), 1);
    }
    ss->StopSound("a");
  }
  // Shut down with streams playing and the mixer still rendering.
  ss->PlaySound("a", -1, 0, 0);
  ss->PlaySound("w", 1, 0, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ss->DeleteAllSounds();
  mixer.Stop();
  ss.reset();
}

TEST(StreamThreads, PlayStopDeleteAndShutdownWhileTheMixerRuns) {
  PlayStopDeleteAndShutDownWhileTheMixerRuns(false);
}

TEST(StreamThreads, PlayStopDeleteAndShutdownWhileTheMixerHandsOverLate) {
  PlayStopDeleteAndShutDownWhileTheMixerRuns(true);
}

}  // namespace
