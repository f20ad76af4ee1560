// Program lowering of the compiling engine: turns the blocks' code words into the machine's
// instruction programs (fast paths for the core built-ins, statement blocks folded into their
// enclosing environment, jump targets resolved).
#pragma once

#include <string>

#include "script/kw_engine.h"

namespace kw {

// Lowers every block that runs in an environment of its own. Without folding every block keeps
// its own environment, as the code words describe.
void lower_programs(script_engine& engine, bool fold_blocks);

// The block's machine program, one instruction a line (for tests and for reading what the lowering
// made of a script).
std::string describe_program(const block& b);

// Folding can be switched off for the whole process (tests compare both ways of running).
void set_block_folding(bool enabled);

}  // namespace kw
