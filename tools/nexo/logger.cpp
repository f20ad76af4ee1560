#include "tools/nexo/logger.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "tools/nexo/file.h"
#include "tools/nexo/text.h"

namespace nexo {
namespace {
// Set before the worker thread exists and cleared after it ended; atomic all the same, since
// both threads read it.
std::atomic<Logger*> g_top{nullptr};
}  // namespace

LocalTime LocalTime::Now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  localtime_r(&ts.tv_sec, &t);
  LocalTime out;
  out.year = t.tm_year + 1900;
  out.month = t.tm_mon + 1;
  out.day = t.tm_mday;
  out.hour = t.tm_hour;
  out.minute = t.tm_min;
  out.second = t.tm_sec;
  out.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return out;
}

void Logger::Write(const LocalTime& time, std::string text) {
  _Write(time, text);
  for (RefCountPtr<Logger>& child : children_) child->Write(time, text);
}

Logger::~Logger() {
  Logger* self = this;
  g_top.compare_exchange_strong(self, nullptr);
  children_.clear();
}

void Logger::Write(std::string text) { Write(LocalTime::Now(), std::move(text)); }

void Logger::WriteTop(const std::string& text) {
  if (Logger* top = g_top.load()) top->Write(text);
}

void Logger::SetTop(Logger* logger) { g_top = logger; }
Logger* Logger::GetTop() { return g_top.load(); }

bool FileLogger::Initialize(bool enable) { return Initialize(std::string(), enable); }

bool FileLogger::Initialize(const std::string& path, bool enable) {
  enabled_ = enable;
  std::string p = path.empty() ? GetModuleDirectory() + GetModuleName() + ".log" : path;
  return Initialize(p);
}

bool FileLogger::Initialize(const std::string& path) {
  if (!enabled_) return false;
  Lock hold(lock_);
  path_ = path;
  File file(path_);
  if (!file.IsExists()) {
    file.CreateDirectory();
    file.Create();
    file.Close();
  }
  backup_path_ = path_ + "_";
  return true;
}

void FileLogger::Clear() {
  if (!enabled_) return;
  Lock hold(lock_);
  ::unlink(path_.c_str());
  ::unlink(backup_path_.c_str());
  File file(path_);
  file.Create();
}

std::string FileLogger::FormatLine(const LocalTime& t, const std::string& text) {
  return Format("%.4d/%.2d/%.2d %.2d:%.2d:%.2d.%.3d ", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.millisecond) +
         text + "\r\n";
}

void FileLogger::_Write(const LocalTime& time, const std::string& text) {
  if (!enabled_) return;
  Lock hold(lock_);
  std::string line = FormatLine(time, text);
  // An existing regular file only: a removed log stays removed until the next start, and a
  // link left in its place is not written through. One appending write per line keeps lines
  // whole when two programs share the log.
  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  int64_t size = fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  if (size > maximum_size_) {
    fsync(fd);
    ::close(fd);
    ::rename(path_.c_str(), backup_path_.c_str());
    File fresh(path_);
    fresh.Create();
    return;
  }
  ::close(fd);
}

}  // namespace nexo
