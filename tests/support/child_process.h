// A program that a test starts (the engine, the replay tool, the packer, Stowbox), followed to
// its end. When a wait for it or its exit fails, the test says how it ended: its exit status,
// the signal that killed it, or that it was still running at the deadline. A program killed by
// a signal leaves a core dump in a working folder of its own, and the description carries every
// thread's backtrace read from it by gdb; a program still running at the deadline is shown by
// the backtraces of its live threads. (A crash on a busy machine may not come back: what it
// showed must be in the test's output.)
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace child_test {

// "SIGSEGV" for 11; "signal N" for a number without a name.
std::string SignalName(int signal);

// How a program ended, or that it had not: it compares equal to an exit status when it exited
// with that status, and prints as its description, so `EXPECT_EQ(run.WaitExit(), 0)` says how
// the program ended when it fails.
class ProcessEnd {
 public:
  // Ended with this waitpid status; `details` (a backtrace) follows the description.
  static ProcessEnd Of(int wait_status, const std::string& details = {});
  // Not ended by the deadline.
  static ProcessEnd StillRunning(const std::string& details = {});

  bool Exited() const { return exited_; }
  int ExitStatus() const { return status_; }
  bool Signalled() const { return signal_ != 0; }
  int Signal() const { return signal_; }
  // "exited with status 3", "killed by signal 11 (SIGSEGV), core dumped" and the backtrace
  // that follows, "still running at the deadline".
  const std::string& Describe() const { return text_; }

  bool operator==(int status) const { return exited_ && status_ == status; }
  friend std::ostream& operator<<(std::ostream& out, const ProcessEnd& end) {
    return out << end.text_;
  }
  friend void PrintTo(const ProcessEnd& end, std::ostream* out) { *out << end.text_; }

 private:
  bool exited_ = false;
  int status_ = -1;
  int signal_ = 0;
  std::string text_;
};

class ChildProcess {
 public:
  // Starts the program with the arguments (not counting argv[0], which is the program). In the
  // child, before the program runs, its working folder becomes a new folder of this object's
  // own (where the kernel writes a core named relative to it), core dumps are allowed as far as
  // the hard limit lets them, and `prepare` runs: it sets the environment and the standard
  // streams, with only what may be done after a fork.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::function<void()>& prepare = {});
  // Kills the program if it still runs, and removes the working folder.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // True once the program has ended (it is reaped here, and a core it left is read then).
  bool Ended();
  // Polls the condition until it holds, or the program ended (the condition is asked once
  // more then), or the deadline passed. A failure names `what` and says how the program stands.
  testing::AssertionResult WaitUntil(const std::function<bool()>& condition,
                                     std::chrono::milliseconds timeout, const std::string& what);
  // Waits for the end; at the deadline the end says that the program is still running (and
  // shows its threads), and it is left running.
  ProcessEnd WaitEnd(std::chrono::milliseconds timeout);
  // How the program ended, or (shown with its threads) that it is still running.
  ProcessEnd State();
  // Kills a program still running (a wait's deadline has passed) and reaps it.
  void Kill();

 private:
  std::string program_;
  std::string folder_;
  pid_t pid_ = -1;
  bool ended_ = false;
  // Read once: the program's end, with the backtraces of its core when it left one.
  ProcessEnd end_;
};

// Runs the program to its end, at most `deadline` (then it is killed): how it ended, or that it
// was still running at the deadline.
ProcessEnd RunToEnd(const std::string& program, const std::vector<std::string>& args,
                    const std::function<void()>& prepare, std::chrono::milliseconds deadline);

// Why no core of a program killed here can be read on this machine (core_pattern hands cores
// to a program this harness cannot ask, the hard core limit is 0, gdb is not installed), or ""
// when it can.
std::string WhyNoCoreBacktraces();

}  // namespace child_test
