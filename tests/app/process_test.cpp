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

#include "platform/private_display.h"

namespace {

using namespace std::chrono_literals;

const std::string kEngine = std::string(QV_TEST_GAME_DIR) + "/qv_lar";
constexpr auto kDeadline = 120s;

// Polls the condition until it holds; false once the deadline has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  return out;
}

class Engine {
 public:
  // Starts the engine with its own application and runtime folders; stderr (with the log
  // printed there) goes to a file.
  Engine(const std::string& display, const std::string& app_dir, const std::string& runtime_dir,
         const std::string& err_file, std::vector<std::string> extra_env = {})
      : display_(display), err_file_(err_file) {
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      setenv("QVLAR_APP_DIR", app_dir.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
      setenv("QVLAR_DIALOGS", "log", 1);
      setenv("QVLAR_LOG", "stderr", 1);
      for (const std::string& kv : extra_env) putenv(const_cast<char*>(kv.c_str()));
      FILE* err = freopen(err_file.c_str(), "w", stderr);
      (void)err;
      execl(kEngine.c_str(), kEngine.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Engine() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t Pid() const { return pid_; }
  std::string Err() const { return ReadFile(err_file_); }
  // Waits until stderr holds the text; false when the engine ended without it or at the
  // deadline.
  bool WaitFor(const std::string& text) {
    bool ended = false;
    WaitUntil([&] {
      ended = !Running();
      return ended || Err().find(text) != std::string::npos;
    });
    return Err().find(text) != std::string::npos;
  }
  bool Running() {
    if (exited_) return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      status_ = status;
      return false;
    }
    return true;
  }
  // The exit status, or -1 when it has not ended by the deadline (or ended by a signal).
  int WaitExit() {
    WaitUntil([&] { return !Running(); });
    if (!exited_) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  // Waits for the engine's window; "" when there is none by the deadline.
  std::string WaitWindow() {
    std::string id;
    WaitUntil([&] {
      id = WindowId();
      return !id.empty() || !Running();
    });
    return id;
  }
  // The engine's window (the one with the engine's title).
  std::string WindowId() {
    std::istringstream ids(X("xdotool search --pid " + std::to_string(pid_) + " 2>/dev/null"));
    std::string id;
    while (ids >> id) {
      if (X("xprop -id " + id + " _NET_WM_NAME 2>/dev/null").find("クイルベイン") !=
          std::string::npos) {
        return id;
      }
    }
    return {};
  }
  // A command run against the engine's display.
  std::string X(const std::string& command) const {
    return Shell("DISPLAY=" + display_ + " " + command);
  }

 private:
  std::string display_;
  std::string err_file_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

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
  Engine first(D(), app_dir, runtime, root + "/first.err");
  ASSERT_TRUE(first.WaitFor(kInitialized)) << first.Err();
  const std::string window = first.WaitWindow();
  ASSERT_FALSE(window.empty());
  EXPECT_NE(first.X("xprop -id " + window + " _NET_WM_NAME").find("\"クイルベイン～v0.12m～\""),
            std::string::npos);
  EXPECT_NE(first.X("xdotool getwindowgeometry " + window).find("Geometry: 640x480"),
            std::string::npos);

  Engine second(D(), app_dir, runtime, root + "/second.err");
  EXPECT_EQ(second.WaitExit(), 0);
  EXPECT_EQ(second.Err(), "");
  EXPECT_TRUE(first.Running());

  // Sent to the window itself, so that no other test's window can take the focus meanwhile.
  first.X("xdotool key --window " + window + " F12");
  EXPECT_EQ(first.WaitExit(), 0) << first.Err();
  ExpectCleanEnd(first.Err());
  EXPECT_TRUE(std::filesystem::is_directory(app_dir + "/replay"));
}

TEST_F(ProcessTest, TerminationIsAskedAsAWindowCloseAndEndsCleanly) {
  Engine engine(D(), app_dir, runtime, root + "/engine.err");
  // The window system's handlers, which turn the signal into a close, are in place once the
  // window exists.
  ASSERT_TRUE(engine.WaitFor(kInitialized)) << engine.Err();
  ASSERT_TRUE(engine.Running());
  kill(engine.Pid(), SIGTERM);
  EXPECT_EQ(engine.WaitExit(), 0) << engine.Err();
  ExpectCleanEnd(engine.Err());
}

TEST_F(ProcessTest, WithoutADisplayTheStartFailsAndTheProgramEnds) {
  Engine engine(":4711", app_dir, runtime, root + "/engine.err",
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
  Engine engine(D(), app_dir, runtime, root + "/engine.err");
  ASSERT_TRUE(engine.WaitFor(kInitialized)) << engine.Err();
  const std::string window = engine.WaitWindow();
  ASSERT_FALSE(window.empty());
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
  const bool saved = WaitUntil([&] {
    for (const Shot& s : shots) {
      if (!std::filesystem::exists(folder + s.name)) return false;
    }
    return true;
  });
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
