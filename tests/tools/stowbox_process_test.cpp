// The Stowbox program itself, from a folder of its own under a private X server: its window
// appears, Alt+F4 ends it, and it leaves env.dat and its log beside itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/private_display.h"
#include "platform/cp932.h"
#include "tools_support.h"

namespace {

using namespace std::chrono_literals;

const std::string kProgram = std::string(QV_TEST_BINARY_DIR) + "/stowbox/Stowbox";

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  return out;
}

// The program on the display, its stderr into the file; killed with the object.
class Program {
 public:
  Program(const std::string& binary, const std::string& display, const std::string& err_file)
      : child_(binary, {}, [&] {
          setenv("DISPLAY", display.c_str(), 1);
          setenv("NO_AT_BRIDGE", "1", 1);
          setenv("QVLAR_DIALOGS", "log", 1);
          FILE* err = freopen(err_file.c_str(), "w", stderr);
          (void)err;
        }) {}
  // How it ended (it equals the exit status), or that it was still running at the deadline.
  child_test::ProcessEnd WaitExit(std::chrono::seconds deadline = 60s) {
    return child_.WaitEnd(deadline);
  }
  pid_t Pid() const { return child_.Pid(); }
  std::string State() { return "the program: " + child_.State().Describe(); }

 private:
  child_test::ChildProcess child_;
};

class StowboxProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "Stowbox not built";
    // A copy of its own: env.dat and the log go beside the program.
    std::filesystem::copy_file(kProgram, dir.Path("Stowbox"));
    std::filesystem::permissions(dir.Path("Stowbox"), std::filesystem::perms::owner_all);
  }
  TempDir dir;
};

// The program's window once it is shown, or "" after the deadline.
std::string WaitForWindow(const std::string& x) {
  std::string window;
  auto end = std::chrono::steady_clock::now() + 60s;
  while (window.empty() && std::chrono::steady_clock::now() < end) {
    std::istringstream ids(Shell(x + "xdotool search --onlyvisible --name '^Stowbox zt5$' 2>/dev/null"));
    ids >> window;
    if (window.empty()) std::this_thread::sleep_for(50ms);
  }
  return window;
}

TEST_F(StowboxProcess, TheWindowAppearsAndAltF4EndsTheProgramWithItsSettingsWritten) {
  PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "no X server could be started";
  std::string x = "DISPLAY=" + display.Name() + " ";
  Program p(dir.Path("Stowbox"), display.Name(), dir.Path("err.txt"));
  std::string window = WaitForWindow(x);
  ASSERT_FALSE(window.empty()) << dir.Read("err.txt") << p.State();
  EXPECT_NE(Shell(x + "xdotool getwindowgeometry " + window).find("Geometry: 640x480"), std::string::npos);
  Shell(x + "xdotool windowfocus --sync " + window + " key --clearmodifiers alt+F4");
  EXPECT_EQ(p.WaitExit(), 0) << dir.Read("err.txt");
  EXPECT_EQ(dir.Read("env.dat"), std::string("RecordBufferFile\0\0\0\0", 20));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("Stowbox.log")));
}

TEST_F(StowboxProcess, ATerminationRequestClosesTheWindowAsTheCloseBoxWould) {
  PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "no X server could be started";
  Program p(dir.Path("Stowbox"), display.Name(), dir.Path("err.txt"));
  ASSERT_FALSE(WaitForWindow("DISPLAY=" + display.Name() + " ").empty())
      << dir.Read("err.txt") << p.State();
  kill(p.Pid(), SIGTERM);
  EXPECT_EQ(p.WaitExit(), 0) << dir.Read("err.txt");
  EXPECT_EQ(dir.Read("env.dat"), std::string("RecordBufferFile\0\0\0\0", 20));
}

TEST_F(StowboxProcess, WithoutADisplayItSaysSoAndEnds) {
  Program p(dir.Path("Stowbox"), ":4711", dir.Path("err.txt"));
  EXPECT_EQ(p.WaitExit(), 1);
  EXPECT_NE(dir.Read("err.txt").find("Stowbox: 画面を開けませんでした。"), std::string::npos) << dir.Read("err.txt");
  EXPECT_NE(dir.Read("Stowbox.log").find(cp932::Lit("画面を開けませんでした。") + "\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("env.dat")));
}

}  // namespace
