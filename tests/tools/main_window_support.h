// What the window tests share: a logger that keeps its lines, pumping until a condition holds,
// and a writer whose reading waits until the test lets it go on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui.h"
#include "tools/nexo/archive.h"
#include "tools/nexo/logger.h"

class CaptureLogger : public nexo::Logger {
 public:
  CaptureLogger() { SetTop(this); }
  ~CaptureLogger() override { SetTop(nullptr); }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool Has(const std::string& line) {
    for (const std::string& l : Lines()) {
      if (l == line) return true;
    }
    return false;
  }

 protected:
  void _Write(const nexo::LocalTime&, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(text);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Runs the loop's pump until cond holds; false after a generous deadline.
inline bool PumpUntil(const std::function<bool()>& cond,
                      std::chrono::seconds deadline = std::chrono::seconds(60)) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (ui::DispatchOne() == ui::Pumped::kNothing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs the pump until it hands out the quit request; false after the deadline.
inline bool PumpUntilQuit(std::chrono::seconds deadline = std::chrono::seconds(60)) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    ui::Pumped p = ui::DispatchOne();
    if (p == ui::Pumped::kQuit) return true;
    if (p == ui::Pumped::kNothing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

inline void DrainPump() {
  while (ui::DispatchOne() == ui::Pumped::kDispatched) {
  }
}

// A gate the writer waits at before reading its first source.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  bool reached = false;
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
  void WaitOpen() {
    std::unique_lock<std::mutex> lock(mutex);
    reached = true;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
  }
  bool WaitReached(std::chrono::seconds deadline = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, deadline, [this] { return reached; });
  }
};

class GatedStowbox : public nexo::Stowbox {
 public:
  explicit GatedStowbox(Gate* gate) : gate_(gate) {}

 protected:
  int32_t _ReadSource(nexo::File& source, void* data, int32_t length) override {
    if (!waited_) {
      waited_ = true;
      gate_->WaitOpen();
    }
    return nexo::Stowbox::_ReadSource(source, data, length);
  }

 private:
  Gate* gate_;
  bool waited_ = false;
};
