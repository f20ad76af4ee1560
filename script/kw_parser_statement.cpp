// Statement compiler of the parser: statement lists, routine definitions and the compound
// statements, appending the code words the script machine runs.
#include "script/kw_messages.h"
#include "script/kw_parser.h"

namespace kw {

namespace {

// Lists the tokens that, right after a name, begin a store to it. The open bracket counts too,
// since a statement that starts with an indexed name can only be an element store.
// compile_name_statement uses this to refuse a store to a routine before it tries to read
// arguments.
bool is_store_token(token_kind k) {
  switch (k) {
    case token_kind::assign:
    case token_kind::open_bracket:
    case token_kind::increment:
    case token_kind::decrement:
    case token_kind::add_assign:
    case token_kind::subtract_assign:
    case token_kind::multiply_assign:
    case token_kind::divide_assign:
    case token_kind::remainder_assign:
    case token_kind::power_assign:
      return true;
    default:
      return false;
  }
}

// Gives the routine name that emit_operator needs for a compound assignment, so += becomes a call
// of "add". Null means that the token is no compound assignment, and the caller has to test for
// it.
const char* compound_routine(token_kind k) {
  switch (k) {
    case token_kind::add_assign:
      return "add";
    case token_kind::subtract_assign:
      return "subtract";
    case token_kind::multiply_assign:
      return "multiply";
    case token_kind::divide_assign:
      return "divide";
    case token_kind::remainder_assign:
      return "remainder";
    case token_kind::power_assign:
      return "power";
    default:
      return nullptr;
  }
}

}  // namespace

// Compiles statements until it meets a token that cannot start one, and leaves that token current.
// It raises no error for it: the caller decides whether a closing brace, the end of the text or
// something else is acceptable there.
void parser::compile_statement_list(block* b) {
  for (;;) {
    bool simple = true;
    switch (lex_->kind) {
      case token_kind::identifier:
        compile_name_statement(b);
        break;
      case token_kind::key_let:
      case token_kind::key_real:
        compile_declaration(b);
        break;
      case token_kind::key_break:
        lex_->scan_token();
        note_break();
        emit(b, op_break);
        break;
      case token_kind::key_return:
        compile_return(b);
        break;
      case token_kind::key_yield:
        lex_->scan_token();
        emit(b, op_yield);
        break;
      case token_kind::at:
      case token_kind::key_function:
      case token_kind::key_sub:
      case token_kind::key_task:
        compile_definition(b);
        simple = false;
        break;
      case token_kind::key_alternative:
        compile_alternative(b);
        simple = false;
        break;
      case token_kind::key_ascent:
        compile_ascent_descent(b, true);
        simple = false;
        break;
      case token_kind::key_descent:
        compile_ascent_descent(b, false);
        simple = false;
        break;
      case token_kind::key_if:
        compile_if(b);
        simple = false;
        break;
      case token_kind::key_local:
        lex_->scan_token();
        compile_nested_block(b, bk_plain);
        simple = false;
        break;
      case token_kind::key_loop:
        compile_loop(b);
        simple = false;
        break;
      case token_kind::key_times:
        compile_times(b);
        simple = false;
        break;
      case token_kind::key_while:
        compile_while(b);
        simple = false;
        break;
      // An empty statement goes straight back to the top, past the separator test below, so a run
      // such as ;; is accepted.
      case token_kind::semicolon:
        lex_->scan_token();
        continue;
      default:
        return;
    }
    // A simple statement needs a semicolon before the next one. Without it the list ends here,
    // which suits "x = 1 }" and leaves the second name of "x = 1 y = 2" to the caller. After a
    // compound statement the semicolon is optional.
    if (simple) {
      if (lex_->kind != token_kind::semicolon) return;
      lex_->scan_token();
    } else if (lex_->kind == token_kind::semicolon) {
      lex_->scan_token();
    }
  }
}

// Searches the scopes from the innermost outwards, passing over plain blocks. Meeting a loop first
// means the break has a loop to leave; meeting a routine first means it has none inside that
// routine, and the flag records this. If the scopes run out, nothing is recorded.
void parser::note_break() {
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    if (it->kind == bk_loop) return;
    if (it->kind == bk_sub || it->kind == bk_function || it->kind == bk_task) {
      stray_break_in_routine = true;
      return;
    }
  }
}

