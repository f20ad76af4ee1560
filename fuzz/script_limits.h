// The limits under which the fuzz targets run scripts: to libFuzzer a slow input is a hang, so
// one input's work has a bound, not only its steps. A game sets none of them.
#pragma once

#include <cstdint>

#include "script/kw_value.h"
#include "script/script_base.h"

// Elements of work one input's KW machines may do together (copied, allocated, converted to
// text, compared): many times what any corpus script needs, and a quarter of a second at most
// in the fuzz build, where a character of text or an element compared costs some 200 ns. A
// loop-free script does as much in one line (the text of a tree of shared arrays, a
// comparison) as a loop does in its steps.
constexpr uint64_t kFuzzWorkLimit = uint64_t{1} << 20;

// Statements and loop passes of one run of an older-language script (an event or a block):
// enough for every statement of a small text several times over, where the game allows
// seconds of work.
constexpr int64_t kFuzzWScriptSteps = 20000;

// Called at the start of each input: the work is counted anew.
inline void StartScriptInput() { kw::set_work_limit(kFuzzWorkLimit); }
