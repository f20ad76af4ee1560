// Private helpers shared by the interpreter's source files: the nesting guard and the filling of
// its message texts.
#pragma once

#include <initializer_list>
#include <string>

#include "script/script_base.h"

// Counts one level of nesting for as long as it lives; `ok` is false when the level is too deep
// (the caller then reports and unwinds).
class CScriptBase::DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ok = ++depth_ <= kMaxNestingDepth; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool ok;

 private:
  int& depth_;
};

// A message text (UTF-8 literal) in code page 932 with its "%s" and "%d" filled in order by the
// given texts. Names and paths may be long and hold any bytes, so nothing is cut; a code page
// 932 trail byte is never '%', so the scan cannot split a character.
std::string ScriptBaseFill(const char* utf8Text, std::initializer_list<std::string> arguments);
