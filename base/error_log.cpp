/*
 * Collects log lines in a bounded queue and named values in a separate list. Both AddLog forms end
 * in Keep, which prints the line first if stderr output was chosen at construction. LogLine
 * reaches the current object through g_pError, so code can log before one exists or after it is
 * gone.
 */
#include "base/error_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp932.h"

CError* g_pError = nullptr;

CError::CError() {
  const char* mode = std::getenv("QVLAR_LOG");
  to_stderr_ = mode != nullptr && std::strcmp(mode, "stderr") == 0;
  g_pError = this;
}

CError::~CError() {
  // If a newer object has taken over the pointer, destroying an older one must leave it
  // registered.
  if (g_pError == this) g_pError = nullptr;
}

int CError::AddLog(const char* format, ...) {
  char buf[kMaxFormattedLength + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  Keep(buf);
  return 0;
}

int CError::AddLog(const std::string& text) {
  Keep(text);
  return 0;
}

int CError::SetInfo(const std::string& name, const std::string& value) {
  // Overwriting in place keeps names unique, so GetInfo can stop at its first match.
  for (auto& [n, v] : info_) {
    if (n == name) {
      v = value;
      return 0;
    }
  }
  info_.emplace_back(name, value);
  return 0;
}

int CError::Update() { return 0; }

std::vector<std::string> CError::GetLines() const { return {lines_.begin(), lines_.end()}; }

std::string CError::GetInfo(const std::string& name) const {
  for (const auto& [n, v] : info_) {
    if (n == name) return v;
  }
  return {};
}

void CError::ClearLines() { lines_.clear(); }

void CError::Keep(std::string line) {
  if (to_stderr_) std::fprintf(stderr, "[log] %s\n", cp932::ToUtf8(line).c_str());
  // Dropping before appending keeps the queue from exceeding kLogCapacity.
  if (lines_.size() >= kLogCapacity) lines_.pop_front();
  lines_.push_back(std::move(line));
}

void LogLine(const std::string& text) {
  if (g_pError != nullptr) g_pError->AddLog(text);
}
