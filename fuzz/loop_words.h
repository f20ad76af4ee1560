// Whether a KW script text may loop or call routines: the targets that play scripts on hosts
// without a step limit pass such inputs over (running scripts is the script engine's own
// target). The include directive's own word is no routine.
#pragma once

#include <string>

inline bool HasLoopOrRoutine(std::string text) {
  for (size_t at = text.find("#include_function"); at != std::string::npos;
       at = text.find("#include_function", at)) {
    text.erase(at, 17);
  }
  for (const char* word : {"loop", "while", "ascent", "descent", "times", "function", "sub", "task"}) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}
