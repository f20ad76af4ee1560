/*
 * Compiles a token stream into code blocks by recursive descent, with operands emitted before
 * their operators. On entering a block, a pre-pass over a copy of the scanner enters the block's
 * variables and routines into the innermost scope; the real scanner then reads the same text again
 * and emits code that refers to those names by level and slot or by block. Operators become calls
 * of routines found by name, so scripts can replace them. Errors are thrown from any depth and end
 * up in the constructor, which stores them in the error fields.
 */
#include "script/kw_parser.h"

#include "script/kw_messages.h"

namespace kw {

// Counts one level of recursion for the life of a C++ scope. Expressions, signs, exponents and
// block bodies share the one counter, so the limit holds for their sum: the 256th open guard
// passes, the 257th throws. That throw skips the destructor, so depth_ keeps the extra count.
struct nesting_guard {
  explicit nesting_guard(parser& p) : p_(p) {
    if (++p_.depth_ > kMaxNesting) throw parser_error(text(msg::nesting_too_deep));
  }
  ~nesting_guard() { --p_.depth_; }
  nesting_guard(const nesting_guard&) = delete;
  nesting_guard& operator=(const nesting_guard&) = delete;

 private:
  parser& p_;
};

// The scanner must already stand on the first token, because both the pre-pass and the statement
// list look at the current kind before they scan.
parser::parser(script_engine* engine, scanner* lexer, const builtin_scope* builtins)
    : engine_(engine), lex_(lexer), builtins_(builtins) {
  scopes_.push_back(scope{{}, bk_plain});
  try {
    block* top = engine_->get_main_block();
    // The pre-pass comes before any code is emitted, so top-level statements can use routines that
    // are defined further down.
    declare_scope_names(top, 0, {}, false);
    compile_statement_list(top);
    // The statement list can return before the end of the text, and whatever token stopped it is
    // reported here instead of being ignored.
    if (lex_->kind != token_kind::end) throw parser_error(text(msg::leftover_tokens));
  } catch (const parser_error& e) {
    error = true;
    error_message = e.message();
    // The line is where the scanner stood at the throw; the pre-pass copies its own line into lex_
    // first, so this holds for its errors too.
    error_line = lex_->line;
  } catch (const script_limit_error& e) {
    error = true;
    error_message = text(e.kind() == script_limit_error::array_storage ? msg::array_storage
                                                                       : msg::array_nesting);
    error_line = lex_->line;
  }
}

// Searches from the innermost scope outwards, so an inner name hides an outer one and the
// built-ins come last. The pointer leads into a scope's map or to builtin_hit_, which the next
// built-in found overwrites; copy the symbol before compiling anything else.
symbol* parser::lookup(const std::string& name) {
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    auto found = it->names.find(name);
    if (found != it->names.end()) return &found->second;
  }
  if (block* b = builtins_->find(name)) {
    builtin_hit_ = symbol{0, b, -1};
    return &builtin_hit_;
  }
  return nullptr;
}

// Looks at this one scope, not at the enclosing ones, so an inner block may reuse outer names. The
// outermost scope is recognised by address: sc must be the element of scopes_ itself, not a copy.
bool parser::outermost_has(const scope& sc, const std::string& name) const {
  if (sc.names.count(name) != 0) return true;
  // The built-ins share the script's outermost scope: a routine there may not take their names.
  return &sc == &scopes_.front() && builtins_->find(name) != nullptr;
}

symbol* parser::lookup_result() {
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    auto found = it->names.find("result");
    // A routine named result in an inner block is looked through: a return stores into the
    // function's result variable, never into a routine's slot.
    if (found != it->names.end() && found->second.sub == nullptr) return &found->second;
    // A sub or task ends the search even when it is nested in a function, so a return inside it
    // cannot reach that function's result. The test follows the name check, so the routine's own
    // scope is still searched.
    if (it->kind == bk_sub || it->kind == bk_task) return nullptr;
  }
  return nullptr;
}

