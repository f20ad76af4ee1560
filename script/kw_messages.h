// Messages of the compiling engine (scanner, parser, machine, core built-ins): the one table of
// the texts that scripts' authors see in compile and run-time error boxes.
#pragma once

#include <string>

namespace kw {

enum class msg {
  // scanner
  char_length,
  lone_period,
  bad_escape,
  open_literal,
  // parser: declarations and expressions
  leftover_tokens,
  duplicate_routine,
  duplicate_variable,
  undefined_suffix,
  sub_in_expression,
  argument_count_suffix,
  operator_overridden,
  invalid_term,
  need_close_bracket,
  need_close_abs,
  need_open_paren,
  need_close_paren,
  single_equal,
  nesting_too_deep,
  // parser: statements
  need_open_brace,
  need_close_brace,
  need_identifier,
  event_too_deep,
  sub_parameters,
  need_parameter,
  need_in,
  need_range,
  need_equal,
  variable_called,
  not_in_function,
  store_to_routine,
  // machine
  unassigned_variable,
  type_change,
  call_too_deep,
  too_many_environments,
  step_limit,
  work_limit,
  interrupted,
  stack_fault,
  array_storage,
  array_nesting,
  reentrant_call,
  // core built-ins
  predecessor_type,
  successor_type,
  type_mismatch,
  length_mismatch,
  compare_types,
  compare_too_large,
  index_not_array,
  has_fraction,
  out_of_range,
  index_write_not_array,
  slice_not_array,
  slice_start_fraction,
  slice_end_fraction,
  erase_not_array,
  erase_fraction,
  append_not_array,
  concatenate_not_array,
};

// The message as code page 932 bytes; converted once and kept.
const std::string& text(msg id);

}  // namespace kw
