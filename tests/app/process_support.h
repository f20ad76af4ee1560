// What the process tests of the engine binary share: the built engine started headless on a
// folder of its own under a private X server, followed through its log on stderr, and the
// snapshots (HOME) it writes, read back as pictures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/private_display.h"
#include "support/child_process.h"

namespace process_test {

using namespace std::chrono_literals;

inline const std::string kEngine = std::string(QV_TEST_GAME_DIR) + "/qv_lar";

// The log lines of the first stage's start and of its clear.
inline constexpr char kStageStarted[] = "ステージ0を開始します。";
inline constexpr char kStageCleared[] = "ステージ0を終了します(結果1)。";

// A boss that stays and draws nothing: the field shows the water, the player and the boss's bar.
inline constexpr char kStillBossScript[] =
    "#Quillvane[Single]\n#ScriptVersion[2]\n#Title[Boss]\n"
    "script_enemy_main {\n"
    "  @Initialize { SetLife(100000); }\n"
    "  @MainLoop { }\n"
    "  @DrawLoop { }\n"
    "}\n";

// The DirectInput codes the key scripts use.
inline constexpr int kKeyZ = 0x2C;     // shot and decide
inline constexpr int kKeyHome = 0xC7;  // snapshot
inline constexpr int kKeyDown = 0xD0;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A 24- or 32-bit BMP (either row order) as rows of 0xRRGGBB, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  static int Brightest(uint32_t p) {
    return std::max({static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                     static_cast<int>(p & 0xFF)});
  }
  // Pixels of the rectangle [x0, x1) x [y0, y1) whose brightest channel reaches `level`.
  int Bright(int x0, int y0, int x1, int y1, int level) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += Brightest(At(x, y)) >= level ? 1 : 0;
    }
    return n;
  }
  // Pixels of the rectangle where some channel differs from the other picture's by `level` or
  // more (both pictures the same size).
  int Differing(const Picture& other, int x0, int y0, int x1, int y1, int level) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const uint32_t a = At(x, y), b = other.At(x, y);
        bool differs = false;
        for (int shift : {0, 8, 16}) {
          differs |= std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) >= level;
        }
        n += differs ? 1 : 0;
      }
    }
    return n;
  }
};

