// Test support for the compiling engine: compiles and runs small KW scripts with a test-only
// built-in table (print, and a suspending wait) and collects what they print.
#pragma once

#include <string>
#include <vector>

#include "script/kw_engine.h"
#include "script/kw_machine.h"

namespace kw_test {

struct outcome {
  bool compile_error = false;
  bool run_error = false;
  std::string message;  // UTF-8
  int line = 0;
  std::string printed;  // every print, each followed by a space
};

// The test host: what print writes, and how often wait suspended.
struct host {
  std::vector<std::string> lines;
  int waits = 0;
};

// print(x): appends as_string(x) to the host's lines. wait(n): suspends n times, then returns.
const kw::builtin_entry* test_table();
int test_table_count();

// Runs the top level, then each event in order (resuming a suspended machine until it is done).
outcome run(const std::string& utf8_source, const std::vector<std::string>& events = {});

std::string utf8(const std::string& cp932_text);

}  // namespace kw_test
