// Parser of the compiling engine: compiles the tokens of one KW script into the code blocks of a
// script engine in one pass (scopes, the declaration pre-pass and expressions in kw_parser.cpp,
// statements in kw_parser_statement.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/kw_engine.h"
#include "script/kw_messages.h"
#include "script/kw_scanner.h"

namespace kw {

struct symbol {
  int32_t level;
  block* sub;        // the routine's block; none for a variable
  int32_t variable;  // slot of a variable; -1 for routines
};

struct scope {
  std::unordered_map<std::string, symbol> names;
  int32_t kind;  // kind of the block that opened it; 0 for the outermost scope
};

// Blocks and expressions nest at most this deep: deeper texts are refused with a compile error
// rather than exhausting the C stack of the recursive descent.
constexpr int kMaxNesting = 256;

class parser {
 public:
  // Runs the whole compilation against the kind's built-in scope. Never throws; read the error
  // fields and the event map.
  parser(script_engine* engine, scanner* lexer, const builtin_scope* builtins);

  bool error = false;
  std::string error_message;
  int32_t error_line = 0;
  std::map<std::string, block*> events;
  // A break outside any loop of its routine leaves through the routine's caller; with tasks such
  // a break can reach an environment that has moved on, so statement blocks are then never
  // folded into their enclosing environment (see the machine's program lowering).
  bool stray_break_in_routine = false;
  bool has_task = false;

  symbol* lookup(const std::string& name);
  symbol* lookup_result();
  void declare_scope_names(block* owner, int32_t level, const std::vector<std::string>& parameters,
                           bool has_result);
  void emit_operator(block* b, const char* routine, int argument_count);

  void compile_expression(block* b);
  void compile_relation(block* b);
  void compile_additive(block* b);
  void compile_multiplicative(block* b);
  void compile_unary(block* b);
  void compile_postfix(block* b);
  void compile_primary(block* b);
  int compile_argument_list(block* b);
  void compile_parenthesized(block* b);

  void compile_statement_list(block* b);
  void compile_block_body(block* b, const std::vector<std::string>& parameters, bool has_result);
  void compile_nested_block(block* enclosing, int32_t kind);

 private:
  friend struct nesting_guard;
  void emit(block* b, opcode op, int32_t level = 0, int32_t slot = 0, block* sub = nullptr);
  void emit_constant(block* b, value constant);
  void expect(token_kind kind, msg message);
  void compile_name_statement(block* b);
  void compile_declaration(block* b);
  void compile_return(block* b);
  void compile_definition(block* b);
  void compile_if(block* b);
  void compile_alternative(block* b);
  void compile_loop(block* b);
  void compile_times(block* b);
  void compile_while(block* b);
  void compile_ascent_descent(block* b, bool ascent);
  void note_break();

  // A name of the script's outermost scope that is taken already, its own or a built-in's.
  bool outermost_has(const scope& sc, const std::string& name) const;

  script_engine* engine_;
  scanner* lex_;
  // The built-ins: the names below the script's outermost scope. A declaration of the script's
  // top level hides a built-in of its name.
  const builtin_scope* builtins_;
  // scopes_.front() is the script's top level.
  std::vector<scope> scopes_;
  // Filled by lookup for a built-in found below the script's scopes.
  symbol builtin_hit_{0, nullptr, -1};
  // Blocks made by the pre-pass, keyed by the position of the routine's name in the text (the
  // definition finds its block there even when a later declaration hid the name).
  std::unordered_map<const char*, block*> routine_at_;
  int depth_ = 0;
};

}  // namespace kw
