// Helpers of the music layer tests: a music layer on a device the test renders itself, in a
// private application folder, and measures of the rendered output.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/error_log.h"
#include "directx/direct_audio.h"
#include "directx/sound_test_support.h"
#include "platform/cp932.h"
#include "platform/midi_smf_builder.h"

namespace musictest {

constexpr int kRate = 44100;

// Peak of the rendered output between two frames, 0 .. 32767.
inline int Peak(const std::vector<int16_t>& out, size_t fromFrame = 0, size_t toFrame = SIZE_MAX) {
  int peak = 0;
  toFrame = std::min(toFrame, out.size() / 2);
  for (size_t i = fromFrame * 2; i < toFrame * 2; ++i) peak = std::max(peak, std::abs(int{out[i]}));
  return peak;
}

// The left channel's frequency between two frames, from its sign changes.
inline double Frequency(const std::vector<int16_t>& out, size_t fromFrame, size_t toFrame) {
  int changes = 0;
  for (size_t f = fromFrame + 1; f < toFrame; ++f) {
    if ((out[2 * f] >= 0) != (out[2 * (f - 1)] >= 0)) ++changes;
  }
  return changes / 2.0 / (static_cast<double>(toFrame - fromFrame) / kRate);
}

inline bool HaveSoundFont() { return std::filesystem::exists(midi::kDefaultSoundFont); }

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = snd::Device::OpenManual();
    audio_ = std::make_unique<CDirectAudio>(*device_, midi::kDefaultSoundFont);
  }
  void TearDown() override { audio_.reset(); }

  std::vector<int16_t> Render(size_t frames, size_t block = 1024) {
    std::vector<int16_t> out(frames * 2);
    for (size_t done = 0; done < frames;) {
      size_t n = std::min(block, frames - done);
      device_->Render(out.data() + done * 2, static_cast<int>(n));
      done += n;
    }
    return out;
  }
  bool Logged(const std::string& utf8_line) const {
    const std::string line = cp932::FromUtf8(utf8_line);
    for (const std::string& l : log_.GetLines()) {
      if (l == line) return true;
    }
    return false;
  }

  CError log_;
  soundtest::AppFolder folder_;
  std::unique_ptr<snd::Device> device_;
  std::unique_ptr<CDirectAudio> audio_;
};

}  // namespace musictest
