// A sound layer on a device nobody renders but the fuzz target, in its own application folder:
// a file of the input's bytes is loaded as a sound effect, played with loop settings from the
// input for a few seconds of rendering (every streaming refill waited for), stopped and
// deleted. The stream's thread and this one take turns: this one acts only while the thread
// waits for a notification (or has ended), and waits, touching nothing of the stream, while the
// thread runs. Code run by both side by side would take paths that follow the threads' timing in
// the instrumented build (a check that hits or misses a sanitizer cache that all threads share),
// and an input would cover other code from run to run.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "directx/direct_sound.h"
#include "directx/sound_stream.h"
#include "fuzz/fuzz_folder.h"
#include "platform/snd_device.h"
#include "platform/sync.h"

class FuzzSoundLayer {
 public:
  explicit FuzzSoundLayer(const char* tag) : folder_(FuzzAppFolder(tag)) {
    sound_.Initialize(nullptr, 0, snd::Device::OpenManual());
  }

  // Loads `file` as the sound "f" of this extension and plays it; `knobs` picks the loop.
  void Run(const std::vector<uint8_t>& file, const char* extension, const uint8_t* knobs,
           size_t knob_bytes) {
    const std::string name = std::string("f") + extension;
    std::ofstream(folder_ + "/" + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (sound_.LoadSound(name) != 1) return;
    plat::EventGroup* events = StreamEvents();
    uint8_t k[4] = {};
    if (knob_bytes > 0) std::memcpy(k, knobs, std::min(knob_bytes, sizeof k));
    // Once, twice, or endless; loop points anywhere in the first seconds, also reversed.
    const int loops = k[0] % 3 == 2 ? -1 : k[0] % 3 + 1;
    sound_.PlaySound("f", loops, k[1] / 64.0, k[2] / 64.0);
    // Half a second a block: the three seconds pass the two-second buffer's notifications (one at
    // each half) three times, so refills, loops and the end of a single play all come.
    std::vector<int16_t> out(kBlockFrames * 2);
    for (int i = 0; i < kBlocks; ++i) {
      sound_.GetDevice()->Render(out.data(), kBlockFrames);
      // The notifications of the block woke the thread: from here until it is quiet again,
      // nothing but its events is touched. A refill that has not ended in a minute, on the
      // busiest machine, is a hang.
      if (events != nullptr && !events->WaitQuiet(std::chrono::seconds(60))) std::abort();
      if (i == 2 && (k[3] & 1) != 0) sound_.StopSound("f");
      if (i == 3 && (k[3] & 2) != 0) sound_.PlaySound("f", loops, k[2] / 64.0, k[1] / 64.0);
    }
    sound_.StopSound("f");
    sound_.DeleteSound("f");
  }

 private:
  static constexpr int kBlockFrames = 22050;
  static constexpr int kBlocks = 6;

  // The events of the sound loaded when it is a stream (taken before it plays, while no thread
  // runs), else null.
  plat::EventGroup* StreamEvents() {
    for (const auto& s : sound_.GetSounds()) {
      if (auto* stream = dynamic_cast<SoundDataStreamBase*>(s.get())) return &stream->Events();
    }
    return nullptr;
  }

  std::string folder_;
  CDirectSound sound_;
};
