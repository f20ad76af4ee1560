// The real engine under a private X server, walked through its screens with keys: the title,
// the list of all scripts, the ring to the list of single scripts with the sample boss, its
// detail, the player select, and back to the title's Quit, which ends the program cleanly. HOME screenshots taken on the way show each
// screen's texts in their places.
//
// Every key is held until a screenshot taken meanwhile has been written, so the engine has
// seen it whatever the machine's load; a screenshot also follows every release.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/private_display.h"

namespace {

using namespace std::chrono_literals;

const std::string kGameDir = QV_TEST_GAME_DIR;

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

// A 640 x 480 screenshot: 24-bit rows, bottom row first.
struct Shot {
  std::string bmp;
  // Pixels of the rectangle whose every channel is at least `level`: text (menu items fade in
  // to alpha 192), never the menus' background drawn at half alpha.
  int Bright(int left, int top, int right, int bottom, int level = 150) const {
    if (bmp.size() < 54 + 640 * 480 * 3) return -1;
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const size_t at = 54 + static_cast<size_t>(479 - y) * 640 * 3 + static_cast<size_t>(x) * 3;
        const auto c = [&](size_t i) { return static_cast<unsigned char>(bmp[at + i]); };
        if (c(0) >= level && c(1) >= level && c(2) >= level) ++n;
      }
    }
    return n;
  }
};

class EngineRun {
 public:
  EngineRun(const std::string& display, const std::string& app_dir, const std::string& runtime,
            const std::string& err_file)
      : display_(display), app_dir_(app_dir), err_file_(err_file) {
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      setenv("QVLAR_APP_DIR", app_dir.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      setenv("QVLAR_DIALOGS", "log", 1);
      setenv("QVLAR_LOG", "stderr", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      FILE* err = freopen(err_file.c_str(), "w", stderr);
      (void)err;
      const std::string engine = kGameDir + "/qv_lar";
      execl(engine.c_str(), engine.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~EngineRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string Err() const { return ReadFile(err_file_); }
  bool Running() {
    if (exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = status;
    }
    return !exited_;
  }
  int WaitExit(std::chrono::milliseconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (Running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    if (!exited_) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  std::string X(const std::string& command) const {
    return Shell("DISPLAY=" + display_ + " " + command);
  }
  bool FindWindow() {
    for (int i = 0; i < 600 && window_.empty(); ++i) {
      std::istringstream ids(X("xdotool search --pid " + std::to_string(pid_) + " 2>/dev/null"));
      std::string id;
      while (ids >> id && window_.empty()) {
        if (X("xprop -id " + id + " _NET_WM_NAME 2>/dev/null").find("v0.12m") !=
            std::string::npos) {
          window_ = id;
        }
      }
      if (window_.empty()) std::this_thread::sleep_for(50ms);
    }
    return !window_.empty();
  }
  void Down(const std::string& key) { X("xdotool keydown --window " + window_ + " " + key); }
  void Up(const std::string& key) { X("xdotool keyup --window " + window_ + " " + key); }

  // A screenshot: HOME held (with the given keys) until its picture is written, which proves
  // frames ran since the keys before; then a second one after the release, so the next HOME is
  // a push again. The first picture is returned.
  Shot Snap(const std::string& with = "") {
    // After one screenshot never came, none is waited for any more: the test ends at its next
    // check instead of waiting out every later step.
    if (failed_) return {};
    const std::string first = Path(shots_++);
    Down(with + " Home");
    const bool taken = Wait(first);
    Up(with + " Home");
    if (!taken) {
      failed_ = true;
      return {};
    }
    Shot shot{taken ? ReadFile(first) : std::string()};
    const std::string second = Path(shots_++);
    Down("Home");
    failed_ = !Wait(second);
    Up("Home");
    return shot;
  }
  // A key pushed and held until the engine has seen it, then released. Keys that act on their
  // release are held over `holds` screenshots, so the screen has counted the frames it waits
  // before taking keys; arrows are let go at the first (held for 19 frames they repeat).
  // Returns a screenshot taken after the release.
  Shot Press(const std::string& key, int holds = 1) {
    if (holds <= 1) {
      Snap(key);
      return Snap();
    }
    Down(key);
    for (int i = 0; i < holds; ++i) Snap();
    Up(key);
    return Snap();
  }

 private:
  std::string Path(int n) const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "/snapshot/snapshot%03da.bmp", n);
    return app_dir_ + buf;
  }
  // Waits for a screenshot; a HOME the window never got is sent again now and then. False
  // when none came.
  bool Wait(const std::string& path) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const auto end = std::chrono::steady_clock::now() + 10s;
      while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(path)) return true;
        if (!Running()) return false;
        std::this_thread::sleep_for(10ms);
      }
      Up("Home");
      Down("Home");
    }
    return false;
  }
  std::string display_, app_dir_, err_file_, window_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  int shots_ = 0;
  bool failed_ = false;
};

class FrontEndProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kGameDir + "/qv_lar")) GTEST_SKIP() << "engine not built";
    display = std::make_unique<PrivateDisplay>();
    ASSERT_FALSE(display->Name().empty()) << "no X server could be started";
    root = "/tmp/qv_front_end_test_XXXXXX";
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    app_dir = root + "/game";
    runtime = root + "/run";
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    // The bundled game as `make run` starts it: the archive and the sample scripts.
    std::filesystem::create_directories(app_dir);
    std::filesystem::copy_file(kGameDir + "/qv_lar.dat", app_dir + "/qv_lar.dat");
    std::filesystem::copy(kGameDir + "/script", app_dir + "/script",
                          std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    if (!root.empty() && std::getenv("QV_KEEP_TEST_FOLDER") == nullptr) std::filesystem::remove_all(root);
  }
  std::unique_ptr<PrivateDisplay> display;
  std::string root, app_dir, runtime;
};

// Text of a screen in its region: at least this many bright pixels.
constexpr int kInk = 20;
// The title picture's logo, where no other screen draws anything bright.
struct Box {
  int l, t, r, b;
};
constexpr Box kLogo = {220, 35, 520, 90};
// The end of the lists' heading "ファイルを選択してください(Single：1/1)", which the heading of
// the list of all scripts does not reach.
constexpr Box kNameEnd = {396, 8, 430, 30};

TEST_F(FrontEndProcessTest, TitleListsDetailPlayerSelectAndQuit) {
  EngineRun engine(display->Name(), app_dir, runtime, root + "/engine.err");
  ASSERT_TRUE(engine.FindWindow()) << engine.Err();

  // The title: its picture (the logo), its first item, highlighted, and the description under
  // the menu (once the items have slid in).
  Shot title = engine.Snap();
  for (int i = 0; i < 20 && title.Bright(36, 154, 90, 184) <= kInk; ++i) title = engine.Snap();
  ASSERT_FALSE(title.bmp.empty()) << "no screenshot of the title\n" << engine.Err();
  EXPECT_GT(title.Bright(kLogo.l, kLogo.t, kLogo.r, kLogo.b), kInk);
  EXPECT_GT(title.Bright(36, 154, 90, 184), kInk);
  EXPECT_GT(title.Bright(48, 372, 200, 386), kInk);

  // All: the list's heading, the sample boss's item and the detail's name text.
  engine.Press("z");
  Shot all = engine.Snap();
  for (int i = 0; i < 20 && all.Bright(32, 8, 400, 30) <= kInk; ++i) all = engine.Snap();
  ASSERT_GT(all.Bright(32, 8, 400, 30), kInk) << "the list never showed";
  EXPECT_EQ(all.Bright(kLogo.l, kLogo.t, kLogo.r, kLogo.b), 0);
  EXPECT_EQ(all.Bright(kNameEnd.l, kNameEnd.t, kNameEnd.r, kNameEnd.b), 0);

  // Skip with right: the list of single scripts (its heading, with the longer name, reaches
  // further right), with the sample boss. (Arrows held through a screenshot on a busy machine repeat, so the
  // title's own Single row is not reached by an arrow here.)
  engine.Snap("Control_L Right");
  Shot shown = engine.Snap();
  for (int i = 0; i < 20 && shown.Bright(kNameEnd.l, kNameEnd.t, kNameEnd.r, kNameEnd.b) <= kInk;
       ++i) {
    shown = engine.Snap();
  }
  EXPECT_GT(shown.Bright(kNameEnd.l, kNameEnd.t, kNameEnd.r, kNameEnd.b), kInk);
  EXPECT_GT(shown.Bright(32, 48, 200, 66), kInk);
  EXPECT_GT(shown.Bright(16, 256, 200, 274), kInk);

  // Decide: the detail takes the keys and offers "通常Play".
  Shot detail = engine.Press("z");
  ASSERT_FALSE(detail.bmp.empty());
  EXPECT_GT(detail.Bright(24, 256, 120, 274), kInk);

  // Decide again: the player select with its heading and its first players.
  engine.Press("z");
  Shot players = engine.Snap();
  for (int i = 0; i < 20 && players.Bright(280, 40, 500, 58) <= kInk; ++i) players = engine.Snap();
  ASSERT_GT(players.Bright(280, 40, 500, 58), kInk) << "the player select never showed";
  EXPECT_GT(players.Bright(32, 8, 400, 30), kInk);

  // Cancel back to the detail, to the list, to the title; Quit from there.
  engine.Press("x", 3);
  engine.Press("x", 3);
  engine.Press("Escape", 3);
  Shot back = engine.Snap();
  for (int i = 0; i < 20 && back.Bright(kLogo.l, kLogo.t, kLogo.r, kLogo.b) <= kInk; ++i) {
    back = engine.Snap();
  }
  ASSERT_GT(back.Bright(kLogo.l, kLogo.t, kLogo.r, kLogo.b), kInk) << "the title never came back";
  ASSERT_FALSE(engine.Press("Escape", 3).bmp.empty());  // the cursor goes to Quit
  engine.Down("z");
  EXPECT_EQ(engine.WaitExit(), 0) << engine.Err();
  const std::string err = engine.Err();
  EXPECT_NE(err.find("アプリケーションを終了します。"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(app_dir + "/script_index.dat"));
}

}  // namespace
