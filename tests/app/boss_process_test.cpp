// The real engine playing the frost spirit's last spell card headless to the stage's clear,
// with the shot key held and snapshots (HOME) during the cut-in and in the fight, checked for
// the cut-in's picture, the spell background, the life bar and the timer in their regions.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
namespace fs = std::filesystem;

const std::string kEngine = std::string(QV_TEST_GAME_DIR) + "/qv_lar";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A 24- or 32-bit bottom-up BMP as rows of 0xRRGGBB.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Pixels of the rectangle whose brightest channel reaches `level`.
  int Bright(int x0, int y0, int x1, int y1, int level) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const uint32_t p = At(x, y);
        const int m = std::max({static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                                static_cast<int>(p & 0xFF)});
        n += m >= level ? 1 : 0;
      }
    }
    return n;
  }
};

bool ReadBmp(const std::string& path, Picture* out) {
  const std::string d = ReadFile(path);
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return false;
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(d[at + i]);
    return v;
  };
  const uint32_t offset = u32(10);
  const int32_t w = static_cast<int32_t>(u32(18));
  const int32_t h = static_cast<int32_t>(u32(22));
  const int bpp = static_cast<uint8_t>(d[28]) | static_cast<uint8_t>(d[29]) << 8;
  if (w <= 0 || h == 0 || (bpp != 24 && bpp != 32)) return false;
  const int rows = h > 0 ? h : -h;
  const size_t stride = (static_cast<size_t>(w) * (bpp / 8) + 3) & ~size_t{3};
  if (d.size() < offset + stride * rows) return false;
  out->width = w;
  out->height = rows;
  out->pixels.assign(static_cast<size_t>(w) * rows, 0);
  for (int y = 0; y < rows; ++y) {
    const size_t row = offset + stride * (h > 0 ? rows - 1 - y : y);
    for (int x = 0; x < w; ++x) {
      const size_t p = row + static_cast<size_t>(x) * (bpp / 8);
      out->pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(d[p + 2]) << 16 |
                                                   static_cast<uint8_t>(d[p + 1]) << 8 |
                                                   static_cast<uint8_t>(d[p]);
    }
  }
  return true;
}

class Engine {
 public:
  Engine(const std::string& display, const std::string& app_dir, const std::string& runtime,
         const std::string& err_file, const std::vector<std::string>& env)
      : err_file_(err_file) {
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      setenv("QVLAR_APP_DIR", app_dir.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      setenv("QVLAR_DIALOGS", "log", 1);
      setenv("QVLAR_LOG", "stderr", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      for (const std::string& kv : env) putenv(const_cast<char*>(kv.c_str()));
      FILE* err = freopen(err_file.c_str(), "w", stderr);
      (void)err;
      execl(kEngine.c_str(), kEngine.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Engine() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string Err() const { return ReadFile(err_file_); }
  // Waits (generously: the machine may be busy) for the text on stderr or the engine's end.
  bool WaitFor(const std::string& text, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (Err().find(text) != std::string::npos) return true;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return Err().find(text) != std::string::npos;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

 private:
  std::string err_file_;
  pid_t pid_ = -1;
};

class BossProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kEngine)) GTEST_SKIP() << "engine not built";
    display = std::make_unique<PrivateDisplay>();
    ASSERT_FALSE(display->Name().empty()) << "no X server could be started";
    root = "/tmp/qv_boss_process_XXXXXX";
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    app_dir = root + "/game";
    runtime = root + "/run";
    fs::create_directories(app_dir + "/script");
    fs::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    fs::copy_file(std::string(QV_TEST_GAME_DIR) + "/qv_lar.dat", app_dir + "/qv_lar.dat");
    fs::copy(std::string(QV_TEST_GAME_DIR) + "/script/frost", app_dir + "/script/frost",
             fs::copy_options::recursive);
  }
  void TearDown() override {
    if (!root.empty()) fs::remove_all(root);
  }
  std::unique_ptr<PrivateDisplay> display;
  std::string root, app_dir, runtime;
};

TEST_F(BossProcessTest, TheLastSpellCardShowsItselfAndIsPlayedToTheClear) {
  // HOME (0xC7) at frames 100 (the cut-in) and 250 (the fight); the shot key (Z, 0x2C) held.
  std::ofstream(app_dir + "/keys.txt") << "100 100 0xC7\n250 250 0xC7\n1 100000 0x2C\n";
  Engine run(display->Name(), app_dir, runtime, root + "/engine.err",
             {"QVLAR_STEP=1", "QVLAR_PLAY=script\\frost\\frost_lattice.txt",
              "QVLAR_KEYS=" + app_dir + "/keys.txt"});
  ASSERT_TRUE(run.WaitFor("ステージ0を開始します。", 120s)) << run.Err();
  ASSERT_TRUE(run.WaitFor("ステージ0を終了します(結果1)。", 600s)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();

  Picture cutin, fight;
  ASSERT_TRUE(ReadBmp(app_dir + "/snapshot/snapshot000a.bmp", &cutin));
  ASSERT_TRUE(ReadBmp(app_dir + "/snapshot/snapshot001a.bmp", &fight));
  ASSERT_EQ(cutin.width, 640);
  ASSERT_EQ(fight.width, 640);
  // The life bar along the top of the play field (from x 104, rows 24 to 27) in both; the
  // held shots have worn the boss down by the later one.
  EXPECT_GT(cutin.Bright(106, 24, 200, 28, 160), 300);
  EXPECT_GT(fight.Bright(106, 24, 122, 28, 160), 50);
  EXPECT_LT(fight.Bright(106, 24, 374, 28, 160), cutin.Bright(106, 24, 374, 28, 160));
  // The timer's digits at the top right of the play field.
  EXPECT_GT(fight.Bright(384, 20, 416, 44, 160), 20);
  // The spell background covers the play field: hardly a black pixel in its lower half.
  const int field = (416 - 32) * (464 - 240);
  EXPECT_GT(fight.Bright(32, 240, 416, 464, 24), field * 9 / 10);
  // The cut-in's picture over the lower field at frame 100 makes it much brighter than later.
  EXPECT_GT(cutin.Bright(200, 250, 416, 450, 96), fight.Bright(200, 250, 416, 450, 96) + 2000);
}

}  // namespace
