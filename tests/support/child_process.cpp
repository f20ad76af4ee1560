#include "support/child_process.h"

#include <glob.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace child_test {
namespace {

using namespace std::chrono_literals;

// gdb reads a core of the engine (its debug information and some twenty threads) in seconds on
// an idle machine; a busy one may take many times that. Past this it is stopped, and what it
// printed so far is kept.
constexpr auto kGdbDeadline = 180s;
// systemd-coredump stores a core a moment after the process has gone.
constexpr auto kCoredumpctlDeadline = 60s;
// A backtrace longer than this is cut (a runaway recursion).
constexpr size_t kMostBacktraceBytes = 200000;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// "120 s", "0.1 s".
std::string Seconds(std::chrono::milliseconds d) {
  std::ostringstream s;
  s << static_cast<double>(d.count()) / 1000.0 << " s";
  return s.str();
}

std::string CorePattern() { return Trimmed(ReadText("/proc/sys/kernel/core_pattern")); }

bool InPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Why a core the pattern hands to a program cannot be read here, or "" when it can: only
// systemd-coredump's can, through coredumpctl.
std::string WhyPipedCoreIsOutOfReach(const std::string& pattern) {
  if (pattern.empty() || pattern[0] != '|') return {};
  if (pattern.find("systemd-coredump") != std::string::npos && InPath("coredumpctl")) return {};
  return "core_pattern hands cores to `" + pattern.substr(1) + "`";
}

// Runs a command (argv[0] looked up in PATH) with its output and errors into `out`; kills it
// at the deadline. True when it exited with status 0.
bool RunCommand(const std::vector<std::string>& argv, const std::string& out,
                std::chrono::milliseconds deadline) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(126);
    dup2(STDOUT_FILENO, STDERR_FILENO);
    if (freopen("/dev/null", "r", stdin) == nullptr) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      std::ofstream(out, std::ios::app)
          << "\n(" << argv[0] << " stopped after " << Seconds(deadline) << ")\n";
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// gdb's report of every thread: of a core of the program, or of the live process.
std::string Backtraces(const std::string& program, const std::string& core, pid_t live,
                       const std::string& folder) {
  if (!InPath("gdb")) return "(no backtrace: gdb is not installed)";
  std::vector<std::string> argv = {
      "gdb", "-nx", "-batch", "-iex", "set debuginfod enabled off", "-iex", "set auto-load off",
      "-ex", "set width 0", "-ex", "set print frame-arguments scalars"};
  if (live <= 0) {
    // The signal and, for a fault, the address.
    argv.insert(argv.end(), {"-ex", "print $_siginfo"});
  }
  argv.insert(argv.end(), {"-ex", "info threads", "-ex", "thread apply all bt"});
  if (live > 0) {
    argv.insert(argv.end(), {"-p", std::to_string(live)});
  } else {
    argv.insert(argv.end(), {program, core});
  }
  const std::string out = folder + "/gdb.txt";
  RunCommand(argv, out, kGdbDeadline);
  // What says nothing about the program: gdb's news of every thread it finds, and its word on
  // every thread of a core that its registers' save area (of a newer processor) is larger
  // than it knows.
  static const std::regex kXstate("warning: Unexpected size of section `\\.reg-xstate/[0-9]+' in "
                                  "core file\\.\n?");
  std::istringstream lines(std::regex_replace(ReadText(out), kXstate, ""));
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("[New LWP", 0) == 0 || line.rfind("[New Thread", 0) == 0) continue;
    kept += line + "\n";
  }
  if (kept.size() > kMostBacktraceBytes) kept = kept.substr(0, kMostBacktraceBytes) + "...\n";
  return Trimmed(kept);
}

// The glob that finds the core the pattern names for the process (its own folder for a
// relative pattern); the parts only the kernel knows match anything.
std::string CoreGlob(const std::string& pattern, pid_t pid, const std::string& folder) {
  std::string g;
  bool has_pid = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '*' || c == '?' || c == '[' || c == '\\') {
      g += '\\';
      g += c;
      continue;
    }
    if (c != '%' || i + 1 == pattern.size()) {
      g += c;
      continue;
    }
    const char spec = pattern[++i];
    if (spec == '%') {
      g += '%';
    } else if (spec == 'p') {
      g += std::to_string(pid);
      has_pid = true;
    } else {
      g += '*';
    }
  }
  std::ifstream uses_pid("/proc/sys/kernel/core_uses_pid");
  int appended = 0;
  if (!has_pid && (uses_pid >> appended) && appended != 0) g += "." + std::to_string(pid);
  return g.empty() || g[0] != '/' ? folder + "/" + g : g;
}

