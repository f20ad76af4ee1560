// The golden replays: plays of the bundled plural boss and of the bundled boss of the older
// script language (whose commands draw random numbers in their arguments) recorded by the
// engine, played back by the replay digest tool, give the digests recorded with them, frame for
// frame, and the same ends.
// It was recorded with every frame drawn and plays back with nothing drawn (the tool's own
// way), so it also shows that no game state hangs on what reaches the screen.
// (A deliberate change of the game's behaviour records a new one: golden/make_golden.sh.)
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/pack_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kGameDir = QV_TEST_GAME_DIR;
const std::string kTool = QV_TEST_REPLAY_DIGEST;
const std::string kGolden = std::string(QV_TEST_SOURCE_DIR) + "/tests/tools/golden";

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class GoldenReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kTool) || !fs::exists(kGameDir + "/qv_lar.dat")) GTEST_SKIP() << "not built";
    char templ[] = "/tmp/qv_replay_golden_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root = templ;
    for (const char* part : {"qv_lar.dat", "script", "se", "bgm", "player"}) {
      if (fs::exists(kGameDir + "/" + part)) {
        fs::copy(kGameDir + "/" + part, root + "/" + part, fs::copy_options::recursive);
      }
    }
    fs::create_directories(root + "/replay");
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!root.empty()) fs::remove_all(root);
  }
  // Runs the tool; its exit status, or -1 when it did not end in time (the machine may be busy).
  int Run(const std::vector<std::string>& args, const std::string& out) {
    pid = fork();
    if (pid == 0) {
      setenv("QVLAR_APP_DIR", (root + "/").c_str(), 1);
      setenv("QVLAR_DIALOGS", "log", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      unsetenv("QVLAR_KEYS");
      if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(126);
      if (freopen((root + "/tool.err").c_str(), "w", stderr) == nullptr) _exit(126);
      std::vector<char*> argv = {const_cast<char*>(kTool.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(kTool.c_str(), argv.data());
      _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + 300s;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }
  std::string Slurp(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Err() const {
    std::ifstream in(root + "/tool.err");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The golden replay <name>_replay.dat of the script, played back for its frames, gives
  // <name>_digest.txt line for line, and shows no box.
  void ExpectGolden(const std::string& name, const std::string& script, size_t frames) {
    fs::copy_file(kGolden + "/" + name + "_replay.dat", root + "/replay/" + name + ".dat");
    const std::string out = root + "/digest.txt";
    ASSERT_EQ(Run({"play", script, "replay\\" + name + ".dat", std::to_string(frames)}, out), 0)
        << Err();
    const std::vector<std::string> want = Lines(kGolden + "/" + name + "_digest.txt");
    const std::vector<std::string> got = Lines(out);
    ASSERT_GT(want.size(), frames);
    for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
      ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
    }
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(Err().find("[dialog]"), std::string::npos) << Err();
  }

  std::string root;
  pid_t pid = -1;
};

TEST_F(GoldenReplay, PlaysBackWithTheRecordedDigestAndEnd) {
  ExpectGolden("frost_plural", "script\\frost\\frost_plural.txt", 900);
}

TEST_F(GoldenReplay, TheOlderLanguagesBossPlaysBackWithTheRecordedDigestAndEnd) {
  ExpectGolden("frost_echo", "script\\wscript_boss\\frost_echo.txt", 1000);
}

// A script inside an archive, named as the list shows it: by the archive when it holds one
// script, by the archive and the entry when it holds more. Its recording plays back.
TEST_F(GoldenReplay, PlaysAScriptInsideAnArchive) {
  const std::string boss = Slurp(root + "/script/wscript_boss/frost_echo.txt");
  ASSERT_FALSE(boss.empty());
  const std::string notes = "#Quillvane[Single]\n#Title[Notes]\nscript_enemy_main { }\n";
  std::ofstream(root + "/script/one.dat", std::ios::binary)
      << packtest::Build({{"echo.txt", boss}});
  std::ofstream(root + "/script/two.dat", std::ios::binary)
      << packtest::Build({{"notes.txt", notes}, {"echo.txt", boss}});
  const std::string recorded = root + "/recorded.txt";
  ASSERT_EQ(Run({"record", "script\\one.dat", "replay\\packed.dat", "240"}, recorded), 0) << Err();
  const std::vector<std::string> want = Lines(recorded);
  ASSERT_GT(want.size(), 240u);
  for (const char* script : {"script\\one.dat", "script\\one.dat\\echo.txt"}) {
    SCOPED_TRACE(script);
    const std::string out = root + "/played.txt";
    ASSERT_EQ(Run({"play", script, "replay\\packed.dat", "240"}, out), 0) << Err();
    EXPECT_EQ(Lines(out), want);
  }
  // An archive of two scripts names no one of them: the tool says which there are.
  ASSERT_EQ(Run({"play", "script\\two.dat", "replay\\packed.dat", "240"}, root + "/o.txt"), 1);
  EXPECT_NE(Err().find("script\\two.dat\\notes.txt"), std::string::npos) << Err();
  EXPECT_NE(Err().find("script\\two.dat\\echo.txt"), std::string::npos) << Err();
}

// A replay of another script is refused with words that say so.
TEST_F(GoldenReplay, RefusesTheReplayOfAnotherScriptSayingSo) {
  fs::copy_file(kGolden + "/frost_plural_replay.dat", root + "/replay/golden.dat");
  ASSERT_EQ(Run({"play", "script\\wscript_boss\\frost_echo.txt", "replay\\golden.dat", "60"},
                root + "/o.txt"),
            1);
  EXPECT_NE(Err().find("[dialog] ReplayError: このリプレイファイルは別のスクリプトのものです"),
            std::string::npos)
      << Err();
}

}  // namespace