// Slots are handed out in order: result, parameters, then variables as they appear. For a function
// f(a, b) whose body declares c, result gets 0, a 1, b 2 and c 3, and slot_count becomes 4.
void parser::declare_scope_names(block* owner, int32_t level,
                                 const std::vector<std::string>& parameters, bool has_result) {
  scope& sc = scopes_.back();
  int32_t slot = 0;
  if (has_result) sc.names["result"] = symbol{level, nullptr, slot++};
  for (const std::string& p : parameters) sc.names[p] = symbol{level, nullptr, slot++};

  // Only the copy moves ahead; lex_ stays at the start of the body for the compiling pass.
  scanner s = *lex_;
  // Declarations count only at depth 0. Those inside inner braces belong to blocks that run their
  // own pre-pass when they are compiled.
  int depth = 0;
  try {
    for (;;) {
      token_kind k = s.kind;
      if (k == token_kind::end || k == token_kind::invalid) break;
      if (k == token_kind::open_brace) {
        ++depth;
      } else if (k == token_kind::close_brace) {
        // The block's opening brace was consumed before the call, so its closing brace takes depth
        // from 0 to -1 and ends the pass.
        if (--depth < 0) break;
      } else if (depth == 0 && (k == token_kind::at || k == token_kind::key_function ||
                                k == token_kind::key_sub || k == token_kind::key_task)) {
        s.scan_token();
        if (s.kind != token_kind::identifier) continue;
        if (outermost_has(sc, s.word)) throw parser_error(text(msg::duplicate_routine));
        int32_t kind = (k == token_kind::key_function) ? bk_function
                       : (k == token_kind::key_task)   ? bk_task
                                                       : bk_sub;
        block* b = engine_->new_block(level + 1, kind);
        b->name = s.word;
        b->parent = owner;
        // The key must be taken while the copy still stands on the name; the scan below moves
        // token_start on.
        routine_at_[s.token_start] = b;
        std::string name = s.word;
        s.scan_token();
        int32_t count = 0;
        if ((kind == bk_function || kind == bk_task) && s.kind == token_kind::open_paren) {
          s.scan_token();
          // Parameters are only counted here, each with an optional let or real before it: (let a,
          // b) gives 2. The count stops quietly at the first token that does not fit.
          while (s.kind == token_kind::identifier || s.kind == token_kind::key_let ||
                 s.kind == token_kind::key_real) {
            if (s.kind != token_kind::identifier) {
              s.scan_token();
              if (s.kind != token_kind::identifier) break;
            }
            ++count;
            s.scan_token();
            if (s.kind != token_kind::comma) break;
            s.scan_token();
          }
        }
        // Calls are checked against this count, and it must be known before the definition is
        // compiled because a call may come first. It stays 0 for subs and events.
        b->arguments = count;
        sc.names[name] = symbol{level, b, -1};
        if (kind == bk_task) {
          has_task = true;
          // Marks the declaring block and all its ancestors, which is why a block's parent has to
          // be set before its own pre-pass runs.
          for (block* a = owner; a != nullptr; a = a->parent) a->contains_task = true;
        }
        continue;  // the token after the name has not been looked at yet
      } else if (depth == 0 && (k == token_kind::key_let || k == token_kind::key_real)) {
        s.scan_token();
        if (s.kind != token_kind::identifier) continue;
        if (s.word == "result" && outermost_has(sc, s.word))
          throw parser_error(text(msg::duplicate_variable));
        // A name declared again gets a fresh slot and replaces the earlier entry, so lookups after
        // the pass see the last declaration.
        sc.names[s.word] = symbol{level, nullptr, slot++};
      }
      s.scan_token();
    }
  } catch (const parser_error&) {
    // The constructor reports lex_->line, which still points at the start of the block; without
    // this the error would name that line instead of the faulty declaration's.
    lex_->line = s.line;
    throw;
  }
  owner->slot_count = slot;
}

// The recorded line is the scanner's at this moment. Operands have been read by then, so for an
// expression spread over several lines it can lie below the line where the expression began.
void parser::emit(block* b, opcode op, int32_t level, int32_t slot, block* sub) {
  b->codes.push_back(code{op, lex_->line, level, slot, sub, value()});
}

void parser::emit_constant(block* b, value constant) {
  b->codes.push_back(code{op_push_constant, lex_->line, 0, 0, nullptr, std::move(constant)});
}

void parser::expect(token_kind kind, msg message) {
  if (lex_->kind != kind) throw parser_error(text(message));
  lex_->scan_token();
}

void parser::emit_operator(block* b, const char* routine, int argument_count) {
  // The operator's routine is found by name, so a function of that name declared in an inner
  // scope takes the operator over there. A variable of that name is looked through (it cannot
  // be called), falling back to the registered built-in when it hid the outermost name.
  block* target = nullptr;
  for (auto it = scopes_.rbegin(); it != scopes_.rend() && target == nullptr; ++it) {
    auto found = it->names.find(routine);
    if (found != it->names.end() && found->second.sub != nullptr) target = found->second.sub;
  }
  if (target == nullptr) target = builtins_->find(routine);
  // A script function that takes over an operator must fit its operand count: with a one-parameter
  // add in scope, every + there is refused at compile time.
  if (target == nullptr || target->kind != bk_function || target->arguments != argument_count)
    throw parser_error(text(msg::operator_overridden));
  emit(b, op_call_value, 0, argument_count, target);
}

// ---- expressions ------------------------------------------------------------------------------

