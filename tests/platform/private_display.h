// A private X server for one test (the process tests of every folder): windows there neither
// take nor lose the keyboard focus because of other tests' windows (a window that loses the
// focus pauses the engine). The server never resets: an X server resets when its last client
// leaves, and closes every connection that arrives meanwhile, so a client that connects just
// as another one leaves would die of it.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~PrivateDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Name() const { return display_; }

  // Points this process's DISPLAY at the server until the guard ends (the window system reads
  // it when its first window opens).
  class Use {
   public:
    explicit Use(const PrivateDisplay& d) {
      const char* old = std::getenv("DISPLAY");
      had_ = old != nullptr;
      if (had_) old_ = old;
      setenv("DISPLAY", d.Name().c_str(), 1);
    }
    ~Use() {
      if (had_) {
        setenv("DISPLAY", old_.c_str(), 1);
      } else {
        unsetenv("DISPLAY");
      }
    }

   private:
    bool had_ = false;
    std::string old_;
  };

 private:
  pid_t pid_ = -1;
  std::string display_;
};

