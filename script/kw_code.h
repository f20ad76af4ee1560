// Code words of the compiling engine: the parser's 30 opcodes and the machine instructions they
// are lowered to. This is the one place where the instruction set is written down.
#pragma once

#include <cstdint>

#include "script/kw_value.h"

namespace kw {

struct block;
class script_machine;

// A built-in: fills *result (void allowed) from argc argument handles, first argument first, and
// returns result. It must not keep argv. It reaches its host through the machine's owner.
using native_function = value* (*)(value* result, script_machine* machine, int argc, value* argv);

// The parser's code words, as every block holds them ("top" is the last value on the stack of
// the running environment).
//
//  no. opcode                    operands           effect
//   0  op_store                  level, slot        variable = top (store rule); pop
//   1  op_store_through          (target variable)  element handle below top = top (store rule);
//                                                   pop twice
//   2  op_break                                     leave the nearest loop body outward
//   3  op_return                                    end the routine outward
//   4  op_call                   block, n           call, result discarded
//   5  op_call_value             block, n           call, result pushed
//   6  op_group_open                                marks a group for the skips
//   7  op_group_close                               ends a group
//   8  op_skip_if_true                              pop; if true, skip
//   9  op_skip_if_false                             pop; if false, skip
//  10  op_skip_to_close                             skip to the group's close
//  11  op_test_equal                                top = (as_real(top) == 0)
//  12  op_test_greater                              top = (as_real(top) > 0)
//  13  op_test_greater_equal                        top = (as_real(top) >= 0)
//  14  op_test_less                                 top = (as_real(top) < 0)
//  15  op_test_less_equal                           top = (as_real(top) <= 0)
//  16  op_test_not_equal                            top = (as_real(top) != 0)
//  17  op_dup                                       push top
//  18  op_dup_pair                                  push the value below top, then top
//  19  op_exit_unless_positive                      leave the loop unless top > 0; pop
//  20  op_jump_back              target             instruction index = target
//  21  op_count_down                                top > 0: top = top - 1, else leave the loop
//  22  op_exit_unless_negative                      leave the loop unless top < 0; pop
//  23  op_exit_unless_true                          pop; leave the loop unless it was true
//  24  op_pop                                       pop
//  25  op_push_constant          constant           push the constant (level 1 marks the empty
//                                                   array that starts an array literal of
//                                                   slot elements)
//  26  op_push_variable          level, slot        push the variable (never stored: error)
//  27  op_push_variable_unique   level, slot        make the variable unique, then push it
//  28  op_swap                                      exchange top and the value below
//  29  op_yield                                     pass control to the previous task
enum opcode : int32_t {
  op_store,
  op_store_through,
  op_break,
  op_return,
  op_call,
  op_call_value,
  op_group_open,
  op_group_close,
  op_skip_if_true,
  op_skip_if_false,
  op_skip_to_close,
  op_test_equal,
  op_test_greater,
  op_test_greater_equal,
  op_test_less,
  op_test_less_equal,
  op_test_not_equal,
  op_dup,
  op_dup_pair,
  op_exit_unless_positive,
  op_jump_back,
  op_count_down,
  op_exit_unless_negative,
  op_exit_unless_true,
  op_pop,
  op_push_constant,
  op_push_variable,
  op_push_variable_unique,
  op_swap,
  op_yield,
};

// One code word as the parser emits it.
struct code {
  opcode op;
  int32_t line;      // source line when the word was emitted
  int32_t level;     // variable level; jump target for op_jump_back; for op_store_through the
                     // level of the element store's variable (used by the machine); 1 on the
                     // start of an array literal, 1 + the start's index on its appends
  int32_t slot;      // variable slot; argument count for the calls
  block* sub;        // called block for op_call and op_call_value
  value constant;    // pushed by op_push_constant; void otherwise
};

// Machine instructions. Each block that runs in an environment of its own gets a program of
// these, lowered from its code words and those of the statement blocks folded into it (blocks
// that declare no task share their enclosing environment: their variables are frame slots that
// are cleared when the block is left, and break and return find them in the block's region
// table). "idx" is a frame slot index, "hops" the number of static links walked to reach the
// environment holding a variable or the static parent of a callee.
//
//  instruction           operands               effect
//  x_end                                        the environment ends
//  x_push_local          idx                    push frame[idx] (never stored: error)
//  x_push_outer          hops, idx              the same in an enclosing environment
//  x_push_global         idx                    the same in the top-level environment
//  x_push_unique_local   idx                    make frame[idx] unique, then push it
//  x_push_unique_outer   hops, idx
//  x_push_unique_global  idx
//  x_store_local         idx                    frame[idx] = top (store rule); pop
//  x_store_outer         hops, idx
//  x_store_global        idx
//  x_copy_to_local       idx                    frame[idx] = top without the rule (a loop
//                                               variable's fresh slot); nothing popped
//  x_clear               idx, count             frame[idx .. idx+count) = void (block left)
//  x_push_constant       constant               push the constant
//  x_pop, x_dup, x_dup_pair, x_swap             as op_pop, op_dup, op_dup_pair, op_swap
//  x_skip_if_true        target                 pop; if true, jump to target
//  x_skip_if_false       target                 pop; if false, jump to target
//  x_jump                target                 jump (op_skip_to_close)
//  x_test                test                   top = comparison of as_real(top) with 0
//  x_count_down          target                 op_count_down, leaving to target
//  x_exit_unless_positive target
//  x_exit_unless_negative target
//  x_exit_unless_true    target
//  x_jump_back           target                 jump; counts a step
//  x_break, x_return, x_yield                   as op_break, op_return, op_yield
//  x_call_native         fn, n, wants           call a built-in
//  x_call_script         callee, n, wants, hops call a sub, function or event block
//  x_call_task           callee, n, hops        start a task
//  x_negative, x_not,    fn                     core built-in with a fast path for reals (or
//    x_successor,                               booleans); falls back to fn with the same
//    x_predecessor,                             arguments
//    x_compare
//  x_ascent_test         fn, target             dup_pair, compare/2, exit_unless_positive
//  x_descent_test        fn, target             dup_pair, compare/2, exit_unless_negative
//  x_element_ref                                the checks of index!/2; array and index stay
//                                               on the stack for the store
//  x_store_through       hops, idx, b           element store into the variable at hops, idx
//                                               (b 0: a replaced index! made the handle, only
//                                               the store rule is checked)
//  x_append_store        fn, hops, idx, scope   append/2 then store to the variable; appends
//  x_concat_store        fn, hops, idx, scope   concatenate/2 then store; both grow the
//                                               variable's array in place when it is the only
//                                               other holder
//  x_fault                                      a word the lowering could not place (never
//                                               made by the parser): run-time error
//  x_call_light          callee, n, wants, hops call a routine whose frame lives on the task's
//                                               value stack (its arguments become its first
//                                               frame slots where they stand)
//  x_leave               result                 a frame on the value stack ends; the slot of
//                                               the result (none: 0xFFFFFFFF) is pushed when
//                                               the caller wants it
//
// Operand forms: the lowering gives x_arith_* (sub: the kind, 0 add .. 5 power) and x_cmp the
// opcode of their operands' shape, so that the machine reads the operands without decoding
// them: s the stack, v a variable (frame or top-level frame, by the source bits of "mode"), k
// the constant; the fields are those of the generic form, which the machine falls back to for
// anything but two reals. x_cmp's forms keep the test as a mask in mode bits 8-10 (bit 8 + n:
// true when compare gives n - 1).
//  x_arith_ss, _sv, _sk, _vv, _vk, _kv    remainder and power (the kind read from sub)
//  x_cmp_ss, _sv, _sk, _vv, _vk, _kv
//  x_add_ss .. _kv, x_sub_*, x_mul_*, x_div_*   the four commonest kinds, one opcode each
//  x_acc_add_mul, x_acc_add_index               x_accumulate's v = v + a * b and v = v + a[b]
//                                               with a and b variables
//  x_index_vv                                   x_index2 of two variables
//
// Fused forms of the commonest sequences (made only where no jump lands inside the sequence and
// its words share one line, so errors and their lines are those of the words they replace).
// Operand sources in "mode": 0 the stack, 1 frame[idx], 2 the top-level frame[idx], 3 the
// constant; stack operands come first (the left one, or both).
//  x_arith_add ..        mode, a, b, c          operands a and b added (subtracted, ...); the
//    x_arith_power                              result pushed, or stored into c (mode bits
//                                               4-5: 1 frame, 2 top-level frame)
//  x_index2              mode, a, b             index/2 of operands a and b, result pushed
//  x_cmp                 test, mode, a, b, c    compare/2 and a test of operands a and b; the
//                                               boolean pushed, or (mode bit 6) a jump to c
//                                               when it is false, or (bit 7) when it is true
//  x_move                mode, a, c             variable or constant a stored into c (store
//                                               rule; mode bits 4-5 as x_arith)
//  x_ascent_enter        target, c              x_ascent_test, then x_copy_to_local c
//  x_descent_enter       target, c              x_descent_test, x_predecessor, x_copy_to_local c
//  x_step_back           target                 x_successor, then x_jump_back
//  x_push_void                                  push the void value (a placeholder)
//  x_concat_one_store    hops, idx, scope       a = a ~ [x] with [a, placeholder, x] on the
//                                               stack: x appended to the variable's array, in
//                                               place when the variable is its only other holder
//  x_element_ref2        mode, a, b             x_push_unique_local or _global of a, the push of
//                                               b, and x_element_ref
// The back edges of loops whose head is one of the fused heads run the head themselves and jump
// into the body (b keeps the head's line for its errors):
//  x_ascent_next         body, line, c          x_step_back, then x_ascent_enter's work
//  x_descent_next        body, line, c          x_jump_back, then x_descent_enter's work
//  x_count_next          body                   x_jump_back, then x_count_down's work
//  x_accumulate          kind, mode, a, b, c    v = v op (a op2 b) or v = v op a[b] for the
//                                               variable v at c (mode: the inner operands' sources
//                                               in bits 0-3, op2 in bits 4-6 (6: index), v's
//                                               frame in bits 8-9)
enum xop : uint8_t {
  x_end,
  x_push_local,
  x_push_outer,
  x_push_global,
  x_push_unique_local,
  x_push_unique_outer,
  x_push_unique_global,
  x_store_local,
  x_store_outer,
  x_store_global,
  x_copy_to_local,
  x_clear,
  x_push_constant,
  x_pop,
  x_dup,
  x_dup_pair,
  x_swap,
  x_skip_if_true,
  x_skip_if_false,
  x_jump,
  x_test,
  x_count_down,
  x_exit_unless_positive,
  x_exit_unless_negative,
  x_exit_unless_true,
  x_jump_back,
  x_break,
  x_return,
  x_yield,
  x_call_native,
  x_call_script,
  x_call_task,
  x_negative,
  x_not,
  x_successor,
  x_predecessor,
  x_compare,
  x_ascent_test,
  x_descent_test,
  x_element_ref,
  x_store_through,
  x_append_store,
  x_concat_store,
  x_fault,
  x_arith_add,
  x_arith_subtract,
  x_arith_multiply,
  x_arith_divide,
  x_arith_remainder,
  x_arith_power,
  x_index2,
  x_cmp,
  x_move,
  x_ascent_enter,
  x_descent_enter,
  x_step_back,
  x_push_void,
  x_concat_one_store,
  x_element_ref2,
  x_ascent_next,
  x_descent_next,
  x_count_next,
  x_accumulate,
  x_call_light,
  x_leave,
  x_arith_ss,
  x_arith_sv,
  x_arith_sk,
  x_arith_vv,
  x_arith_vk,
  x_arith_kv,
  x_cmp_ss,
  x_cmp_sv,
  x_cmp_sk,
  x_cmp_vv,
  x_cmp_vk,
  x_cmp_kv,
  x_add_ss,
  x_add_sv,
  x_add_sk,
  x_add_vv,
  x_add_vk,
  x_add_kv,
  x_sub_ss,
  x_sub_sv,
  x_sub_sk,
  x_sub_vv,
  x_sub_vk,
  x_sub_kv,
  x_mul_ss,
  x_mul_sv,
  x_mul_sk,
  x_mul_vv,
  x_mul_vk,
  x_mul_kv,
  x_div_ss,
  x_div_sv,
  x_div_sk,
  x_div_vv,
  x_div_vk,
  x_div_kv,
  x_acc_add_mul,
  x_acc_add_index,
  x_index_vv,
};

// Jump targets are kept as distances (target index - the jumping instruction's index, as an
// int32 in the field) once a program is lowered.
// Back jumps, for leaving a loop by break: every instruction that jumps to a loop's head.
inline bool is_back_jump(xop op) {
  return op == x_jump_back || op == x_step_back || op == x_ascent_next || op == x_descent_next ||
         op == x_count_next;
}

// Operand sources and destinations of the fused forms.
enum operand_source : uint8_t { src_stack = 0, src_local = 1, src_global = 2, src_constant = 3 };
constexpr uint16_t kModeStoreShift = 4;
constexpr uint16_t kModeJumpIfFalse = 1u << 6;
constexpr uint16_t kModeJumpIfTrue = 1u << 7;
constexpr uint16_t kModeTestShift = 8;

// Comparison of a real with 0, in the order of op_test_equal .. op_test_not_equal.
enum test_kind : uint8_t { t_equal, t_greater, t_greater_equal, t_less, t_less_equal, t_not_equal };

// Variable location kinds for the fused stores (x_append_store, x_concat_store).
enum var_scope : uint8_t { vs_local, vs_outer, vs_global };

struct xcode {
  xop op;
  uint8_t sub;    // test kind, "wants result" flag, or var_scope
  uint16_t hops;
  int32_t line;
  uint32_t a;     // frame index, jump target or argument count
  uint32_t b;     // second operand: count for x_clear, argument count for fused calls
  uint32_t c;     // destination of the fused forms
  union {
    const value* constant;
    block* callee;
    native_function fn;
  };
};

// A statement block folded into its host's program: [begin, end) are program indices.
struct inline_region {
  uint32_t begin;
  uint32_t end;
  int32_t kind;         // 0 plain, 1 loop body
  uint32_t clear_from;  // frame slots to clear when the region is left by break or return
  uint32_t clear_count;
  uint32_t loop_exit;   // loop bodies: just past the loop's back jump in the host program
};

}  // namespace kw