void parser::compile_expression(block* b) {
  nesting_guard guard(*this);
  compile_relation(b);
  // Both operators have the same rank and group to the left: a || b && c means (a || b) && c.
  while (lex_->kind == token_kind::and_then || lex_->kind == token_kind::or_else) {
    bool is_and = lex_->kind == token_kind::and_then;
    lex_->scan_token();
    // The copy is for the skip test, so the left value can remain as the result when the right
    // side is skipped. Otherwise op_pop drops it and the right side's value takes its place.
    emit(b, op_dup);
    emit(b, op_group_open);
    emit(b, is_and ? op_skip_if_false : op_skip_if_true);
    emit(b, op_pop);
    compile_relation(b);
    emit(b, op_group_close);
  }
}

void parser::compile_relation(block* b) {
  compile_additive(b);
  // At most one comparison is taken, without a loop, so a < b < c does not chain. The test is
  // chosen before the scan moves past the operator, but emitted after compare, whose result it
  // judges.
  opcode test;
  switch (lex_->kind) {
    case token_kind::equal:
      test = op_test_equal;
      break;
    case token_kind::greater:
      test = op_test_greater;
      break;
    case token_kind::greater_equal:
      test = op_test_greater_equal;
      break;
    case token_kind::less:
      test = op_test_less;
      break;
    case token_kind::less_equal:
      test = op_test_less_equal;
      break;
    case token_kind::not_equal:
      test = op_test_not_equal;
      break;
    case token_kind::assign:
      throw parser_error(text(msg::single_equal));
    default:
      return;
  }
  lex_->scan_token();
  compile_additive(b);
  emit_operator(b, "compare", 2);
  emit(b, test);
}

// Looping rather than recursing makes these operators group to the left: 7 - 2 - 1 emits 7, 2,
// subtract, 1, subtract and gives 4. The tilde has the same rank as plus and minus.
void parser::compile_additive(block* b) {
  compile_multiplicative(b);
  for (;;) {
    const char* routine;
    switch (lex_->kind) {
      case token_kind::tilde:
        routine = "concatenate";
        break;
      case token_kind::plus:
        routine = "add";
        break;
      case token_kind::minus:
        routine = "subtract";
        break;
      default:
        return;
    }
    lex_->scan_token();
    compile_multiplicative(b);
    emit_operator(b, routine, 2);
  }
}

void parser::compile_multiplicative(block* b) {
  compile_unary(b);
  for (;;) {
    const char* routine;
    switch (lex_->kind) {
      case token_kind::asterisk:
        routine = "multiply";
        break;
      case token_kind::slash:
        routine = "divide";
        break;
      case token_kind::percent:
        routine = "remainder";
        break;
      default:
        return;
    }
    lex_->scan_token();
    compile_unary(b);
    emit_operator(b, routine, 2);
  }
}

void parser::compile_unary(block* b) {
  while (lex_->kind == token_kind::plus) lex_->scan_token();
  // A sign covers the whole power to its right, so -2^2 is -(2^2), that is -4. Leading plus signs
  // emit nothing.
  if (lex_->kind == token_kind::minus || lex_->kind == token_kind::exclamation) {
    bool negative = lex_->kind == token_kind::minus;
    lex_->scan_token();
    // A row of signs recurses here without passing through compile_expression, so it needs its own
    // guard.
    nesting_guard guard(*this);
    compile_unary(b);
    emit_operator(b, negative ? "negative" : "not", 1);
    return;
  }
  compile_postfix(b);
}

void parser::compile_postfix(block* b) {
  compile_primary(b);
  if (lex_->kind == token_kind::caret) {
    lex_->scan_token();
    nesting_guard guard(*this);
    // Recursing for the exponent groups to the right: 2^3^2 is 2^(3^2), or 512. The exponent
    // cannot start with a sign, because compile_primary refuses one; it must be written 2^(-1).
    compile_postfix(b);
    emit_operator(b, "power", 2);
    return;
  }
  // Each round works on the value left by the one before, so a[1][2] indexes the element a[1].
  // With a range the call takes three operands: the array, the start and the end.
  while (lex_->kind == token_kind::open_bracket) {
    lex_->scan_token();
    compile_expression(b);
    if (lex_->kind == token_kind::range) {
      lex_->scan_token();
      compile_expression(b);
      emit_operator(b, "slice", 3);
    } else {
      emit_operator(b, "index", 2);
    }
    expect(token_kind::close_bracket, msg::need_close_bracket);
  }
}

