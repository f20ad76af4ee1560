// The log object: the engine's single logging sink. Lines are kept in memory (the newest
// kLogCapacity of them, for tests and diagnostics) and never shown on screen; QVLAR_LOG=stderr
// also prints them.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "base/window_base.h"

// A window object like the engine's other windows, though it never opens one: its debug
// window's fields were never filled, so nothing of it is shown.
class CError : public CWindowBase {
 public:
  // Enough for a whole start-up and several plays; older lines are dropped first.
  static constexpr size_t kLogCapacity = 4096;
  // Longest formatted line, as the printf-style form has always cut it.
  static constexpr size_t kMaxFormattedLength = 1023;

  CError();
  ~CError() override;

  // Formats printf-style (code page 932 format and arguments). Never pass outside text as the
  // format: use the one-argument form for it.
  int AddLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int AddLog(const std::string& text);
  int SetInfo(const std::string& name, const std::string& value);
  int Update();

  // The kept lines, oldest first (code page 932).
  std::vector<std::string> GetLines() const;
  // The latest value given to SetInfo for a name; empty when none.
  std::string GetInfo(const std::string& name) const;
  void ClearLines();

 private:
  void Keep(std::string line);

  std::deque<std::string> lines_;
  std::vector<std::pair<std::string, std::string>> info_;
  bool to_stderr_ = false;
};

// The log object while it exists (set by its constructor, cleared by its destructor).
extern CError* g_pError;

// Logs through the log object when there is one; does nothing otherwise.
void LogLine(const std::string& text);
