// The real engine binary under a window manager, switched between the framed window and full
// screen with Alt+Enter as a player does: a pause taken in full screen and one taken in the
// window each show the play as it stood when the pause began, in the snapshots (HOME) taken
// while paused after every switch.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "process_support.h"

namespace {

using namespace process_test;

constexpr char kToFullScreen[] = "FullScreenModeに変更します。";
constexpr char kToWindow[] = "WindowModeに変更します。";
// The display's size (the private X server's screen), which full screen takes.
constexpr char kFullScreenGeometry[] = "Geometry: 1024x768";
constexpr char kWindowGeometry[] = "Geometry: 640x480";

constexpr int kFieldW = 384, kFieldH = 448;
// Left out of every comparison: the menu's cursor item, which pulses (in field coordinates:
// "再開" at 8, 8), and the frame-rate figures in the screen's bottom right corner.
constexpr int kCursorRight = 80, kCursorBottom = 36;
constexpr int kRateLeft = 540, kRateTop = 455;

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds timeout = 120s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A window manager (openbox) on the display, running until the object goes; its settings and
// cache in a folder of the test's own.
class WindowManager {
 public:
  WindowManager(const std::string& display, const std::string& home) : display_(display) {
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
      setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("openbox", "openbox", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~WindowManager() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Waits until the manager has announced itself on the root window; false at once when it
  // ended (it is not installed).
  bool WaitManaging() {
    return WaitUntil([this] {
      if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      std::string out;
      const std::string command =
          "DISPLAY=" + display_ + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
      FILE* p = popen(command.c_str(), "r");
      if (p == nullptr) return false;
      char buf[256];
      while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
      pclose(p);
      return out.find("window id #") != std::string::npos;
    }) && pid_ > 0;
  }

 private:
  std::string display_;
  pid_t pid_ = -1;
};

// One HOME set: the whole screen and the play field.
struct Shot {
  Picture screen, field;
};

class ModeSwitchProcessTest : public EngineFolderTest {
 protected:
  void SetUp() override { MakeFolder("qv_mode_switch_process"); }

  bool HasSet(int n) const {
    char name[40];
    std::snprintf(name, sizeof name, "/snapshot/snapshot%03dc.bmp", n);
    return std::filesystem::exists(app_dir + name);
  }
  // The number of the last HOME set written so far (its last file, 'c', is written last), or -1.
  int LastSet() const {
    int n = -1;
    while (HasSet(n + 1)) ++n;
    return n;
  }
  // The HOME set of that number, waited for (a failure says how the engine stands).
  Shot WaitShot(EngineRun& run, int n) const {
    EXPECT_TRUE(run.WaitUntil([&] { return HasSet(n); }, "HOME set " + std::to_string(n)));
    return {Snapshot(n, 'a'), Snapshot(n, 'b')};
  }
};

double MeanBrightness(const Picture& p) {
  double sum = 0.0;
  for (uint32_t c : p.pixels) sum += Picture::Brightest(c);
  return p.pixels.empty() ? 0.0 : sum / static_cast<double>(p.pixels.size());
}

// The box of the boss's life bar (its red part) in the top rows of the field; empty when none.
struct Box {
  int left = 0, top = 0, right = -1, bottom = -1, pixels = 0;
};
Box LifeBar(const Picture& field) {
  Box box{field.width, field.height, -1, -1, 0};
  for (int y = 0; y < 40 && y < field.height; ++y) {
    for (int x = 0; x < field.width; ++x) {
      const uint32_t p = field.At(x, y);
      const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      if (r < 30 || r <= 2 * g || r <= 2 * b) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
             std::max(box.bottom, y), box.pixels + 1};
    }
  }
  return box;
}

// The paused shot shows the live one's play dimmed (not black, not moved or scaled: the boss's
// life bar where it was) with the frame image and the panel around it as they were.
void ExpectFrozenOver(const Shot& paused, const Shot& live) {
  ASSERT_EQ(paused.screen.width, 640);
  ASSERT_EQ(live.screen.width, 640);
  ASSERT_EQ(paused.field.width, kFieldW);
  ASSERT_EQ(live.field.width, kFieldW);
  const int field = kFieldW * kFieldH;
  EXPECT_GT(live.field.Bright(0, 0, kFieldW, kFieldH, 20), field * 9 / 10);
  EXPECT_GT(paused.field.Bright(0, 0, kFieldW, kFieldH, 8), field * 9 / 10) << "a black field";
  const double lit = MeanBrightness(live.field), dimmed = MeanBrightness(paused.field);
  EXPECT_GT(dimmed, lit * 0.25) << lit;
  EXPECT_LT(dimmed, lit * 0.7) << lit;
  const Box was = LifeBar(live.field), is = LifeBar(paused.field);
  ASSERT_GT(was.pixels, 100);
  EXPECT_GT(is.pixels, was.pixels / 2);
  EXPECT_NEAR(is.left, was.left, 3);
  EXPECT_NEAR(is.top, was.top, 3);
  EXPECT_NEAR(is.bottom, was.bottom, 3);
  int around = 0, changed = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool in_field = x >= 32 && x < 416 && y >= 16 && y < 464;
      if (in_field || (x >= kRateLeft && y >= kRateTop)) continue;
      ++around;
      changed += paused.screen.Differing(live.screen, x, y, x + 1, y + 1, 40);
    }
  }
  EXPECT_LT(changed, around / 100);
}

