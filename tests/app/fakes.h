// Recording stand-ins for the services one frame calls; every call lands in one shared log so
// that tests compare the order of the whole frame.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/keyboard_state.h"
#include "app/system.h"
#include "base/task.h"
#include "directx/direct_graphics.h"
#include "platform/clock.h"
#include "stg/player/stg_task_shot.h"
#include "stg/world/stg_task_effect.h"
#include "stg/world/stg_task_enemy.h"

namespace fakes {

// An inline function's static is one object for the whole program, so notes made from any source
// file land in the same vector. It outlives a single test, so a test clears it before the part it
// compares.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
inline void Note(const std::string& s) { Log().push_back(s); }

class Graphics : public CDirectGraphics {
 public:
  void SetViewport(int x, int y, int w, int h) override {
    Note("viewport " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) +
         "," + std::to_string(h));
    // The call is passed on as well as logged, whereas BeginScene and EndScene below are logged
    // and go no further.
    CDirectGraphics::SetViewport(x, y, w, h);
  }
  // The wording follows the flag SetDrawless last set, so a scene with drawing off does not match
  // a search for entries starting with "begin".
  void BeginScene() override { Note(drawless ? "drawless begin" : "begin"); }
  void EndScene() override { Note(drawless ? "drawless end" : "end"); }
  void SetDrawless(bool on) override { drawless = on; }
  bool drawless = false;
};

// Sleeps advance the time and are logged.
class Clock : public plat::FakeClock {
 public:
  void SleepMs(uint32_t ms) override {
    Note("sleep " + std::to_string(ms));
    plat::FakeClock::SleepMs(ms);
    // Runs after the base class has had the wait, so the hook finds the time already advanced.
    if (on_sleep) on_sleep();
  }
  std::function<void()> on_sleep;
};

class Keyboard : public IFrameKeyboard {
 public:
  void Update() override {
    Note("input");
    states.clear();
    // Each update uses up one map. With the script empty the states stay empty, so keys set by
    // hand last until the next update and then read as kFree.
    if (!script.empty()) {
      states = script.front();
      script.erase(script.begin());
    }
  }
  int32_t GetKeyboardKeyState(int code) const override {
    auto it = states.find(code);
    return it == states.end() ? kFree : it->second;
  }
  std::map<int, int32_t> states;
  // The states of the coming updates, one map per update.
  std::vector<std::map<int, int32_t>> script;
};

class Task : public CTaskWorkSpace {
 public:
  explicit Task(std::string name) : name(std::move(name)) {}
  ~Task() override {
    Note(name + ".dtor");
    if (on_dtor) on_dtor();
  }
  void Work() override {
    Note(name + ".work");
    if (on_work) on_work();
  }
  void Render() override {
    Note(name + ".render");
    if (on_render) on_render();
  }
  void AfterFrame() override {
    if (log_after) Note(name + ".after");
  }
  std::string name;
  bool log_after = true;
  std::function<void()> on_work, on_render, on_dtor;
};

class System : public CSystem {
 public:
  ~System() override { Note("system.dtor"); }
  // The frame-rate line and its viewport stay out of the frame's order log.
  void Render() override {}
  bool IsSlowSkipFrame() override { return slow; }
  void QueueKeySnapShots() override {
    Note("queue-snapshots");
    // An empty entry is enough to make the queue non-empty. Saving below only logs and leaves it
    // there; the base ClearSnapShots drops it.
    m_snapShots.push_back({});
  }
  void SaveQueuedSnapShots() override { Note("save-snapshots"); }
  void ClearSnapShots() override {
    Note("clear-snapshots");
    CSystem::ClearSnapShots();
  }
  bool slow = false;
};

class Effects : public CSTGTaskEffect {
 public:
  ~Effects() override { Note("effects.dtor"); }
  void WorkLayer(int p) override { Note("WL" + std::to_string(p)); }
  void RenderLayer(int p) override { Note("RL" + std::to_string(p)); }
  int DeleteAllEffects() override {
    Note("delete-effects");
    return 1;
  }
  // These two names appear in none of the expected frames, so a manager that ran the effects as an
  // ordinary task, besides their layers, would fail the comparison.
  void Work() override { Note("effects.work-as-task"); }
  void Render() override { Note("effects.render-as-task"); }
};

class Shots : public CSTGTaskShot {
 public:
  ~Shots() override { Note("shots.dtor"); }
  int DeleteAllShots() override {
    Note("delete-shots");
    return 1;
  }
};

class Enemies : public CSTGTaskEnemy {
 public:
  ~Enemies() override { Note("enemies.dtor"); }
  int DeleteAllEnemies() override {
    Note("delete-enemies");
    return 1;
  }
};

// The entries of the log that match a prefix, in order.
inline std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& s : log) {
    // Searching backwards from position 0 can match at the start alone; an empty prefix keeps
    // every entry.
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  }
  return out;
}

}  // namespace fakes
