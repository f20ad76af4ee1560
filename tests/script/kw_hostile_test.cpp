// Hostile scripts end with an error of the script, never with a crash, a hang or a lost process.
#include <gtest/gtest.h>

#include <string>

#include "kw_test_support.h"
#include "script/kw_engine.h"
#include "script/kw_machine.h"

namespace {

// Builds the nested sources below; an n of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(KwHostile, DeepNestingIsACompileError) {
  const std::string too_deep = "式や文の入れ子が深すぎます";
  struct row {
    std::string source;
  };
  // The array row must stay last: the loop below picks it out by position and expects a run-time
  // error from it, while every other row has to fail in the compiler.
  const row rows[] = {
      {"let x = " + repeat("(", 5000) + "1" + repeat(")", 5000) + ";"},
      {"let x = " + repeat("[", 5000) + repeat("]", 5000) + ";"},
      {"let x = " + repeat("- ", 20000) + "1;"},
      {"let x = " + repeat("!", 20000) + "1;"},
      {"let x = 1" + repeat(" ^ 1", 20000) + ";"},
      {"let x = " + repeat("(|", 5000) + "1" + repeat("|)", 5000) + ";"},
      {repeat("local { ", 5000) + repeat("} ", 5000)},
      {repeat("if (1) { ", 5000) + repeat("} ", 5000)},
      {repeat("function f() { ", 3000) + repeat("} ", 3000)},
      {"let a = [1]; let x = a" + repeat("[0]", 20000) + ";"},  // iterative: no error
  };
  for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
    kw_test::outcome o = kw_test::run(rows[i].source);
    // This row compiles although it has 20000 indexes. The first [0] yields the real 1 and the
    // second one tries to index that, so the checks for a compile error are skipped.
    if (i + 1 == sizeof(rows) / sizeof(rows[0])) {
      EXPECT_TRUE(o.run_error) << "indexing a real fails at run time";
      continue;
    }
    EXPECT_TRUE(o.compile_error) << i;
    EXPECT_EQ(o.message, too_deep) << i;
  }
  // Nesting a script really uses stays well inside the limit.
  EXPECT_FALSE(kw_test::run("let x = " + repeat("(", 100) + "1" + repeat(")", 100) + ";").compile_error);
  // Blocks are tried as well as brackets, since both kinds of nesting are refused in the rows
  // above.
  EXPECT_FALSE(kw_test::run(repeat("local { ", 60) + repeat("} ", 60)).compile_error);
}

TEST(KwHostile, RunawayRecursionIsARunTimeError) {
  kw_test::outcome o = kw_test::run("function f(x) { return f(x + 1); }\nf(0);");
  EXPECT_TRUE(o.run_error);
  EXPECT_EQ(o.message, "呼び出しの階層が深すぎます");
  EXPECT_EQ(o.line, 1);
  o = kw_test::run("sub s { local { s; } }\ns;");
  EXPECT_EQ(o.message, "呼び出しの階層が深すぎます");
  // Each t starts another before it ends, and this runs into a limit with a message of its own,
  // not the one for call depth.
  o = kw_test::run("task t() { t(); }\nt();");
  EXPECT_EQ(o.message, "実行中のタスクや呼び出しが多すぎます");
  // Recursion a script may mean stays inside the limit.
  o = kw_test::run("function d(n) { if (n == 0) { return 0; } return d(n - 1) + 1; } print(d(20000));");
  EXPECT_FALSE(o.run_error) << o.message;
  // d(0) gives 0 and each of the 20000 calls around it adds 1, so the result also shows that no
  // level was lost.
  EXPECT_EQ(o.printed, "20000.000000 ");
}

TEST(KwHostile, EndlessLoopsStopAtTheStepLimit) {
  kw::script_type_manager types;
  // The first three sources loop at the top level and fail in run(). The last only declares an
  // event, so it fails in call("E"), where the yield must not let the loop escape the limit.
  for (const char* source : {"loop { }", "while (true) { let x = 1; }", "function f() { f(); } f();",
                             "@E { loop { yield; } }"}) {
    kw::script_engine engine(&types, source, 0, nullptr);
    ASSERT_FALSE(engine.get_error()) << source;
    kw::script_machine m(&engine);
    m.set_step_limit(100000);
    m.run();
    m.call("E");
    EXPECT_TRUE(m.get_error()) << source;
  }
}

TEST(KwHostile, ArraysNeverContainThemselves) {
  // The right-hand side puts the array into the value stored into it: the variable gets a copy.
  kw_test::outcome o = kw_test::run(
      "let a = [[]]; function f() { return [a]; } a[0] = f(); print(a); print(length(a));");
  EXPECT_FALSE(o.run_error) << o.message;
  // The inner value [a] is [[[]]], so a ends as four nested arrays. Three pairs of brackets are
  // printed because the innermost is empty, and the length stays 1.
  EXPECT_EQ(o.printed, "[[[]]] 1.000000 ");  // [] is an empty string
  // A copy taken on the right-hand side keeps its value.
  o = kw_test::run("let a = [1, 2]; let b = [0]; function f() { b = a; return 9; } a[0] = f(); print(a); print(b);");
  // b took the value of a before the 9 was stored, so the store must not show through in b.
  EXPECT_EQ(o.printed, "[9.000000,2.000000] [1.000000,2.000000] ");
  o = kw_test::run("let a = [1, 2]; let c = 0; function f() { c = a[0]; a = [7]; return 9; } a[0] = f();"
                   "print(a); print(c);");
  // f replaces a while the assignment to a[0] is still pending: the 9 does not turn up in the new
  // array, and c keeps the 1 it read earlier.
  EXPECT_EQ(o.printed, "[7.000000] 1.000000 ");
}

