// The library's logging: nexo::Logger stamps each message with the local time and hands it to
// its own output and its child loggers; nexo::FileLogger appends the stamped lines to a text
// file (code page 932, CR LF) and moves the file aside when it grows past 10 MiB. One logger is
// the process-wide top logger, through which every part of the tool writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/nexo/ref_count_ptr.h"
#include "tools/nexo/thread.h"

namespace nexo {

// A local date and time to the millisecond.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  static LocalTime Now();
};

class Logger {
 public:
  Logger() = default;
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // This logger's output first, then each child's, in order. Takes no lock: each output locks
  // itself.
  virtual void Write(const LocalTime& time, std::string text);
  // Clears the top-logger pointer when this is the top logger.
  virtual ~Logger();
  // Nothing calls it.
  virtual bool IsReady() { return true; }
  // With the local time now.
  virtual void Write(std::string text);

  void AddChild(RefCountPtr<Logger> child) { children_.push_back(child); }

  // Writes through the top logger; nothing when there is none.
  static void WriteTop(const std::string& text);
  static void SetTop(Logger* logger);
  static Logger* GetTop();

 protected:
  virtual void _Write(const LocalTime& time, const std::string& text) = 0;
  CriticalSection lock_;

 private:
  std::vector<RefCountPtr<Logger>> children_;
};

class FileLogger : public Logger {
 public:
  static constexpr int32_t kMaximumSize = 10485760;

  FileLogger() = default;
  ~FileLogger() override = default;

  // Initialize(empty path, enable).
  bool Initialize(bool enable);
  // Sets the enabled flag; an empty path becomes the program's folder + its name + ".log".
  bool Initialize(const std::string& path, bool enable);
  // False while disabled. Creates the log file (and its folders) when it does not exist; an
  // existing log is appended to. The backup is the log's path + "_".
  bool Initialize(const std::string& path);
  // Deletes the log and its backup and starts an empty log.
  void Clear();

  bool IsEnabled() const { return enabled_; }
  const std::string& GetPath() const { return path_; }
  const std::string& GetBackupPath() const { return backup_path_; }
  // The stamped line as it is written.
  static std::string FormatLine(const LocalTime& time, const std::string& text);

 protected:
  void _Write(const LocalTime& time, const std::string& text) override;

 private:
  bool enabled_ = false;
  std::string path_;
  std::string backup_path_;
  int32_t maximum_size_ = kMaximumSize;
};

}  // namespace nexo