void parser::compile_name_statement(block* b) {
  std::string name = lex_->word;
  symbol* s = lookup(name);
  if (s == nullptr) throw parser_error(name + text(msg::undefined_suffix));
  // The copy keeps level and variable for the emits that follow compile_expression, whatever
  // happens by then to the table that the pointer leads into.
  symbol found = *s;
  lex_->scan_token();
  token_kind k = lex_->kind;
  if (found.sub != nullptr) {
    if (is_store_token(k)) throw parser_error(text(msg::store_to_routine));
    int count = compile_argument_list(b);
    // The count must match exactly, as the call code below carries it to the machine together with
    // the routine's block.
    if (count != found.sub->arguments) throw parser_error(name + text(msg::argument_count_suffix));
    emit(b, op_call, 0, count, found.sub);
    return;
  }
  switch (k) {
    case token_kind::assign:
      lex_->scan_token();
      compile_expression(b);
      emit(b, op_store, found.level, found.variable);
      return;
    case token_kind::open_bracket:
      lex_->scan_token();
      // For "a[2] = 5" the codes are: push a, push 2, index!, push 5, store through a. The element
      // is therefore picked before the right side is evaluated. One index followed by a plain = is
      // the accepted form.
      emit(b, op_push_variable_unique, found.level, found.variable);
      compile_expression(b);
      emit_operator(b, "index!", 2);
      expect(token_kind::close_bracket, msg::need_close_bracket);
      expect(token_kind::assign, msg::need_equal);
      compile_expression(b);
      // The element store's variable rides along in the operands: the machine writes the
      // element into that variable's array.
      emit(b, op_store_through, found.level, found.variable);
      return;
    case token_kind::increment:
    case token_kind::decrement:
      lex_->scan_token();
      // The step is a read, a one-operand routine and a store, so "n++" becomes push n, successor,
      // store n.
      emit(b, op_push_variable, found.level, found.variable);
      emit_operator(b, k == token_kind::increment ? "successor" : "predecessor", 1);
      emit(b, op_store, found.level, found.variable);
      return;
    default:
      break;
  }
  // k still holds the token that followed the name. Anything that is no store at all ends here as
  // an attempt to call a variable.
  const char* routine = compound_routine(k);
  if (routine == nullptr) throw parser_error(text(msg::variable_called));
  lex_->scan_token();
  // The old value goes on the stack before the right side, which makes it the left operand: "x -=
  // 2" computes subtract(x, 2). The whole expression is the right operand, so "x *= 2 + 1"
  // multiplies by 3.
  emit(b, op_push_variable, found.level, found.variable);
  compile_expression(b);
  emit_operator(b, routine, 2);
  emit(b, op_store, found.level, found.variable);
}

// Compiles the initializer of a declaration. No symbol is created here: the name must already be
// found by lookup when the store is emitted. Without an initializer no code is emitted and the
// name is not looked up.
void parser::compile_declaration(block* b) {
  lex_->scan_token();
  if (lex_->kind != token_kind::identifier) throw parser_error(text(msg::need_identifier));
  // Kept in a copy because scanning the initializer overwrites the scanner's word.
  std::string name = lex_->word;
  lex_->scan_token();
  if (lex_->kind != token_kind::assign) return;
  lex_->scan_token();
  compile_expression(b);
  symbol* s = lookup(name);
  if (s == nullptr || s->sub != nullptr) throw parser_error(name + text(msg::undefined_suffix));
  emit(b, op_store, s->level, s->variable);
}

void parser::compile_return(block* b) {
  lex_->scan_token();
  token_kind k = lex_->kind;
  // A semicolon, closing brace or end of text means a return without a value. Any other token must
  // start an expression, whose value goes into the result variable before op_return: "return 5;"
  // gives push 5, store, return.
  if (k != token_kind::semicolon && k != token_kind::close_brace && k != token_kind::end) {
    symbol* r = lookup_result();
    if (r == nullptr) throw parser_error(text(msg::not_in_function));
    symbol found = *r;
    compile_expression(b);
    emit(b, op_store, found.level, found.variable);
  }
  emit(b, op_return);
}