// The core the process left, moved into its folder; "" with the reason when there is none.
std::string FindCore(pid_t pid, const std::string& folder, std::string* why) {
  const std::string pattern = CorePattern();
  const std::string target = folder + "/dumped.core";
  if (!pattern.empty() && pattern[0] == '|') {
    *why = WhyPipedCoreIsOutOfReach(pattern);
    if (!why->empty()) return {};
    const auto end = std::chrono::steady_clock::now() + kCoredumpctlDeadline;
    while (!RunCommand({"coredumpctl", "--no-pager", "-q", "dump", std::to_string(pid),
                        "--output=" + target},
                       folder + "/coredumpctl.txt", kCoredumpctlDeadline)) {
      if (std::chrono::steady_clock::now() > end) {
        *why = "coredumpctl found no core: " + Trimmed(ReadText(folder + "/coredumpctl.txt"));
        return {};
      }
      std::this_thread::sleep_for(500ms);
    }
    return target;
  }
  const std::string g = CoreGlob(pattern.empty() ? "core" : pattern, pid, folder);
  glob_t found{};
  std::string newest;
  if (glob(g.c_str(), 0, nullptr, &found) == 0) {
    struct timespec latest {};
    for (size_t i = 0; i < found.gl_pathc; ++i) {
      struct stat st {};
      if (stat(found.gl_pathv[i], &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (newest.empty() || st.st_mtim.tv_sec > latest.tv_sec ||
          (st.st_mtim.tv_sec == latest.tv_sec && st.st_mtim.tv_nsec > latest.tv_nsec)) {
        newest = found.gl_pathv[i];
        latest = st.st_mtim;
      }
    }
  }
  globfree(&found);
  if (newest.empty()) {
    *why = "no core file matches " + g + " (core_pattern `" + pattern + "`)";
    return {};
  }
  std::error_code ec;
  std::filesystem::rename(newest, target, ec);
  return ec ? newest : target;
}

// Where the core goes when the run asks to keep cores (QVLAR_TEST_CORE_DIR): beside the
// others, named by the program and its process; "" when it is not kept.
std::string KeepCore(const std::string& core, const std::string& program, pid_t pid) {
  const char* dir = std::getenv("QVLAR_TEST_CORE_DIR");
  if (dir == nullptr || *dir == '\0') return {};
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string kept = std::string(dir) + "/" +
                           std::filesystem::path(program).filename().string() + "." +
                           std::to_string(pid) + ".core";
  std::filesystem::rename(core, kept, ec);
  if (ec) {
    ec.clear();
    std::filesystem::copy_file(core, kept, std::filesystem::copy_options::overwrite_existing, ec);
  }
  return ec ? std::string() : kept;
}

// What follows the description of a process that a signal ended: its threads as its core
// shows them, or why there is no core.
std::string SignalDetails(int status, const std::string& program, pid_t pid,
                          const std::string& folder) {
  if (!WIFSIGNALED(status)) return {};
  if (!WCOREDUMP(status)) {
    // Only the signals whose action is a core dump leave one.
    const int s = WTERMSIG(status);
    if (s != SIGSEGV && s != SIGBUS && s != SIGABRT && s != SIGILL && s != SIGFPE &&
        s != SIGQUIT && s != SIGTRAP && s != SIGSYS && s != SIGXCPU && s != SIGXFSZ) {
      return {};
    }
    struct rlimit limit {};
    getrlimit(RLIMIT_CORE, &limit);
    return "(no core was dumped; the hard core size limit is " +
           (limit.rlim_max == RLIM_INFINITY ? std::string("unlimited")
                                            : std::to_string(limit.rlim_max)) +
           ", core_pattern `" + CorePattern() + "`)";
  }
  std::string why;
  const std::string core = FindCore(pid, folder, &why);
  if (core.empty()) return "(no backtrace: " + why + ")";
  std::string text = "backtraces from its core:\n" + Backtraces(program, core, 0, folder);
  const std::string kept = KeepCore(core, program, pid);
  if (!kept.empty()) text += "\n(core kept as " + kept + ")";
  std::error_code ec;
  std::filesystem::remove(core, ec);
  return text;
}

}  // namespace

std::string SignalName(int signal) {
  if (const char* abbrev = sigabbrev_np(signal)) return std::string("SIG") + abbrev;
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) {
    return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  }
  return "signal " + std::to_string(signal);
}

