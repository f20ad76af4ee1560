// The code words the parser emits: operator routines and their order, the statement shapes.
#include <gtest/gtest.h>

#include <string>

#include "kw_test_support.h"
#include "script/kw_engine.h"

namespace {

// Words with operands worth checking are written out one by one; the others are named by their op
// value alone.
std::string describe(const kw::code& c) {
  switch (c.op) {
    case kw::op_push_constant:
      return "push " + kw_test::utf8(kw::to_mbcs(c.constant.as_string()));
    case kw::op_push_variable:
      // The pair is level and slot: 0:1 is the second variable of the main block, 1:0 the first
      // one of a routine declared in it.
      return "var " + std::to_string(c.level) + ":" + std::to_string(c.slot);
    case kw::op_push_variable_unique:
      return "var! " + std::to_string(c.level) + ":" + std::to_string(c.slot);
    case kw::op_store:
      return "store " + std::to_string(c.level) + ":" + std::to_string(c.slot);
    case kw::op_call:
      // The number is the argument count. Unnamed statement blocks appear as "call /0", or "call
      // /1" when a range loop passes its variable.
      return "call " + c.sub->name + "/" + std::to_string(c.slot);
    case kw::op_call_value:
      // A call that leaves a value has no "call " in front, so add/2 in an expression differs from
      // call f/0 as a statement.
      return c.sub->name + "/" + std::to_string(c.slot);
    default: {
      // The list is indexed by the numeric op, so its order has to follow the op values. Names of
      // ops handled above must stay too, or those after them would shift.
      static const char* names[] = {
          "store", "store_through", "break", "return", "call", "call_value", "open", "close",
          "skip_if_true", "skip_if_false", "skip_to_close", "test_eq", "test_gt", "test_ge",
          "test_lt", "test_le", "test_ne", "dup", "dup_pair", "exit_unless_positive",
          "jump_back", "count_down", "exit_unless_negative", "exit_unless_true", "pop", "push",
          "var", "var!", "swap", "yield"};
      std::string s = names[c.op];
      // For this word the level field holds the index of the code word to go back to: "push
      // 2|count_down|call /0|jump_back 1" returns to count_down.
      if (c.op == kw::op_jump_back) s += " " + std::to_string(c.level);
      return s;
    }
  }
}

// The main block's code words, "|"-separated (the constants of real literals shortened).
std::string main_code(const std::string& source, kw::script_engine** keep = nullptr) {
  // One manager serves all engines made here and lives until the program ends, so an engine handed
  // out through keep can still use it.
  static kw::script_type_manager types;
  // The engine is deleted below unless the caller passes keep; then the caller owns it and has to
  // delete it.
  auto* e = new kw::script_engine(&types, source, kw_test::test_table_count(), kw_test::test_table());
  std::string out;
  if (e->get_error()) {
    out = "error: " + kw_test::utf8(e->get_error_message());
  } else {
    // Bodies of routines and statement blocks are not listed; they show as the calls that enter
    // them.
    for (const kw::code& c : e->get_main_block()->codes) {
      if (!out.empty()) out += "|";
      std::string d = describe(c);
      // "push 2.000000" reads as "push 2"
      auto dot = d.find(".000000");
      // The cut runs from the dot to the end and applies to words that begin with "push ", so
      // names and slots are left alone. An empty array constant stays as "push " with nothing
      // behind it.
      if (d.rfind("push ", 0) == 0 && dot != std::string::npos) d.erase(dot);
      out += d;
    }
  }
  if (keep != nullptr) {
    *keep = e;
  } else {
    delete e;
  }
  return out;
}

TEST(KwParser, OperatorsCompileToTheirRoutinesInPrecedenceOrder) {
  // Power groups from the right: 3 ^ 2 is worked out first, so both power words come after the
  // three pushes.
  EXPECT_EQ(main_code("let x = 2 ^ 3 ^ 2;"), "push 2|push 3|push 2|power/2|power/2|store 0:0");
  EXPECT_EQ(main_code("let x = 2 * 3 + 4;"), "push 2|push 3|multiply/2|push 4|add/2|store 0:0");
  // Subtraction groups from the left, so the first subtract comes before the third operand is
  // loaded.
  EXPECT_EQ(main_code("let a; let x = a - a - a;"),
            "var 0:0|var 0:0|subtract/2|var 0:0|subtract/2|store 0:1");
  // The minus is applied after the power, which makes the value -4 and not 4.
  EXPECT_EQ(main_code("let x = - 2 ^ 2;"), "push 2|push 2|power/2|negative/1|store 0:0");
  // A unary plus emits nothing. The operators % and / share a level and run left to right, and ~
  // comes last.
  EXPECT_EQ(main_code("let x = ! + + 1 ~ 2 % 3 / 4;"),
            "push 1|not/1|push 2|push 3|remainder/2|push 4|divide/2|concatenate/2|store 0:0");
  EXPECT_EQ(main_code("let a; let x = a[1][2];"), "var 0:0|push 1|index/2|push 2|index/2|store 0:1");
  EXPECT_EQ(main_code("let a; let x = a[1 .. 3];"), "var 0:0|push 1|push 3|slice/3|store 0:1");
  // An array literal starts from the empty array and appends its elements one at a time.
  EXPECT_EQ(main_code("let x = [1, 2];"), "push |push 1|append/2|push 2|append/2|store 0:0");
  EXPECT_EQ(main_code("let x = (| 1 |);"), "push 1|absolute/1|store 0:0");
  // The comparison takes two words: compare gives a negative, zero or positive number, and the
  // test word turns it into a truth value.
  EXPECT_EQ(main_code("let x = 1 < 2;"), "push 1|push 2|compare/2|test_lt|store 0:0");
  // The left value is duplicated, so one copy decides the skip and the other stays as the result.
  // If it is true, the pop drops that copy and the right value takes its place.
  EXPECT_EQ(main_code("let x = 1 && 2;"),
            "push 1|dup|open|skip_if_false|pop|push 2|close|store 0:0");
  EXPECT_EQ(main_code("let x = 1 || 2;"), "push 1|dup|open|skip_if_true|pop|push 2|close|store 0:0");
  EXPECT_EQ(main_code("let x = \"a\" 'b' \\n \"c\";"), "push ab\n" "c|store 0:0");
  // A sign is not accepted as the right operand of ^.
  EXPECT_EQ(main_code("let x = 2 ^ - 1;"), "error: 項として無効な式があります");
}

TEST(KwParser, StatementShapes) {
  // An element store loads its array with var! where a read uses var, and ends in store_through,
  // which names no slot because index! has found the place.
  EXPECT_EQ(main_code("let a = [1]; a[0] = 2;"),
            "push |push 1|append/2|store 0:0|var! 0:0|push 0|index!/2|push 2|store_through");
  // Both short forms are a plain load, a routine call and a store back, so a replaced successor or
  // subtract takes effect here too.
  EXPECT_EQ(main_code("let a = 1; a++; a -= 2;"),
            "push 1|store 0:0|var 0:0|successor/1|store 0:0|var 0:0|push 2|subtract/2|store 0:0");
  // Names are collected before code is emitted, so the first assignment also goes to the slot of
  // the second declaration.
  EXPECT_EQ(main_code("let x = 1; let x = 2;"), "push 1|store 0:1|push 2|store 0:1");
  // One open and close pair surrounds the whole chain, and skip_to_close leaves it after a taken
  // branch, so later conditions are not evaluated.
  EXPECT_EQ(main_code("if (1) { } else if (2) { } else { }"),
            "open|push 1|skip_if_false|call /0|skip_to_close|push 2|skip_if_false|call /0|"
            "skip_to_close|call /0|close");
  // The remaining count stays on the stack during the loop, and the last pop removes it. The
  // endless loop below has no count and so no pop.
  EXPECT_EQ(main_code("loop (2) { }"), "push 2|count_down|call /0|jump_back 1|pop");
  EXPECT_EQ(main_code("loop { }"), "call /0|jump_back 0");
  EXPECT_EQ(main_code("times (2) loop { }"), "push 2|count_down|call /0|jump_back 1|pop");
  EXPECT_EQ(main_code("while (1) { }"), "push 1|exit_unless_true|call /0|jump_back 0");
  // The swap puts the limit under the current value, so compare(3, i) stays positive while i is
  // below 3. The body gets a copy of 0, 1 and 2, and the two pops clear limit and value.
  EXPECT_EQ(main_code("ascent (i in 0 .. 3) { }"),
            "push 0|push 3|swap|dup_pair|compare/2|exit_unless_positive|dup|call /1|successor/1|"
            "jump_back 3|pop|pop");
  // Here compare(0, i) has to be negative, and the step comes before the body: starting from 3,
  // the body gets 2, 1 and 0.
  EXPECT_EQ(main_code("descent (i in 0 .. 3) { }"),
            "push 0|push 3|dup_pair|compare/2|exit_unless_negative|predecessor/1|dup|call /1|"
            "jump_back 2|pop|pop");
  // The tested value stays on the stack while copies of it are compared with 2 and 3; a match
  // skips the other values. Each branch pops it before its block runs, so the block starts with a
  // clean stack.
  EXPECT_EQ(main_code("alternative (1) case (2, 3) { } others { }"),
            "push 1|open|open|dup|push 2|compare/2|test_eq|dup|skip_if_true|pop|dup|push 3|"
            "compare/2|test_eq|dup|skip_if_true|pop|push false|close|skip_if_false|pop|call /0|"
            "skip_to_close|pop|call /0|close");
  // Without an others branch the final pop drops the tested value when no case matches.
  EXPECT_EQ(main_code("alternative (1) case (2) { }"),
            "push 1|open|open|dup|push 2|compare/2|test_eq|dup|skip_if_true|pop|push false|close|"
            "skip_if_false|pop|call /0|skip_to_close|pop|close");
  // A routine named without parentheses compiles to the same call as one with empty parentheses.
  EXPECT_EQ(main_code("function f() { } sub s { } f; f(); s; yield; break;"),
            "call f/0|call f/0|call s/0|yield|break");
  EXPECT_EQ(main_code("local { } ; ;"), "call /0");
}

// The source declares one routine of each kind, so kind, level and argument count can be read from
// the finished blocks.
TEST(KwParser, RoutineBlocksLevelsAndEvents) {
  kw::script_engine* e = nullptr;
  main_code("function f(a, let b, real c) { return a; }\n@Ev { }\ntask t(x) { }\nsub s() { }", &e);
  ASSERT_FALSE(e->get_error());
  const kw::block* f = nullptr;
  const kw::block* t = nullptr;
  for (const auto& b : e->get_blocks()) {
    if (b->name == "f" && b->func == nullptr) f = b.get();
    if (b->name == "t") t = b.get();
  }
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->level, 1);
  EXPECT_EQ(f->kind, kw::bk_function);
  // A plain name, one after let and one after real each count as one parameter.
  EXPECT_EQ(f->arguments, 3);
  // result takes slot 0, the parameters the next slots, stored first argument first
  ASSERT_GE(f->codes.size(), 3u);
  EXPECT_EQ(describe(f->codes[0]), "store 1:1");
  EXPECT_EQ(describe(f->codes[1]), "store 1:2");
  EXPECT_EQ(describe(f->codes[2]), "store 1:3");
  EXPECT_EQ(describe(f->codes.back()), "return");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, kw::bk_task);
  EXPECT_EQ(t->arguments, 1);
  // The function, task and sub are not listed here; the event is.
  ASSERT_EQ(e->get_events().size(), 1u);
  EXPECT_EQ(e->get_events().begin()->first, "Ev");
  EXPECT_EQ(e->get_events().begin()->second->kind, kw::bk_sub);
  delete e;
}

