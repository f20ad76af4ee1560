/*
 * Turns rows of built-in functions into a lookup scope and compiles script text against it into
 * blocks, events and machine programs. The engine's constructor does the whole job in order: main
 * block, first token, parser, then lowering if parsing succeeded. Errors end up in members for the
 * caller to read.
 */
#include "script/kw_engine.h"

#include "script/kw_lower.h"
#include "script/kw_parser.h"
#include "script/kw_scanner.h"

namespace kw {

builtin_scope::builtin_scope(int host_count, const builtin_entry* host_table) {
  auto enter = [this](const builtin_entry& entry) {
    auto b = std::make_unique<block>();
    b->level = 0;
    b->kind = bk_function;
    b->name = entry.name;
    b->arguments = entry.arguments;
    b->func = entry.function;
    // The map keeps a plain pointer, which stays valid after the move below because blocks_ owns
    // the block on the heap. A repeated name redirects the map; the earlier block stays owned.
    names_[entry.name] = b.get();
    blocks_.push_back(std::move(b));
  };
  const builtin_entry* core = core_builtins();
  for (size_t i = 0; i < core_builtin_count(); ++i) enter(core[i]);
  for (int i = 0; i < host_count; ++i) {
    if (host_table[i].name != nullptr && host_table[i].function != nullptr) enter(host_table[i]);
  }
}

script_engine::script_engine(script_type_manager* type_manager, const std::string& source,
                             int host_count, const builtin_entry* host_table)
    : script_engine(type_manager, source,
                    std::make_shared<const builtin_scope>(host_count, host_table)) {}

script_engine::script_engine(script_type_manager* type_manager, const std::string& source,
                             std::shared_ptr<const builtin_scope> scope)
    : type_manager_(type_manager), scope_(std::move(scope)) {
  // Created before scanning, so a main block exists even when the first token fails.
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
  // Parsing happens inside this constructor, so its results can be moved out right after.
  parser p(this, &lexer, scope_.get());
  events_ = std::move(p.events);
  error_ = p.error;
  error_message_ = p.error_message;
  error_line_ = p.error_line;
  escaping_break_ = p.stray_break_in_routine && p.has_task;
  // Lowering needs the flag just computed and is skipped for a script with errors.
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
