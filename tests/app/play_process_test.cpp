// The real engine binary playing a script headless: a stepped run started on a fixture folder
// with QVLAR_PLAY, followed through its log on stderr to the stage's clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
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
#include "stg/host/builtin_table.h"

namespace {

using namespace std::chrono_literals;

const std::string kEngine = std::string(QV_TEST_GAME_DIR) + "/qv_lar";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The engine started with the settings; stderr (with the log) goes to a file.
class EngineRun {
 public:
  EngineRun(const std::string& display, const std::string& app_dir, const std::string& runtime,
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
  ~EngineRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The log prints itself in UTF-8.
  std::string Err() const { return ReadFile(err_file_); }
  // Waits (generously: the machine may be busy) until stderr holds the text or the engine ended.
  bool WaitFor(const std::string& text, std::chrono::seconds timeout = 120s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (Err().find(text) != std::string::npos) return true;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return Err().find(text) != std::string::npos;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  std::string err_file_;
  pid_t pid_ = -1;
};

class PlayProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kEngine)) GTEST_SKIP() << "engine not built";
    display = std::make_unique<PrivateDisplay>();
    ASSERT_FALSE(display->Name().empty()) << "no X server could be started";
    root = "/tmp/qv_play_process_XXXXXX";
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
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(app_dir + "/" + relative, std::ios::binary) << text;
  }
  std::unique_ptr<PrivateDisplay> display;
  std::string root, app_dir, runtime;
};

const char kStarted[] = "ステージ0を開始します。";
const char kCleared[] = "ステージ0を終了します(結果1)。";

TEST_F(PlayProcessTest, AStageScriptPlaysToItsClear) {
  // Two seconds of play.
  Write("script/stage.txt",
        "#Quillvane[Stage]\n#Title[Fixture]\n"
        "script_stage_main {\n"
        "  let n = 0;\n"
        "  @MainLoop { n++; if (n == 120) { Clear; } }\n"
        "}\n");
  EngineRun run(display->Name(), app_dir, runtime, root + "/engine.err",
          {"QVLAR_STEP=1", "QVLAR_PLAY=script\\stage.txt"});
  EXPECT_TRUE(run.WaitFor(kStarted)) << run.Err();
  EXPECT_TRUE(run.WaitFor(kCleared)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
}

TEST_F(PlayProcessTest, ASingleScriptPlaysThroughTheDefaultStageFile) {
  const std::vector<std::string> unbound = UnboundBuiltins(STGScriptKind::kStage);
  for (const char* name : {"CreateEnemyBossFromSingleScriptFile", "IsBossExisting"}) {
    if (std::find(unbound.begin(), unbound.end(), name) != unbound.end()) {
      GTEST_SKIP() << name << " is not bound in this build";
    }
  }
  // A boss that leaves at once: the default stage clears a second after it.
  Write("script/boss.txt",
        "#Quillvane[Single]\n#ScriptVersion[2]\n#Title[Boss]\n"
        "script_enemy_main {\n"
        "  @Initialize { SetLife(1); }\n"
        "  @MainLoop { VanishEnemy; }\n"
        "  @DrawLoop { }\n"
        "}\n");
  EngineRun run(display->Name(), app_dir, runtime, root + "/engine.err",
          {"QVLAR_STEP=1", "QVLAR_PLAY=script\\boss.txt"});
  EXPECT_TRUE(run.WaitFor(kStarted)) << run.Err();
  EXPECT_TRUE(run.WaitFor(kCleared)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
}

// Blue ink (the sample boss's ice bullets) in a 24-bit bottom-up picture of the play field.
int BlueInk(const std::string& bmp) {
  if (bmp.size() < 54) return -1;
  int32_t w, h;
  std::memcpy(&w, bmp.data() + 18, 4);
  std::memcpy(&h, bmp.data() + 22, 4);
  const size_t row = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  if (w <= 0 || h <= 0 || bmp.size() < 54 + row * static_cast<size_t>(h)) return -1;
  int ink = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(bmp.data()) + 54 + row * y + x * 3;
      if (p[0] > 100 && p[0] > p[2] + 40) ++ink;
    }
  }
  return ink;
}

// The bundled frost boss, played as a single script through the default stage file: only its
// spell card's show before its entrance, its bullets in the air once it attacks, and the stage
// clear once it is beaten or its spell card's time runs out. The shot key is held all the way.
TEST_F(PlayProcessTest, TheSampleBossFiresAndTheStageClearsWhenItIsGone) {
  std::filesystem::create_directories(app_dir + "/script/frost");
  std::filesystem::copy_file(std::string(QV_TEST_SOURCE_DIR) + "/assets/game/script/frost/frost_lattice.txt",
                             app_dir + "/script/frost/frost_lattice.txt");
  // Pictures of frame 30 (the boss still entering) and frame 300 (its first attack).
  Write("keys.txt", "0 100000 0x2C\n30 32 0xC7\n300 302 0xC7\n");
  EngineRun run(display->Name(), app_dir, runtime, root + "/engine.err",
                {"QVLAR_STEP=1", "QVLAR_PLAY=script\\frost\\frost_lattice.txt",
                 "QVLAR_KEYS=" + app_dir + "/keys.txt"});
  ASSERT_TRUE(run.WaitFor(kStarted)) << run.Err();
  const std::string ended = "ステージ0を終了します(";
  ASSERT_TRUE(run.WaitFor(ended, 240s)) << run.Err();
  EXPECT_TRUE(run.WaitFor(kCleared, 5s)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
  const std::string folder = app_dir + "/snapshot/";
  // The player's own shots may be blue too, and the spell card's background and cut-in colour
  // the field from its start: the boss's bullets add thousands of blue pixels to that.
  const int entering = BlueInk(ReadFile(folder + "snapshot000b.bmp"));
  const int attacking = BlueInk(ReadFile(folder + "snapshot001b.bmp"));
  EXPECT_GE(entering, 0);
  EXPECT_GT(attacking, 2000);
  EXPECT_GT(attacking, entering + 2000);
}

// The bundled older-language boss from the default stage file to her end and the stage's clear.
TEST_F(PlayProcessTest, TheOlderLanguageBossPlaysThroughTheDefaultStageFile) {
  Write("script/frost_echo.txt",
        ReadFile(std::string(QV_TEST_SOURCE_DIR) + "/assets/game/script/wscript_boss/frost_echo.txt"));
  // The shot key held all the way, as a player would.
  Write("keys.txt", "0 100000 0x2C\n");
  EngineRun run(display->Name(), app_dir, runtime, root + "/engine.err",
                {"QVLAR_STEP=1", "QVLAR_PLAY=script\\frost_echo.txt",
                 "QVLAR_KEYS=" + app_dir + "/keys.txt"});
  EXPECT_TRUE(run.WaitFor(kStarted)) << run.Err();
  EXPECT_TRUE(run.WaitFor(kCleared, 300s)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
}

}  // namespace