TEST(KwParser, EmptyTextAndErrorLines) {
  kw::script_engine* e = nullptr;
  // Error text would also be a non-empty string, so an empty result means that the source compiled
  // to no code.
  EXPECT_EQ(main_code("", &e), "");
  EXPECT_TRUE(e->get_main_block()->codes.empty());
  EXPECT_TRUE(e->get_events().empty());
  delete e;
  main_code("let a = 1;\n\n\n\n\n\nlet b = a +;\n", &e);
  EXPECT_TRUE(e->get_error());
  EXPECT_EQ(kw_test::utf8(e->get_error_message()), "項として無効な式があります");
  EXPECT_EQ(e->get_error_line(), 7);
  delete e;
  // An error found by the declaration pre-pass points at the duplicate.
  main_code("sub a { }\n\nlocal {\n  let x;\n  sub b { }\n  sub b { }\n}", &e);
  EXPECT_EQ(e->get_error_line(), 6);
  delete e;
  // A bad first token.
  main_code("\n\n'xy'", &e);
  EXPECT_EQ(kw_test::utf8(e->get_error_message()), "文字型の値の長さは1だけです");
  EXPECT_EQ(e->get_error_line(), 3);
  delete e;
}

// Both operands are ignored and a fixed string is returned, so a replaced + shows at once in the
// printed lines.
kw::value* host_add(kw::value* result, kw::script_machine* m, int, kw::value*) {
  *result = kw::value(m->get_type_manager()->get_string_type(), u"host");
  return result;
}