ProcessEnd ProcessEnd::Of(int wait_status, const std::string& details) {
  ProcessEnd end;
  if (WIFEXITED(wait_status)) {
    end.exited_ = true;
    end.status_ = WEXITSTATUS(wait_status);
    end.text_ = "exited with status " + std::to_string(end.status_);
    if (end.status_ == 127) end.text_ += " (the program could not be started)";
  } else if (WIFSIGNALED(wait_status)) {
    end.signal_ = WTERMSIG(wait_status);
    end.text_ = "killed by signal " + std::to_string(end.signal_) + " (" +
                SignalName(end.signal_) + ")" + (WCOREDUMP(wait_status) ? ", core dumped" : "");
  } else {
    end.text_ = "ended with wait status " + std::to_string(wait_status);
  }
  if (!details.empty()) end.text_ += "\n" + details;
  return end;
}

ProcessEnd ProcessEnd::StillRunning(const std::string& details) {
  ProcessEnd end;
  end.text_ = "still running at the deadline";
  if (!details.empty()) end.text_ += "\n" + details;
  return end;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::function<void()>& prepare)
    : program_(program) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                       "/qv_child_XXXXXX";
  if (mkdtemp(folder.data()) != nullptr) folder_ = folder;
  // Everything the child needs is made before the fork.
  std::vector<char*> argv = {const_cast<char*>(program_.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    if (!folder_.empty() && chdir(folder_.c_str()) != 0) _exit(126);
    struct rlimit limit {};
    if (getrlimit(RLIMIT_CORE, &limit) == 0) {
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_CORE, &limit);
    }
    if (prepare) prepare();
    execvp(argv[0], argv.data());
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

bool ChildProcess::Ended() {
  if (ended_) return true;
  if (pid_ <= 0) {
    ended_ = true;
    end_ = ProcessEnd::Of(127 << 8, "(fork failed)");
    return true;
  }
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  ended_ = true;
  end_ = ProcessEnd::Of(status, SignalDetails(status, program_, pid_, folder_));
  return true;
}

testing::AssertionResult ChildProcess::WaitUntil(const std::function<bool()>& condition,
                                                 std::chrono::milliseconds timeout,
                                                 const std::string& what) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return testing::AssertionSuccess();
    if (Ended()) {
      if (condition()) return testing::AssertionSuccess();
      return testing::AssertionFailure()
             << what << " did not come; the program " << end_.Describe();
    }
    if (std::chrono::steady_clock::now() > end) {
      return testing::AssertionFailure()
             << what << " did not come within " << Seconds(timeout) << "; the program is "
             << State().Describe();
    }
    std::this_thread::sleep_for(20ms);
  }
}

ProcessEnd ChildProcess::WaitEnd(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!Ended()) {
    if (std::chrono::steady_clock::now() > end) return State();
    std::this_thread::sleep_for(20ms);
  }
  return end_;
}

ProcessEnd ChildProcess::State() {
  if (Ended()) return end_;
  return ProcessEnd::StillRunning("its threads:\n" +
                                  Backtraces(program_, {}, pid_, folder_.empty() ? "/tmp" : folder_));
}

void ChildProcess::Kill() {
  if (Ended()) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  ended_ = true;
  end_ = ProcessEnd::Of(status);
}

ProcessEnd RunToEnd(const std::string& program, const std::vector<std::string>& args,
                    const std::function<void()>& prepare, std::chrono::milliseconds deadline) {
  ChildProcess child(program, args, prepare);
  ProcessEnd end = child.WaitEnd(deadline);
  child.Kill();
  return end;
}

std::string WhyNoCoreBacktraces() {
  if (!InPath("gdb")) return "gdb is not installed";
  struct rlimit limit {};
  if (getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_max == 0) {
    return "the hard core size limit is 0";
  }
  return WhyPipedCoreIsOutOfReach(CorePattern());
}

}  // namespace child_test
