// The device on a real audio output: SDL's disk driver writes the mixed samples to a file, where
// the sound played is found sample for sample; without any usable output the device is silent
// and still works.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/snd_device.h"

namespace {

TEST(SndOutput, APlayedSoundIsFoundInTheSamplesTheDiskDriverWrote) {
  std::string file = (std::filesystem::temp_directory_path() /
                      ("qv_lar_disk_audio_" + std::to_string(::getpid()) + ".raw")).string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  const int frames = 22050;
  std::vector<int16_t> tone(frames * 2);
  for (int i = 0; i < frames; ++i) {
    double v = 10000 * std::sin(2 * M_PI * 441.0 * i / 44100 + 0.3);
    tone[i * 2] = static_cast<int16_t>(std::lround(v));
    tone[i * 2 + 1] = static_cast<int16_t>(-std::lround(v));
  }
  {
    auto dev = snd::Device::Open();
    ASSERT_TRUE(dev->HasOutput());
    auto b = dev->CreateBuffer(snd::PcmFormat::Pcm(2, 44100, 16), frames * 4);
    std::memcpy(b->Lock(0, frames * 4), tone.data(), frames * 4);
    b->Unlock();
    b->Play(false);
    // The disk driver plays in real time; a busy machine may take far longer than half a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (b->IsPlaying() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(b->IsPlaying());
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(file);
  std::vector<int16_t> out(raw.size() / 2);
  std::memcpy(out.data(), raw.data(), out.size() * 2);
  ASSERT_GE(out.size(), tone.size());
  size_t at = 0;
  while (at + 1 < out.size() && out[at] == 0 && out[at + 1] == 0) at += 2;
  ASSERT_LE(at + tone.size(), out.size());
  EXPECT_TRUE(std::equal(tone.begin(), tone.end(), out.begin() + static_cast<long>(at)));
}

TEST(SndOutput, WithoutAnAudioOutputTheDeviceIsSilentAndWorks) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  auto dev = snd::Device::Open();
  EXPECT_FALSE(dev->HasOutput());
  auto b = dev->CreateBuffer(snd::PcmFormat::Pcm(1, 22050, 8), 100);
  ASSERT_NE(b, nullptr);
  b->Play(true);
  EXPECT_TRUE(b->IsPlaying());
  b->Stop();
  EXPECT_FALSE(b->IsPlaying());
}

}  // namespace