TEST(KwParser, LaterTableEntriesReplaceEarlierOnes) {
  // The standard table goes in first and the test's own entries after it, since the later entry
  // with a given name wins.
  kw::builtin_list table;
  table.add(kw_test::test_table(), kw_test::test_table_count());
  const kw::builtin_entry mine[] = {{"add", host_add, 2}, {"print", kw_test::test_table()[0].function, 1}};
  table.add(mine);
  kw::script_type_manager types;
  // The operator and the call by name must both reach host_add, so 3 and 7 are not printed.
  kw::script_engine engine(&types, "print(1 + 2); print(add(3, 4));", table.count(), table.data());
  ASSERT_FALSE(engine.get_error());
  kw_test::host h;
  kw::script_machine m(&engine);
  m.set_owner(&h);
  m.run();
  ASSERT_EQ(h.lines.size(), 2u);
  EXPECT_EQ(h.lines[0], "host");
  EXPECT_EQ(h.lines[1], "host");
  // A host entry with a wrong argument count for an operator breaks that operator.
  const kw::builtin_entry bad[] = {{"add", host_add, 3}};
  kw::script_engine broken(&types, "let x = 1 + 2;", 1, bad);
  EXPECT_TRUE(broken.get_error());
  EXPECT_EQ(kw_test::utf8(broken.get_error_message()),
            "演算子に対応する関数が上書き定義されましたが引数の数が違います");
}

}  // namespace
