// The host side of a script run: nexo::ScriptClient with its sources, arguments, result and
// common data, the error report nexo::ScriptException with its source excerpt, and the client
// table of 46 built-ins. As with the operator table, nothing in the tool calls it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "tools/nexo/random_provider.h"
#include "tools/nexo/ref_count_ptr.h"
#include "tools/nexo/script_common_data.h"
#include "tools/nexo/script_value.h"

namespace nexo {

class ScriptSourceMap {
 public:
  struct Entry {
    int32_t first_line = 0;  // lines of the source text, from 1
    int32_t last_line = 0;
    int32_t first_file_line = 0;  // of the file that gave the range; not read here
    int32_t last_file_line = 0;
    std::string path;
  };
  virtual ~ScriptSourceMap() = default;
  void Add(const Entry& e) { entries_.push_back(e); }
  // The first entry whose range holds the line; the last entry when none does; zeros with an
  // empty path when the map is empty.
  Entry GetEntry(int32_t line) const;
  std::string GetPath(int32_t line) const { return GetEntry(line).path; }

 private:
  std::vector<Entry> entries_;
};

class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  std::string path;
  std::string text;  // code page 932, the whole text that was compiled
  RefCountPtr<ScriptEngine> engine;
  RefCountPtr<ScriptSourceMap> source_map;
};

class ScriptException : public std::exception {
 public:
  explicit ScriptException(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// The calling thread's id as the client records it.
int32_t CurrentThreadId();

class ScriptClient {
 public:
  virtual ~ScriptClient() = default;

  // Report the error at the machine's current line, resp. at line: throws ScriptException.
  [[noreturn]] void RaiseError(const std::string& message);
  [[noreturn]] void RaiseErrorAt(int32_t line, const std::string& message);
  // Up to 127 bytes of the source text from the start of the line.
  std::string GetSourceExcerpt(int32_t line) const;
  // Raises "メインスレッド以外では実行できません。" on the machine when called off the main thread;
  // does not stop the caller.
  void CheckMainThread();
  // A string of the main source's engine.
  ScriptValue CreateStringValue(const std::string& text) const;
  // An array of strings; an empty vector gives the empty string.
  ScriptValue CreateStringArrayValue(const std::vector<std::string>& texts) const;

  bool error_raised = false;
  RefCountPtr<ScriptSource> main_source;
  ScriptMachine* machine = nullptr;
  RandomProvider* random = nullptr;
  ScriptCommonDataManager* common_data = nullptr;
  int32_t main_thread_id = -1;  // negative: any thread may draw
  std::vector<ScriptValue> arguments;
  ScriptValue result;
};

constexpr int kScriptClientFunctionCount = 46;
extern const ScriptFunctionEntry ScriptClientFunctionTable[kScriptClientFunctionCount];

}  // namespace nexo
