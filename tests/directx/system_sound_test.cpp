// The system sound effects: the table by id, loading the bundled files, and plays by id on the
// next drawn frame.
#include <gtest/gtest.h>

#include "directx/system_sound.h"
#include "sound_test_support.h"

namespace {

using namespace soundtest;

// Drives the effect service on a manually opened sound device, which gives out samples when a test
// asks for them through Render, so the output can be compared value by value. Each test builds its
// own CSystemSound. The order that counts is load, request by id, Update, Render, because a
// request alone starts no sound.
class SystemSoundTest : public ::testing::Test {
 protected:
  CError log_;
  AppFolder folder_;
};

TEST_F(SystemSoundTest, TheTableHoldsTheSeventeenEffectsInIdOrder) {
  CSystemSound ss(nullptr, 1, snd::Device::OpenManual());
  const auto& t = ss.GetSystemSEs();
  ASSERT_EQ(t.size(), 17u);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(t[i].id, i);
  EXPECT_EQ(t[0].file, "sePlayerShot01.wav");
  EXPECT_EQ(t[6].file, "seBomb_TelviaA_Star.wav");
  EXPECT_EQ(t[10].file, "seGraze.wav");
  EXPECT_EQ(t[16].file, "seSuperNaturalBorder2.wav");
  EXPECT_EQ(ss.PlaySystemSE(17), 0);
  EXPECT_EQ(ss.PlaySystemSE(-1), 0);
  ss.AddSystemSE("other.wav", 10);  // not checked for duplicates; the first entry wins
  EXPECT_EQ(ss.GetSystemSEs().size(), 18u);
}

TEST_F(SystemSoundTest, TheBundledEffectsAllLoad) {
  plat::SetAppDirectory(std::string(QV_TEST_SOURCE_DIR) + "/assets/game");
  CSystemSound ss(nullptr, 1, snd::Device::OpenManual());
  EXPECT_EQ(ss.LoadSystemSEs(), 1);
  // Seventeen effects and one sound the service holds besides them: the last test still counts one
  // with no effect file there.
  ASSERT_EQ(ss.GetSounds().size(), 18u);
  for (const SystemSEEntry& e : ss.GetSystemSEs()) {
    SoundDataBase* s = ss.FindSound("se\\" + e.file);
    ASSERT_NE(s, nullptr) << e.file;
    EXPECT_EQ(s->GetName(), "se\\" + e.file);
    EXPECT_NE(dynamic_cast<SoundDataWave*>(s), nullptr) << e.file;
  }
}

TEST_F(SystemSoundTest, AnEffectAskedForTwiceInAFrameStartsOnceAtTheNextUpdate) {
  folder_.Write("se/seGraze.wav", Wave(1, 44100, 16, Pcm16({1000, 2000, 3000})));
  CSystemSound ss(nullptr, 1, snd::Device::OpenManual());
  ss.LoadSystemSEs();
  ASSERT_EQ(ss.GetSounds().size(), 2u);
  EXPECT_EQ(ss.PlaySystemSE(10), 1);
  // Rendering does not carry out the waiting request, so the second request joins it and one start
  // follows at Update.
  Render(ss, 1);
  EXPECT_EQ(ss.PlaySystemSE(10), 1);
  SoundDataBase* graze = ss.FindSound("se\\seGraze");
  EXPECT_FALSE(graze->GetBuffer()->IsPlaying());
  ss.Update();
  EXPECT_TRUE(graze->GetBuffer()->IsPlaying());
  // Three mono samples come out as three equal pairs, then silence; a second start would show up
  // as further sound.
  EXPECT_EQ(Render(ss, 4), (std::vector<int16_t>{1000, 1000, 2000, 2000, 3000, 3000, 0, 0}));
  ss.Update();
  EXPECT_EQ(Render(ss, 1), (std::vector<int16_t>{0, 0}));
}

TEST_F(SystemSoundTest, AMissingEffectStillAnswersOneAndPlaysNothing) {
  CSystemSound ss(nullptr, 1, snd::Device::OpenManual());
  EXPECT_EQ(ss.LoadSystemSEs(), 1);
  EXPECT_EQ(ss.GetSounds().size(), 1u);
  // The 1 tells that the id is in the table, not that a sound was loaded for it.
  EXPECT_EQ(ss.PlaySystemSE(11), 1);
  ss.Update();
  EXPECT_EQ(Render(ss, 2), (std::vector<int16_t>{0, 0, 0, 0}));
}

}  // namespace
