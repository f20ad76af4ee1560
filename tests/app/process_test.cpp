// The real engine binary under the test's X server: its window, its single-instance rule and
// its clean ends. Every wait is for a condition (a log line, a window, a file, the end of the
// process) with a deadline far beyond what a busy machine needs: only a hang meets it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "process_support.h"

namespace {

using namespace process_test;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kEngine)) GTEST_SKIP() << "engine not built";
    display = std::make_unique<PrivateDisplay>();
    ASSERT_FALSE(display->Name().empty()) << "no X server could be started";
    root = "/tmp/qv_process_test_XXXXXX";
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    app_dir = root + "/game";
    runtime = root + "/run";
    std::filesystem::create_directories(app_dir);
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
  }
  void TearDown() override {
    if (!root.empty()) std::filesystem::remove_all(root);
  }
  std::string D() const { return display->Name(); }
  std::unique_ptr<PrivateDisplay> display;
  std::string root, app_dir, runtime;
};

const char kInitialized[] = "CDirectGraphicsを初期化成功。";
const char kGraphicsEnd[] = "CDirectGraphicsを終了しました。";
const char kAppEnd[] = "アプリケーションを終了します。";

// Finalize ran in its order: the graphics object last, then the application's end.
void ExpectCleanEnd(const std::string& err) {
  size_t graphics = err.find(kGraphicsEnd);
  size_t app = err.find(kAppEnd);
  ASSERT_NE(graphics, std::string::npos) << err;
  ASSERT_NE(app, std::string::npos) << err;
  EXPECT_LT(graphics, app);
}

TEST_F(ProcessTest, TheWindowOpensASecondCopyEndsSilentlyAndF12EndsTheFirstCleanly) {
  EngineRun first(D(), app_dir, runtime, root + "/first.err", {});
  ASSERT_TRUE(first.WaitFor(kInitialized)) << first.Err();
  const std::string window = first.WaitWindow();
  ASSERT_FALSE(window.empty()) << first.Windows();
  EXPECT_NE(first.X("xprop -id " + window + " _NET_WM_NAME").find("\"クイルベイン～v0.12m～\""),
            std::string::npos);
  EXPECT_NE(first.X("xdotool getwindowgeometry " + window).find("Geometry: 640x480"),
            std::string::npos);

  EngineRun second(D(), app_dir, runtime, root + "/second.err", {});
  EXPECT_EQ(second.WaitExit(), 0);
  EXPECT_EQ(second.Err(), "");
  EXPECT_TRUE(first.Running()) << first.EndState();

  // Sent to the window itself, so that no other test's window can take the focus meanwhile.
  first.X("xdotool key --window " + window + " F12");
  EXPECT_EQ(first.WaitExit(), 0) << first.Err();
  ExpectCleanEnd(first.Err());
  EXPECT_TRUE(std::filesystem::is_directory(app_dir + "/replay"));
}

TEST_F(ProcessTest, TerminationIsAskedAsAWindowCloseAndEndsCleanly) {
  EngineRun engine(D(), app_dir, runtime, root + "/engine.err", {});
  // The window system's handlers, which turn the signal into a close, are in place once the
  // window exists.
  ASSERT_TRUE(engine.WaitFor(kInitialized)) << engine.Err();
  ASSERT_TRUE(engine.Running()) << engine.EndState();
  kill(engine.Pid(), SIGTERM);
  EXPECT_EQ(engine.WaitExit(), 0) << engine.Err();
  ExpectCleanEnd(engine.Err());
}

TEST_F(ProcessTest, WithoutADisplayTheStartFailsAndTheProgramEnds) {
  EngineRun engine(":4711", app_dir, runtime, root + "/engine.err",
                   {"SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY="});
  EXPECT_EQ(engine.WaitExit(), 0) << engine.Err();
  std::string err = engine.Err();
  EXPECT_NE(err.find("CDirectGraphics初期化失敗。"), std::string::npos) << err;
  EXPECT_EQ(err.find(kInitialized), std::string::npos);
  EXPECT_NE(err.find(kAppEnd), std::string::npos);
}

// HOME in the running engine saves the three pictures of one frame, the frame-rate line of the
// system task in the whole-screen one.
TEST_F(ProcessTest, HomeSavesTheThreeScreenshotsOfTheRunningEngine) {
  std::filesystem::copy_file(std::string(QV_TEST_GAME_DIR) + "/qv_lar.dat",
                             app_dir + "/qv_lar.dat");
  EngineRun engine(D(), app_dir, runtime, root + "/engine.err", {});
  ASSERT_TRUE(engine.WaitFor(kInitialized)) << engine.Err();
  const std::string window = engine.WaitWindow();
  ASSERT_FALSE(window.empty()) << engine.Windows();
  const std::string folder = app_dir + "/snapshot/";
  struct Shot {
    const char* name;
    int32_t width, height;
  } shots[] = {{"snapshot000a.bmp", 640, 480},
               {"snapshot000b.bmp", 384, 448},
               {"snapshot000c.bmp", 192, 224}};
  // The frame reads the key's state, not its events, and frames run only once the window is
  // active: the key is held until the engine has saved the pictures (each file is written
  // whole, under its name only when complete).
  engine.X("xdotool keydown --window " + window + " Home");
  const testing::AssertionResult saved = engine.WaitUntil(
      [&] {
        for (const Shot& s : shots) {
          if (!std::filesystem::exists(folder + s.name)) return false;
        }
        return true;
      },
      "the three screenshots");
  engine.X("xdotool keyup --window " + window + " Home");
  ASSERT_TRUE(saved) << engine.Err();
  for (const Shot& s : shots) {
    const std::string bmp = ReadFile(folder + s.name);
    ASSERT_GE(bmp.size(), 54u) << s.name;
    int32_t w, h;
    std::memcpy(&w, bmp.data() + 18, 4);
    std::memcpy(&h, bmp.data() + 22, 4);
    EXPECT_EQ(w, s.width) << s.name;
    EXPECT_EQ(h, s.height) << s.name;
  }
  // Rows bottom first, 24 bits: ink in the bottom-right box where the rate line is drawn.
  const std::string a = ReadFile(folder + "snapshot000a.bmp");
  int ink = 0;
  for (int y = 460; y < 480; ++y) {
    for (int x = 560; x < 640; ++x) {
      const size_t at = 54 + static_cast<size_t>(479 - y) * 640 * 3 + static_cast<size_t>(x) * 3;
      if (a[at] != 0 || a[at + 1] != 0 || a[at + 2] != 0) ++ink;
    }
  }
  EXPECT_GT(ink, 40);
  engine.X("xdotool key --window " + window + " F12");
  EXPECT_EQ(engine.WaitExit(), 0) << engine.Err();
}

}  // namespace
