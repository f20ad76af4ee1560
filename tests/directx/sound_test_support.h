// Helpers of the sound tests: a private application folder, WAVE files built in code, a sound
// layer on a device the test renders itself, and rendering that lets every stream finish its
// refills between blocks (so the output is the same on any machine).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/error_log.h"
#include "directx/direct_sound.h"
#include "directx/sound_stream.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"

namespace soundtest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A RIFF WAVE: "fmt " of fmt_size bytes (16 or 18), then `data`.
inline Bytes Wave(int channels, int rate, int bits, const Bytes& data, uint32_t fmt_size = 16,
                  uint16_t tag = 1) {
  Bytes b = {'R', 'I', 'F', 'F'};
  Put32(b, static_cast<uint32_t>(4 + 8 + fmt_size + 8 + data.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, fmt_size);
  Put16(b, tag);
  Put16(b, static_cast<uint16_t>(channels));
  Put32(b, static_cast<uint32_t>(rate));
  Put32(b, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(b, static_cast<uint16_t>(channels * bits / 8));
  Put16(b, static_cast<uint16_t>(bits));
  for (uint32_t i = 16; i < fmt_size; ++i) b.push_back(0);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

inline Bytes Pcm16(const std::vector<int16_t>& s) {
  Bytes b(s.size() * 2);
  std::memcpy(b.data(), s.data(), b.size());
  return b;
}

// Stereo 16-bit frames whose samples name their frame: left the low 16 bits of the index,
// right the high bits.
inline int16_t CounterLeft(uint32_t frame) { return static_cast<int16_t>(frame & 0xFFFF); }
inline int16_t CounterRight(uint32_t frame) { return static_cast<int16_t>(frame >> 16); }
inline Bytes CounterPcm(uint32_t frames) {
  Bytes b;
  b.reserve(frames * 4);
  for (uint32_t f = 0; f < frames; ++f) {
    Put16(b, static_cast<uint16_t>(CounterLeft(f)));
    Put16(b, static_cast<uint16_t>(CounterRight(f)));
  }
  return b;
}
inline uint32_t FrameOf(const std::vector<int16_t>& out, size_t frame) {
  return static_cast<uint16_t>(out[frame * 2]) | static_cast<uint32_t>(out[frame * 2 + 1]) << 16;
}

inline Bytes ReadFile(const std::string& os_path) {
  std::ifstream in(os_path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A private application folder for one test, removed afterwards.
class AppFolder {
 public:
  AppFolder() {
    std::string templ = (std::filesystem::temp_directory_path() / "qv_lar_snd_XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    os_ = templ;
    plat::SetAppDirectory(os_);
  }
  ~AppFolder() {
    std::error_code ec;
    std::filesystem::remove_all(os_, ec);
  }
  // Writes a file below the folder (relative path with '/').
  void Write(const std::string& rel, const Bytes& bytes) const {
    std::filesystem::path p = std::filesystem::path(os_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  }
  // Copies a committed fixture of tests/directx/data into the folder.
  void CopyFixture(const std::string& fixture, const std::string& rel) const {
    Write(rel, ReadFile(std::string(QV_TEST_SOURCE_DIR) + "/tests/directx/data/" + fixture));
  }
  const std::string& Os() const { return os_; }

 private:
  std::string os_;
};

// Fails the test and ends its program when the scope it guards has not been left within the
// deadline: for a test whose fault is a hang, whose threads can then be neither joined nor left
// running under objects the test destroys.
class HangWatch {
 public:
  HangWatch(std::string what, std::chrono::seconds deadline)
      : thread_([this, what = std::move(what), deadline] {
          std::unique_lock lock(mutex_);
          if (done_changed_.wait_for(lock, deadline, [&] { return done_; })) return;
          ADD_FAILURE() << what << " has not returned within " << deadline.count() << " s";
          std::fflush(stdout);
          std::_Exit(1);
        }) {}
  ~HangWatch() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread thread_;  // last: started once the rest exists
};

// A thread that renders the device as the audio output does, in blocks of the size it asks
// for, but faster than real time; between blocks it leaves the device alone for `pause`. It
// renders until Stop or its destruction.
class MixerThread {
 public:
  explicit MixerThread(snd::Device& device,
                       std::chrono::microseconds pause = std::chrono::microseconds(200))
      : thread_([this, &device, pause] {
          std::vector<int16_t> out(1024 * 2);
          while (run_.load()) {
            device.Render(out.data(), 1024);
            std::this_thread::sleep_for(pause);
          }
        }) {}
  ~MixerThread() { Stop(); }
  void Stop() {
    run_.store(false);
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> run_{true};
  std::thread thread_;  // last: started once the rest exists
};

// Waits until the stream has finished the refills its notifications asked for. One that has
// not finished in a minute, on the busiest machine, is stuck: its thread can be neither joined
// nor left running under objects that the test destroys, so the test fails and its program
// ends here.
inline void WaitForRefills(SoundDataStreamBase* stream) {
  if (stream->WaitForRefills(std::chrono::seconds(60))) return;
  ADD_FAILURE() << "a refill of " << stream->GetName() << " has not ended";
  std::fflush(stdout);
  std::_Exit(1);
}

// Renders `frames` frames in blocks; after each block every stream of the layer finishes the
// refills its notifications asked for.
inline std::vector<int16_t> Render(CDirectSound& ds, size_t frames, size_t block = 2048,
                                   std::vector<SoundDataStreamBase*> more = {}) {
  std::vector<int16_t> out(frames * 2);
  for (size_t done = 0; done < frames;) {
    size_t n = std::min(block, frames - done);
    ds.GetDevice()->Render(out.data() + done * 2, static_cast<int>(n));
    done += n;
    for (const auto& s : ds.GetSounds()) {
      if (auto* st = dynamic_cast<SoundDataStreamBase*>(s.get())) WaitForRefills(st);
    }
    for (SoundDataStreamBase* st : more) WaitForRefills(st);
  }
  return out;
}

// Every test gets a log object, a private folder and a sound layer on a manual device.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds_ = std::make_unique<CDirectSound>();
    ds_->Initialize(nullptr, 0, snd::Device::OpenManual());
    log_.ClearLines();
  }
  void TearDown() override { ds_.reset(); }

  bool Logged(const std::string& line) const {
    for (const std::string& l : log_.GetLines()) {
      if (l == line) return true;
    }
    return false;
  }

  CError log_;
  AppFolder folder_;
  std::unique_ptr<CDirectSound> ds_;
};

}  // namespace soundtest