void parser::compile_primary(block* b) {
  script_type_manager* types = engine_->get_type_manager();
  switch (lex_->kind) {
    case token_kind::identifier: {
      std::string name = lex_->word;
      symbol* s = lookup(name);
      if (s == nullptr) throw parser_error(name + text(msg::undefined_suffix));
      // Copied because s may point to builtin_hit_, and compiling the arguments can look up
      // another built-in and overwrite it.
      symbol found = *s;
      lex_->scan_token();
      if (found.sub != nullptr) {
        if (found.sub->kind != bk_function) throw parser_error(text(msg::sub_in_expression));
        int count = compile_argument_list(b);
        if (count != found.sub->arguments)
          throw parser_error(name + text(msg::argument_count_suffix));
        emit(b, op_call_value, 0, count, found.sub);
      } else {
        emit(b, op_push_variable, found.level, found.variable);
      }
      return;
    }
    case token_kind::real_literal:
      emit_constant(b, value(types->get_real_type(), lex_->real_value));
      lex_->scan_token();
      return;
    case token_kind::char_literal:
      emit_constant(b, value(types->get_char_type(), lex_->char_value));
      lex_->scan_token();
      return;
    case token_kind::string_literal: {
      wide_string joined = lex_->string_value;
      lex_->scan_token();
      // Neighbouring literals merge into one constant, so "ab" 'c' becomes "abc". The merge starts
      // only from a string literal, and it relies on the scanner filling string_value for a
      // character literal too.
      while (lex_->kind == token_kind::string_literal || lex_->kind == token_kind::char_literal) {
        joined += lex_->string_value;
        lex_->scan_token();
      }
      emit_constant(b, value(types->get_string_type(), joined));
      return;
    }
    case token_kind::open_paren:
      compile_parenthesized(b);
      return;
    case token_kind::open_bracket: {
      lex_->scan_token();
      // An index rather than a pointer, because emitting the elements can reallocate codes.
      size_t start = b->codes.size();
      emit_constant(b, value::new_array(types->get_string_type()));
      int32_t count = 0;
      if (lex_->kind != token_kind::close_bracket) {
        for (;;) {
          compile_expression(b);
          emit_operator(b, "append", 2);
          // The literal's own append knows its start (the lowering folds a ~ [x]).
          b->codes.back().level = 1 + static_cast<int32_t>(start);
          ++count;
          if (lex_->kind != token_kind::comma) break;
          lex_->scan_token();
        }
      }
      // The opening constant is marked as a literal's start and given its length once that is
      // known. For [5, 6] at index 0 the codes are the empty array (level 1, slot 2), 5, append
      // (level 1), 6, append (level 1).
      b->codes[start].level = 1;
      b->codes[start].slot = count;
      expect(token_kind::close_bracket, msg::need_close_bracket);
      return;
    }
    case token_kind::open_abs:
      lex_->scan_token();
      compile_expression(b);
      emit_operator(b, "absolute", 1);
      expect(token_kind::close_abs, msg::need_close_abs);
      return;
    default:
      throw parser_error(text(msg::invalid_term));
  }
}

int parser::compile_argument_list(block* b) {
  // Without parentheses there are no arguments and nothing is consumed, so f and f() compile to
  // the same call.
  if (lex_->kind != token_kind::open_paren) return 0;
  lex_->scan_token();
  int count = 0;
  if (lex_->kind != token_kind::close_paren) {
    for (;;) {
      compile_expression(b);
      ++count;
      if (lex_->kind != token_kind::comma) break;
      lex_->scan_token();
    }
  }
  expect(token_kind::close_paren, msg::need_close_paren);
  return count;
}

void parser::compile_parenthesized(block* b) {
  expect(token_kind::open_paren, msg::need_open_paren);
  compile_expression(b);
  expect(token_kind::close_paren, msg::need_close_paren);
}

// ---- blocks -----------------------------------------------------------------------------------

void parser::compile_block_body(block* b, const std::vector<std::string>& parameters,
                                bool has_result) {
  nesting_guard guard(*this);
  // The brace must be consumed before the pre-pass, which counts depth from inside the body.
  expect(token_kind::open_brace, msg::need_open_brace);
  scopes_.push_back(scope{{}, b->kind});
  declare_scope_names(b, b->level, parameters, has_result);
  for (const std::string& p : parameters) {
    // Looked up after the pre-pass, so the store goes to the slot that the body's own uses of the
    // name will read.
    symbol* s = lookup(p);
    emit(b, op_store, s->level, s->variable);
  }
  compile_statement_list(b);
  // Names end with the block, while the blocks made for its routines stay with the engine and
  // remain callable through the emitted code.
  scopes_.pop_back();
  expect(token_kind::close_brace, msg::need_close_brace);
}

void parser::compile_nested_block(block* enclosing, int32_t kind) {
  block* b = engine_->new_block(enclosing->level + 1, kind);
  // Set before the body is compiled, since a task declared inside walks the parents to mark them.
  b->parent = enclosing;
  compile_block_body(b, {}, false);
  // The call goes into the enclosing block at the point where the nested block stood in the text,
  // so control enters it there.
  emit(enclosing, op_call, 0, 0, b);
}

}  // namespace kw