// The shot shows what the reference shot of the same pause shows (the cursor and the frame
// rate aside).
void ExpectSameAs(const Shot& shot, const Shot& reference) {
  ASSERT_EQ(shot.screen.width, 640);
  ASSERT_EQ(shot.field.width, kFieldW);
  int pixels = 0, changed = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool cursor = x >= 32 && x < 32 + kCursorRight && y >= 16 && y < 16 + kCursorBottom;
      if (cursor || (x >= kRateLeft && y >= kRateTop)) continue;
      ++pixels;
      changed += shot.screen.Differing(reference.screen, x, y, x + 1, y + 1, 24);
    }
  }
  EXPECT_LT(changed, pixels / 200) << "of the screen";
  int field_changed = 0;
  for (int y = 0; y < kFieldH; ++y) {
    for (int x = 0; x < kFieldW; ++x) {
      if (x < kCursorRight && y < kCursorBottom) continue;
      field_changed += shot.field.Differing(reference.field, x, y, x + 1, y + 1, 24);
    }
  }
  EXPECT_LT(field_changed, kFieldW * kFieldH / 200) << "of the field";
}

TEST_F(ModeSwitchProcessTest, APauseTakenInEitherModeShowsThePlayItFrozeAfterEverySwitch) {
  WindowManager manager(display->Name(), runtime);
  ASSERT_TRUE(manager.WaitManaging()) << "the window manager did not start";
  Write("script/boss.txt", kStillBossScript);
  // Frames (keyboard readings, 60 a second). Set 0: the play, just before the first pause
  // (taken in full screen); set 1: that pause settled. Then a set every 90 frames while the
  // switches are made, until Z resumes (sets 2 to 21). Set 22: the play again, just before the
  // second pause (taken in the window); set 23: that pause settled; then a set every 90 frames
  // again.
  const auto home = [](int frame) {
    return std::to_string(frame) + " " + std::to_string(frame) + " 0xC7\n";
  };
  std::string keys = home(900) + "960 961 0x01\n" + home(1020);
  for (int frame = 1110; frame <= 2820; frame += 90) keys += home(frame);
  keys += "2850 2851 0x2C\n" + home(3000) + "3060 3061 0x01\n" + home(3120);
  for (int frame = 3210; frame <= 5010; frame += 90) keys += home(frame);
  Write("keys.txt", keys);
  EngineRun run = Start({"QVLAR_PLAY=script\\boss.txt", "QVLAR_KEYS=" + app_dir + "/keys.txt"});
  const std::string window = run.WaitWindow();
  ASSERT_FALSE(window.empty()) << run.Windows() << "\n" << run.Err();
  ASSERT_TRUE(run.WaitFor(kStageStarted)) << run.Err();

  // Alt+Enter through the window system, and the window manager's answer to it.
  int switches = 0;
  const auto Switch = [&](bool to_full_screen) {
    ++switches;
    run.X("xdotool key --window " + window + " alt+Return");
    const int want = (switches + 1) / 2;
    const char* line = to_full_screen ? kToFullScreen : kToWindow;
    ASSERT_TRUE(run.WaitUntil([&] { return Count(run.Err(), line) == want; },
                              "the log line of switch " + std::to_string(switches)))
        << run.Err();
    const char* geometry = to_full_screen ? kFullScreenGeometry : kWindowGeometry;
    ASSERT_TRUE(run.WaitUntil(
        [&] {
          return run.X("xdotool getwindowgeometry " + window).find(geometry) != std::string::npos;
        },
        std::string("the window's ") + geometry))
        << run.X("xdotool getwindowgeometry " + window);
  };
  // Each switch while paused, then the next set taken after it: the pause as it was.
  const auto SwitchWhilePaused = [&](bool to_full_screen, const Shot& reference) {
    ASSERT_NO_FATAL_FAILURE(Switch(to_full_screen));
    const int after = LastSet() + 1;
    SCOPED_TRACE("switch " + std::to_string(switches) + ", set " + std::to_string(after));
    ExpectSameAs(WaitShot(run, after), reference);
  };

  ASSERT_NO_FATAL_FAILURE(Switch(true));
  ASSERT_EQ(LastSet(), -1) << "the play reached its first pause before the switch";
  const Shot live = WaitShot(run, 0);
  const Shot paused = WaitShot(run, 1);
  {
    SCOPED_TRACE("the pause taken in full screen");
    ExpectFrozenOver(paused, live);
  }
  for (bool to_full_screen : {false, true, false, true, false}) {
    ASSERT_NO_FATAL_FAILURE(SwitchWhilePaused(to_full_screen, paused));
  }
  ASSERT_LE(LastSet(), 21) << "the play went on before the switches were made";

  const Shot live_again = WaitShot(run, 22);
  const Shot paused_again = WaitShot(run, 23);
  {
    SCOPED_TRACE("the pause taken in the window");
    ExpectFrozenOver(paused_again, live_again);
  }
  for (bool to_full_screen : {true, false}) {
    ASSERT_NO_FATAL_FAILURE(SwitchWhilePaused(to_full_screen, paused_again));
  }
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
}

}  // namespace