TEST(KwHostile, RunawayNestingAndStorageAreRunTimeErrors) {
  // Each turn wraps the whole of x in two more arrays, so 1000 turns would nest about 2000 deep;
  // the error has to come before that.
  kw_test::outcome o = kw_test::run("let x = [[]];\nloop(1000) { x[0] = [x]; }");
  EXPECT_TRUE(o.run_error);
  EXPECT_EQ(o.message, "配列の入れ子が深すぎます");
  EXPECT_EQ(o.line, 2);

  size_t old = kw::get_array_element_limit();
  // The limit is set relative to the elements already alive, which leaves room for 2^20 = 1048576
  // more.
  kw::set_array_element_limit(kw::get_live_array_elements() + (1u << 20));
  o = kw_test::run("let a = [1];\nloop { a = a ~ a; }");
  EXPECT_EQ(o.message, "配列に使うメモリが多すぎます");
  EXPECT_EQ(o.line, 2);
  o = kw_test::run("let a = [1]; loop(19) { a = a ~ a; }\nlet b = a; b[0] = 2; let c = a; c[0] = 3;");
  EXPECT_EQ(o.message, "配列に使うメモリが多すぎます");
  EXPECT_EQ(o.line, 2);
  // The limit outlives the test and would affect later ones. Only EXPECT checks stand before this
  // line, so a failed one does not skip it.
  kw::set_array_element_limit(old);
}

TEST(KwHostile, ComparingHugeSharedTreesIsBounded) {
  // [x, x] holds the same x twice, so 40 levels take little storage but stand for 2^40 leaves.
  // Comparing a with itself must succeed without walking them; a and b are built separately, and
  // their comparison has to be cut off.
  kw_test::outcome o = kw_test::run(
      "function grow(x, n) { if (n == 0) { return x; } return grow([x, x], n - 1); }\n"
      "let a = grow([1], 40); let b = grow([1], 40);\nprint(a == a); print(a == b);");
  EXPECT_TRUE(o.run_error);
  EXPECT_EQ(o.printed, "true ");
  EXPECT_EQ(o.message, "比較する配列が大きすぎます");
  EXPECT_EQ(o.line, 3);
}

// Goes back into the machine that is running this very built-in, in the way the argument selects.
// The result is set in every case, also after the machine has refused.
kw::value* reenter(kw::value* result, kw::script_machine* m, int, kw::value* argv) {
  switch (static_cast<int>(argv[0].as_real())) {
    case 0:
      m->call("E");
      break;
    case 1:
      m->call(m->find_event("E"));
      break;
    case 2:
      m->resume();
      break;
    default:
      m->run();
      break;
  }
  *result = kw::value(m->get_type_manager()->get_real_type(), 1.0);
  return result;
}

TEST(KwHostile, ABuiltinCallingItsOwnMachineIsAnErrorOfTheScript) {
  const kw::builtin_entry table[] = {{"reenter", reenter, 1}};
  kw::script_type_manager types;
  // reenter(0) calls an event by name, 1 by handle, 2 resumes, 3 runs the top level.
  for (int how = 0; how < 4; ++how) {
    kw::script_engine engine(
        &types, "let n = 0;\n@E {\n n = n + reenter(" + std::to_string(how) + "); }", 1, table);
    ASSERT_FALSE(engine.get_error());
    kw::script_machine m(&engine);
    m.call("E");
    EXPECT_TRUE(m.get_error()) << how;
    EXPECT_EQ(kw_test::utf8(m.get_error_message()), "実行中のスクリプトを組み込み関数から呼び出そうとしました")
        << how;
    EXPECT_EQ(m.get_error_line(), 3) << how;
    // The refused call must not leave a second task behind.
    EXPECT_EQ(m.get_task_count(), 1u) << how;
  }
}

// The script fills an array of 40000 reals: storage for 65536 elements.
TEST(KwHostile, TheArrayStorageLimitHoldsForEachMachineOnItsOwn) {
  const size_t old = kw::get_array_element_limit();
  // One array's 65536 elements fit into 70000, but two make 131072. So first and second can both
  // succeed only if each machine is counted alone, and third must fail when b[0] = 2 needs storage
  // for a second array.
  kw::set_array_element_limit(70000);
  kw::script_type_manager types;
  kw::script_engine fill(&types, "let a = []; loop(40000) { a = a ~ [1.5]; }", 0, nullptr);
  kw::script_engine twice(&types, "let a = []; loop(40000) { a = a ~ [1.5]; }\nlet b = a; b[0] = 2;", 0,
                          nullptr);
  kw::script_machine first(&fill), second(&fill), third(&twice);
  first.run();
  second.run();  // the first machine's array still lives
  third.run();   // the copy made by b[0] = 2 passes this machine's limit
  EXPECT_FALSE(first.get_error()) << kw_test::utf8(first.get_error_message());
  EXPECT_FALSE(second.get_error()) << kw_test::utf8(second.get_error_message());
  // The count is of reserved storage, not of the 40000 elements in use: 65536 is the next power of
  // two.
  EXPECT_EQ(first.get_array_elements(), 65536u);
  EXPECT_EQ(second.get_array_elements(), 65536u);
  EXPECT_TRUE(third.get_error());
  EXPECT_EQ(kw_test::utf8(third.get_error_message()), "配列に使うメモリが多すぎます");
  EXPECT_EQ(third.get_error_line(), 2);
  kw::set_array_element_limit(old);
}

}  // namespace