inline bool ReadBmp(const std::string& path, Picture* out) {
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

// The path, its file emptied (made when missing).
inline std::string Emptied(const std::string& path) {
  std::ofstream(path, std::ios::trunc);
  return path;
}

// The engine started with the settings (`env`: "NAME=value" lines, on top of dialogs written
// to the log, the log on stderr and no sound device); stderr goes to a file. Killed with the
// object, so a test that fails early leaves nothing running. Every wait that fails says how the
// engine stands: its exit status, the signal that killed it with its threads' backtraces, or
// that it was still running at the deadline.
class EngineRun {
 public:
  EngineRun(const std::string& display, const std::string& app_dir, const std::string& runtime,
            const std::string& err_file, const std::vector<std::string>& env)
      : display_(display), err_file_(Emptied(err_file)),
        engine_(kEngine, {}, [&] {
          setenv("DISPLAY", display.c_str(), 1);
          setenv("QVLAR_APP_DIR", app_dir.c_str(), 1);
          setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
          setenv("QVLAR_DIALOGS", "log", 1);
          setenv("QVLAR_LOG", "stderr", 1);
          setenv("SDL_AUDIODRIVER", "dummy", 1);
          for (const std::string& kv : env) putenv(const_cast<char*>(kv.c_str()));
          FILE* err = freopen(err_file.c_str(), "w", stderr);
          (void)err;
        }) {}
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  // The log prints itself in UTF-8.
  std::string Err() const { return ReadFile(err_file_); }
  // Waits (generously: the machine may be busy) until stderr holds the text; a failure says
  // how the engine stands.
  testing::AssertionResult WaitFor(const std::string& text, std::chrono::seconds timeout = 120s) {
    return engine_.WaitUntil([&] { return Err().find(text) != std::string::npos; }, timeout,
                             "the log line \"" + text + "\"");
  }
  // Waits for a condition of the test's own (`what` names it in a failure).
  testing::AssertionResult WaitUntil(const std::function<bool()>& condition,
                                     const std::string& what,
                                     std::chrono::seconds timeout = 120s) {
    return engine_.WaitUntil(condition, timeout, what);
  }
  pid_t Pid() const { return engine_.Pid(); }
  bool Running() { return !engine_.Ended(); }
  // Waits until the engine ended: how it ended, which equals its exit status
  // (`EXPECT_EQ(run.WaitExit(), 0)`), or that it was still running at the deadline.
  child_test::ProcessEnd WaitExit(std::chrono::seconds timeout = 120s) {
    return engine_.WaitEnd(timeout);
  }
  // How the engine stands now, for a failure that is no wait of this object's.
  std::string EndState() { return "the engine: " + engine_.State().Describe(); }
  // A command run against the engine's display; its output.
  std::string X(const std::string& command) const {
    std::string out;
    FILE* p = popen(("DISPLAY=" + display_ + " " + command).c_str(), "r");
    if (p == nullptr) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
    return out;
  }
  // The windows the engine's process has, with their names, and how the engine stands: what
  // a test that found no window of the engine says it saw.
  std::string Windows() {
    std::string seen = "windows of the process:";
    std::istringstream ids(X("xdotool search --pid " + std::to_string(Pid()) + " 2>&1"));
    std::string id;
    while (ids >> id) seen += "\n  " + id + " " + X("xprop -id " + id + " _NET_WM_NAME 2>&1");
    return seen + "\n" + EndState();
  }
  // The engine's window (the one with its title), waited for; "" when there is none.
  std::string WaitWindow(std::chrono::seconds timeout = 120s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end && !engine_.Ended()) {
      std::istringstream ids(X("xdotool search --pid " + std::to_string(Pid()) + " 2>/dev/null"));
      std::string id;
      while (ids >> id) {
        if (X("xprop -id " + id + " _NET_WM_NAME 2>/dev/null").find("クイルベイン") != std::string::npos) {
          return id;
        }
      }
      std::this_thread::sleep_for(50ms);
    }
    return {};
  }

 private:
  std::string display_;
  // Emptied before the engine starts: an earlier run's log on the same path must not answer a
  // wait of this run before the engine has opened the file afresh.
  std::string err_file_;
  child_test::ChildProcess engine_;
};

// A test of the engine binary on a folder of its own: root/game (the application folder, with
// the built archive and an empty script/) and root/run (the runtime folder), removed afterwards.
class EngineFolderTest : public ::testing::Test {
 protected:
  // Skips the test when the engine is not built. `prefix` names the folder under /tmp.
  void MakeFolder(const std::string& prefix) {
    if (!std::filesystem::exists(kEngine)) GTEST_SKIP() << "engine not built";
    display = std::make_unique<PrivateDisplay>();
    ASSERT_FALSE(display->Name().empty()) << "no X server could be started";
    root = "/tmp/" + prefix + "_XXXXXX";
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    app_dir = root + "/game";
    runtime = root + "/run";
    std::filesystem::create_directories(app_dir + "/script");
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    std::filesystem::copy_file(std::string(QV_TEST_GAME_DIR) + "/qv_lar.dat", app_dir + "/qv_lar.dat");
  }
  void TearDown() override {
    if (!root.empty()) std::filesystem::remove_all(root);
  }
  // A file below the application folder (folders made as needed).
  void Write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path path = std::filesystem::path(app_dir) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // The bundled sample file of the source tree (relative to assets/game/) at the same place
  // below the application folder.
  void CopySample(const std::string& relative) const {
    Write(relative, ReadFile(std::string(QV_TEST_SOURCE_DIR) + "/assets/game/" + relative));
  }
  // The engine on this folder.
  EngineRun Start(const std::vector<std::string>& env) const {
    return EngineRun(display->Name(), app_dir, runtime, root + "/engine.err", env);
  }
  // The snapshot of that number the run wrote (snapshot000a.bmp, ...), or an empty picture.
  Picture Snapshot(int n, char kind = 'a') const {
    char name[40];
    std::snprintf(name, sizeof name, "/snapshot/snapshot%03d%c.bmp", n, kind);
    Picture p;
    if (!ReadBmp(app_dir + name, &p)) p = Picture{};
    return p;
  }

  std::unique_ptr<PrivateDisplay> display;
  std::string root, app_dir, runtime;
};

}  // namespace process_test
