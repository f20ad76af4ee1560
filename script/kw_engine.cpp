#include "script/kw_engine.h"

#include "script/kw_lower.h"
#include "script/kw_parser.h"
#include "script/kw_scanner.h"

namespace kw {

script_engine::script_engine(script_type_manager* type_manager, const std::string& source,
                             int host_count, const builtin_entry* host_table)
    : type_manager_(type_manager) {
  main_block_ = new_block(0, bk_plain);
  scanner lexer(source.c_str(), false);
  try {
    lexer.scan_token();
  } catch (const parser_error& e) {
    error_ = true;
    error_message_ = e.message();
    error_line_ = lexer.line;
    return;
  }
  parser p(this, &lexer, host_count, host_table);
  events_ = std::move(p.events);
  error_ = p.error;
  error_message_ = p.error_message;
  error_line_ = p.error_line;
  escaping_break_ = p.stray_break_in_routine && p.has_task;
  if (!error_) lower_programs(*this, !escaping_break_);
}

script_engine::~script_engine() = default;

event_handle script_engine::find_event(const std::string& name) const {
  auto it = events_.find(name);
  return it == events_.end() ? event_handle() : event_handle(this, it->second);
}

block* script_engine::new_block(int32_t level, int32_t kind) {
  blocks_.push_back(std::make_unique<block>());
  block* b = blocks_.back().get();
  b->level = level;
  b->kind = kind;
  b->codes.reserve(4);
  return b;
}

}  // namespace kw