// Compiles the body of an event, sub, function or task into a block that already exists. The block
// is found by the address of the routine's name in the source text, so the scanner must be reading
// the same text buffer that filled routine_at_.
void parser::compile_definition(block* b) {
  token_kind k = lex_->kind;
  lex_->scan_token();
  if (lex_->kind != token_kind::identifier) throw parser_error(text(msg::need_identifier));
  // This has to come before the next scan_token, which moves token_start off the name.
  auto found = routine_at_.find(lex_->token_start);
  if (found == routine_at_.end()) throw parser_error(text(msg::need_identifier));
  block* routine = found->second;
  std::string name = lex_->word;
  lex_->scan_token();
  std::vector<std::string> parameters;
  if (k == token_kind::at || k == token_kind::key_sub) {
    if (k == token_kind::at) {
      if (b->level != 0) throw parser_error(text(msg::event_too_deep));
      // Events are entered by name for use from outside the code. The assignment replaces an entry
      // that is already there under the same name.
      events[name] = routine;
    }
    // Events and subs may have an empty pair of parentheses or none. Their parameter list stays
    // empty either way.
    if (lex_->kind == token_kind::open_paren) {
      lex_->scan_token();
      if (lex_->kind != token_kind::close_paren) throw parser_error(text(msg::sub_parameters));
      lex_->scan_token();
    }
  } else if (lex_->kind == token_kind::open_paren) {
    lex_->scan_token();
    // Each parameter is a name with an optional let or real before it. The condition is tested
    // again after a comma, so "(a, let b)" gives two names and a comma directly before the closing
    // parenthesis is also accepted.
    while (lex_->kind == token_kind::identifier || lex_->kind == token_kind::key_let ||
           lex_->kind == token_kind::key_real) {
      if (lex_->kind != token_kind::identifier) {
        lex_->scan_token();
        if (lex_->kind != token_kind::identifier) throw parser_error(text(msg::need_parameter));
      }
      parameters.push_back(lex_->word);
      lex_->scan_token();
      if (lex_->kind != token_kind::comma) break;
      lex_->scan_token();
    }
    expect(token_kind::close_paren, msg::need_close_paren);
  }
  compile_block_body(routine, parameters, k == token_kind::key_function);
}

// Compiles a whole if chain into one group. "if (a) {X} else {Y}" becomes group open, a, skip if
// false, X, skip to close, Y, group close. The skips carry no address and nothing is patched
// later, so the group codes and the skip between the branches must stay in exactly this order.
void parser::compile_if(block* b) {
  lex_->scan_token();
  emit(b, op_group_open);
  compile_parenthesized(b);
  emit(b, op_skip_if_false);
  compile_nested_block(b, bk_plain);
  while (lex_->kind == token_kind::key_else) {
    lex_->scan_token();
    emit(b, op_skip_to_close);
    // An else-if adds its condition to the same group, which is why one close at the end serves a
    // chain of any length. A plain else leaves the loop, so no further else can follow it.
    if (lex_->kind == token_kind::key_if) {
      lex_->scan_token();
      compile_parenthesized(b);
      emit(b, op_skip_if_false);
      compile_nested_block(b, bk_plain);
    } else {
      compile_nested_block(b, bk_plain);
      break;
    }
  }
  emit(b, op_group_close);
}

// Compiles a selection whose subject value waits on the stack while the cases are tried. The outer
// group spans all cases; each case has an inner group for its list of values. Each way out has its
// own pop for the subject, so the stack is level again at the outer close.
void parser::compile_alternative(block* b) {
  script_type_manager* types = engine_->get_type_manager();
  lex_->scan_token();
  compile_parenthesized(b);
  emit(b, op_group_open);
  while (lex_->kind == token_kind::key_case) {
    lex_->scan_token();
    expect(token_kind::open_paren, msg::need_open_paren);
    emit(b, op_group_open);
    for (;;) {
      // Each comparison works on a duplicate of the subject. The boolean is doubled as well: the
      // skip uses one, and the other is either left as the case's result or popped before the next
      // value. With subject 2 and "case (1, 2)", the first false is popped and the second true
      // stays.
      emit(b, op_dup);
      compile_expression(b);
      emit_operator(b, "compare", 2);
      emit(b, op_test_equal);
      emit(b, op_dup);
      emit(b, op_skip_if_true);
      emit(b, op_pop);
      if (lex_->kind != token_kind::comma) break;
      lex_->scan_token();
    }
    expect(token_kind::close_paren, msg::need_close_paren);
    // Reached when no value matched. It puts one false where a match would have left its true, so
    // the skip after the inner group finds one boolean on either path.
    emit_constant(b, value(types->get_boolean_type(), false));
    emit(b, op_group_close);
    emit(b, op_skip_if_false);
    // The subject goes before the body runs, so the body starts with nothing of this statement
    // left on the stack.
    emit(b, op_pop);
    compile_nested_block(b, bk_plain);
    emit(b, op_skip_to_close);
  }
  if (lex_->kind == token_kind::key_others) {
    lex_->scan_token();
    emit(b, op_pop);
    compile_nested_block(b, bk_plain);
  } else {
    // With no others branch the subject still has to be removed when no case matched.
    emit(b, op_pop);
  }
  emit(b, op_group_close);
}

