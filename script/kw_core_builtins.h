// Core built-in functions of the compiling engine: the 28 functions every KW script sees in its
// outermost scope, through which the parser compiles every operator.
#pragma once

#include "script/kw_code.h"
#include "script/kw_engine.h"

namespace kw {
namespace core {

// Exposed so that the program lowering can recognise them and give the machine a fast path for
// real operands; every fast path falls back to these with the same arguments.
value* b_true(value* result, script_machine* machine, int argc, value* argv);
value* b_false(value* result, script_machine* machine, int argc, value* argv);
value* b_pi(value* result, script_machine* machine, int argc, value* argv);
value* length(value* result, script_machine* machine, int argc, value* argv);
value* logical_not(value* result, script_machine* machine, int argc, value* argv);
value* negative(value* result, script_machine* machine, int argc, value* argv);
value* predecessor(value* result, script_machine* machine, int argc, value* argv);
value* successor(value* result, script_machine* machine, int argc, value* argv);
value* round(value* result, script_machine* machine, int argc, value* argv);
value* truncate(value* result, script_machine* machine, int argc, value* argv);
value* ceil(value* result, script_machine* machine, int argc, value* argv);
value* floor(value* result, script_machine* machine, int argc, value* argv);
value* absolute(value* result, script_machine* machine, int argc, value* argv);
value* add(value* result, script_machine* machine, int argc, value* argv);
value* subtract(value* result, script_machine* machine, int argc, value* argv);
value* multiply(value* result, script_machine* machine, int argc, value* argv);
value* divide(value* result, script_machine* machine, int argc, value* argv);
value* remainder(value* result, script_machine* machine, int argc, value* argv);
value* power(value* result, script_machine* machine, int argc, value* argv);
value* index(value* result, script_machine* machine, int argc, value* argv);
value* index_write(value* result, script_machine* machine, int argc, value* argv);
value* slice(value* result, script_machine* machine, int argc, value* argv);
value* erase(value* result, script_machine* machine, int argc, value* argv);
value* append(value* result, script_machine* machine, int argc, value* argv);
value* concatenate(value* result, script_machine* machine, int argc, value* argv);
value* compare(value* result, script_machine* machine, int argc, value* argv);
value* assert_(value* result, script_machine* machine, int argc, value* argv);

// The checks of index! (array, whole index, bounds) with its messages; false after raising the
// error on the machine. The element store of the machine runs them in place of the call.
bool check_index_write(script_machine* machine, const value& array, const value& position);

// -1, 0 or 1 as compare gives for two reals.
inline int compare_reals(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace core
}  // namespace kw
