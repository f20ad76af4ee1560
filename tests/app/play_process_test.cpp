// The real engine binary playing a script headless: a stepped run started on a fixture folder
// with QVLAR_PLAY, followed through its log on stderr to the stage's clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

// The bundled older-language boss from the default stage file to her end and the stage's clear.
TEST_F(PlayProcessTest, TheOlderLanguageBossPlaysThroughTheDefaultStageFile) {
  const std::vector<std::string> unbound = UnboundBuiltins(STGScriptKind::kStage);
  for (const char* name : {"CreateEnemyBossFromSingleScriptFile", "IsBossExisting"}) {
    if (std::find(unbound.begin(), unbound.end(), name) != unbound.end()) {
      GTEST_SKIP() << name << " is not bound in this build";
    }
  }
  Write("script/frost_echo.txt",
        ReadFile(std::string(QV_TEST_SOURCE_DIR) + "/assets/game/script/wscript_boss/frost_echo.txt"));
  EngineRun run(display->Name(), app_dir, runtime, root + "/engine.err",
          {"QVLAR_STEP=1", "QVLAR_PLAY=script\\frost_echo.txt"});
  EXPECT_TRUE(run.WaitFor(kStarted)) << run.Err();
  EXPECT_TRUE(run.WaitFor(kCleared, 300s)) << run.Err();
  EXPECT_EQ(run.Err().find("ScriptError"), std::string::npos) << run.Err();
}

}  // namespace