// Compiles both forms of loop. With a count, the number is computed once and stays on the stack
// under the body, and the jump goes back to op_count_down. Without one, the jump goes back to the
// body itself and the emitted codes hold no test, so leaving is up to the body.
void parser::compile_loop(block* b) {
  const int32_t head = lex_->line;  // the back jump's line: errors of the loop name its head
  lex_->scan_token();
  if (lex_->kind == token_kind::open_paren) {
    compile_parenthesized(b);
    int32_t back = static_cast<int32_t>(b->codes.size());
    emit(b, op_count_down);
    compile_nested_block(b, bk_loop);
    emit(b, op_jump_back, back);
    // This must follow the emit directly, as it changes the last code word.
    b->codes.back().line = head;
    // Removes the counter, which stays on the stack when the loop ends.
    emit(b, op_pop);
  } else {
    int32_t back = static_cast<int32_t>(b->codes.size());
    compile_nested_block(b, bk_loop);
    emit(b, op_jump_back, back);
    b->codes.back().line = head;
  }
}

// Produces the same codes as a counted loop; the word loop before the body is optional, so "times
// (3) loop {...}" equals "loop (3) {...}".
void parser::compile_times(block* b) {
  const int32_t head = lex_->line;  // the back jump's line: errors of the loop name its head
  lex_->scan_token();
  compile_parenthesized(b);
  int32_t back = static_cast<int32_t>(b->codes.size());
  emit(b, op_count_down);
  if (lex_->kind == token_kind::key_loop) lex_->scan_token();
  compile_nested_block(b, bk_loop);
  emit(b, op_jump_back, back);
  b->codes.back().line = head;
  emit(b, op_pop);
}

void parser::compile_while(block* b) {
  const int32_t head = lex_->line;  // the back jump's line: errors of the loop name its head
  lex_->scan_token();
  // Taken before the condition, unlike in the counted loops, so the condition is computed anew on
  // each round. The test leaves nothing behind, hence no pop at the end.
  int32_t back = static_cast<int32_t>(b->codes.size());
  compile_parenthesized(b);
  emit(b, op_exit_unless_true);
  if (lex_->kind == token_kind::key_loop) lex_->scan_token();
  compile_nested_block(b, bk_loop);
  emit(b, op_jump_back, back);
  b->codes.back().line = head;
}

// Compiles a counting loop over a half-open range: "ascent (i in 1..4)" runs the body with 1, 2, 3
// and "descent (i in 1..4)" with 3, 2, 1. Both bounds are computed once, and the limit and the
// running counter stay on the stack for the whole loop.
void parser::compile_ascent_descent(block* b, bool ascent) {
  const int32_t head = lex_->line;
  lex_->scan_token();
  expect(token_kind::open_paren, msg::need_open_paren);
  if (lex_->kind == token_kind::key_let || lex_->kind == token_kind::key_real) lex_->scan_token();
  if (lex_->kind != token_kind::identifier) throw parser_error(text(msg::need_identifier));
  std::string counter = lex_->word;
  lex_->scan_token();
  if (lex_->kind != token_kind::key_in) throw parser_error(text(msg::need_in));
  lex_->scan_token();
  compile_expression(b);
  if (lex_->kind != token_kind::range) throw parser_error(text(msg::need_range));
  lex_->scan_token();
  compile_expression(b);
  expect(token_kind::close_paren, msg::need_close_paren);
  if (lex_->kind == token_kind::key_loop) lex_->scan_token();

  // The bounds arrive as low, high. Ascent counts the low one, so it has to be on top; descent
  // counts the high one, which is there already.
  if (ascent) emit(b, op_swap);
  // The jump target lies after the swap, because swapping again on each round would exchange limit
  // and counter.
  int32_t back = static_cast<int32_t>(b->codes.size());
  emit(b, op_dup_pair);
  emit_operator(b, "compare", 2);
  // The comparison is limit against counter. For 1..4 ascent goes on while 4 is above the counter
  // and stops at 4. Descent goes on while 1 is below it and steps down before the body, so it
  // starts at 3 and still runs with 1.
  if (ascent) {
    emit(b, op_exit_unless_positive);
  } else {
    emit(b, op_exit_unless_negative);
    emit_operator(b, "predecessor", 1);
  }
  emit(b, op_dup);
  // The body is a block of its own, one level deeper, called with the duplicated counter as its
  // argument. The argument count here, the one-name parameter list and the 1 in the call code must
  // agree.
  block* body = engine_->new_block(b->level + 1, bk_loop);
  body->parent = b;
  body->arguments = 1;
  compile_block_body(body, {counter}, false);
  emit(b, op_call, 0, 1, body);
  if (ascent) emit_operator(b, "successor", 1);
  emit(b, op_jump_back, back);
  b->codes.back().line = head;
  // The two pops remove the counter and the limit.
  emit(b, op_pop);
  emit(b, op_pop);
}

}  // namespace kw
