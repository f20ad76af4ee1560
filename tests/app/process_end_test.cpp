// How the process tests tell how a program they started ended: its exit status, the signal that
// killed it, or that it was still running at the deadline; and an engine killed by a signal in
// its play, whose failing waits carry the signal and the backtrace of each of its threads from
// its core.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "process_support.h"
#include "support/child_process.h"

namespace {

using namespace process_test;
using child_test::ChildProcess;
using child_test::ProcessEnd;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ProcessEndTest, SaysTheExitStatusTheSignalOrThatTheProgramStillRuns) {
  struct Row {
    const char* what;
    const char* shell;
    const char* says;
    int exit_status;  // -1: it did not exit
  } rows[] = {
      {"an exit", "exit 3", "exited with status 3", 3},
      {"a clean exit", "exit 0", "exited with status 0", 0},
      {"a signal without a core", "kill -TERM $$", "killed by signal 15 (SIGTERM)", -1},
      {"a program missing", nullptr, "exited with status 127 (the program could not be started)",
       127},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ChildProcess child(row.shell != nullptr ? "/bin/sh" : "/nonexistent/program",
                       row.shell != nullptr ? std::vector<std::string>{"-c", row.shell}
                                            : std::vector<std::string>{});
    const ProcessEnd end = child.WaitEnd(120s);
    EXPECT_EQ(end.Describe(), row.says);
    if (row.exit_status >= 0) {
      EXPECT_EQ(end, row.exit_status);
      EXPECT_FALSE(end == row.exit_status + 1);
    } else {
      EXPECT_FALSE(end.Exited());
      EXPECT_FALSE(end == 0);
    }
  }
  // A wait for what never comes, while the program runs on: the deadline is short and always
  // met, since the program sleeps for ten minutes.
  ChildProcess sleeper("/bin/sleep", {"600"});
  const testing::AssertionResult waited = sleeper.WaitUntil([] { return false; }, 100ms, "a file");
  EXPECT_FALSE(waited);
  EXPECT_NE(std::string(waited.message()).find("a file did not come within 0.1 s; the program is "
                                               "still running at the deadline"),
            std::string::npos)
      << waited.message();
  const ProcessEnd running = sleeper.WaitEnd(100ms);
  EXPECT_FALSE(running.Exited());
  EXPECT_FALSE(running.Signalled());
  EXPECT_EQ(running.Describe().rfind("still running at the deadline\nits threads:\n", 0), 0u)
      << running.Describe();
}

class EngineEndTest : public EngineFolderTest {
 protected:
  void SetUp() override { MakeFolder("qv_engine_end"); }
};

// Killed in its play, with the render thread, the mixer and the rasterizer's threads running.
TEST_F(EngineEndTest, AnEngineKilledByASignalIsShownWithTheBacktraceOfEveryThread) {
  const std::string why = child_test::WhyNoCoreBacktraces();
  if (!why.empty()) GTEST_SKIP() << "no core backtraces on this machine: " << why;
  Write("script/boss.txt", kStillBossScript);
  // The sanitized build's engine would catch the signal, report and exit, without a core: here
  // it dies of it as the plain build does (the setting means nothing to the plain build).
  EngineRun run =
      Start({"QVLAR_PLAY=script\\boss.txt", "ASAN_OPTIONS=handle_segv=0:disable_coredump=0"});
  ASSERT_TRUE(run.WaitFor(kStageStarted)) << run.Err();
  ASSERT_EQ(kill(run.Pid(), SIGSEGV), 0);

  // A wait that fails because the engine died says how.
  const testing::AssertionResult waited = run.WaitFor("a line the engine never prints");
  ASSERT_FALSE(waited);
  const std::string said = waited.message();
  EXPECT_EQ(said.find("the log line \"a line the engine never prints\" did not come; the program "
                      "killed by signal 11 (SIGSEGV), core dumped\nbacktraces from its core:\n"),
            0u)
      << said;
  // Every thread, among them the engine's main thread and its render thread.
  EXPECT_NE(said.find("Program terminated with signal SIGSEGV"), std::string::npos) << said;
  EXPECT_GE(Count(said, "\nThread "), 3) << said;
  EXPECT_NE(said.find(" main ("), std::string::npos) << said;
  EXPECT_NE(said.find("ThreadDevice::RenderLoop"), std::string::npos) << said;

  // The end, as the exit's check sees it: the same description, read once.
  const ProcessEnd end = run.WaitExit();
  EXPECT_TRUE(end.Signalled());
  EXPECT_EQ(end.Signal(), SIGSEGV);
  EXPECT_FALSE(end == 0);
  EXPECT_NE(said.find(end.Describe()), std::string::npos) << end.Describe();
}

}  // namespace
