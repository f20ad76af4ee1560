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

