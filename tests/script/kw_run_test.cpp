// Small KW scripts with what they print, or the error (message and line) they end with. Every
// table runs twice: with statement blocks folded into their environment and without.
#include <gtest/gtest.h>

#include "kw_test_support.h"
#include "script/kw_lower.h"

namespace {

// A row is a source and its expected outcome. The defaults mean success, so a row with output
// alone must compile and run without an error.
struct script_case {
  const char* source;
  // Also compared when an error is expected; it then holds what was printed before the script
  // stopped.
  const char* printed;      // expected output (each print followed by a space)
  const char* error = "";   // expected error message (compile or run time); "" for none
  // Compared only when an error is expected.
  int line = 0;             // expected error line
  // Chooses which of the two error flags must be set; when left false, an expected error has to
  // come from the run.
  bool compile_error = false;
  // Events called in this order after the top level. A name may occur twice, or match no event at
  // all.
  std::vector<std::string> events = {};
};

class KwRun : public ::testing::TestWithParam<bool> {
 protected:
  // The setting is made before a script is compiled, so a table gives its results wholly with or
  // wholly without folding.
  void SetUp() override { kw::set_block_folding(GetParam()); }
  // Folding is switched on again for the tests that come after.
  void TearDown() override { kw::set_block_folding(true); }

  // Each row is compiled and run on its own, and failures do not stop the loop, so one run reports
  // all the rows that differ.
  void check(const std::vector<script_case>& cases) {
    for (const script_case& c : cases) {
      // The outcome gathers printed text, message and line from either stage, and its two flags
      // tell a compile error from a run-time one.
      kw_test::outcome o = kw_test::run(c.source, c.events);
      // The source is attached to failures, since the rows have no names.
      SCOPED_TRACE(c.source);
      EXPECT_EQ(o.printed, c.printed);
      // An empty expected error means that neither stage may fail.
      if (*c.error == '\0') {
        EXPECT_FALSE(o.compile_error || o.run_error) << o.message << " at line " << o.line;
      } else {
        EXPECT_EQ(o.compile_error, c.compile_error);
        // Together with the line above, this demands exactly one of the two flags, so an error
        // found in the wrong stage fails the row.
        EXPECT_EQ(o.run_error, !c.compile_error);
        EXPECT_EQ(o.message, c.error);
        EXPECT_EQ(o.line, c.line);
      }
    }
  }
};

// The same expectations serve both settings: folding may change how environments are used but not
// what a script prints.
INSTANTIATE_TEST_SUITE_P(Folding, KwRun, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Folded" : "OwnEnvironments"; });

// Rounding sends halves upward, so 2.5 gives 3 and -2.5 gives -2, while trunc drops the fraction
// on either side of zero. A remainder keeps its minus sign, and division by zero gives an infinity
// instead of an error. In the assignment row x goes 1, 2, 3, 2, then 7, 6, 18, 9, then 9 % 4 = 1.
TEST_P(KwRun, ArithmeticAndConversions) {
  // For + and - the left operand decides: an array there works element by element and needs the
  // same type and length on the right, so "ab" + 1 fails while 1 + "2" is 3. The other arithmetic
  // converts a string on the left as well, by its leading number: "12.5abc" * 2 is 25. Types are
  // checked before lengths, since [] + [1] reports the type. Characters wrap around, so the one
  // before \0 is \xFFFF.
  check({
      {"print(1 + 2 * 3); print((1 + 2) * 3); print(10 - 4 - 3); print(2 ^ 3 ^ 2);",
       "7.000000 9.000000 3.000000 512.000000 "},
      {"print(7 % 3); print(-7 % 3); print(2 ^ 0.5); print(-2 ^ 2); print(+-+3);",
       "1.000000 -1.000000 1.414214 -4.000000 -3.000000 "},
      {"print(1 / 0); print(-1 / 0); print(7 / 2);", "inf -inf 3.500000 "},
      {"print(round(2.5)); print(round(-2.5)); print(trunc(-1.7)); print(trunc(1.7));"
       "print(truncate(-0.5)); print(ceil(1.2)); print(floor(-1.2)); print(absolute(-3));"
       "print((| 2 - 5 |));",
       "3.000000 -2.000000 -1.000000 1.000000 -0.000000 2.000000 -2.000000 3.000000 3.000000 "},
      {"print(1 + \"2\"); print(\"12.5abc\" * 2); print(true + true); print('A' + 0);",
       "3.000000 25.000000 2.000000 65.000000 "},
      {"print(pi); print(true); print(false); print(length(\"abc\")); print(length(5));"
       "print(length([]));",
       "3.141593 true false 3.000000 0.000000 0.000000 "},
      {"print(!0); print(!\"\"); print(!\"a\"); print(!!3); print(not(1));",
       "true true false true false "},
      {"print(successor('a')); print(predecessor(\\0) == \\xFFFF); print(successor(1.5));"
       "print(successor(false)); print(predecessor(true));",
       "b true 2.500000 true false "},
      {"let x = 1; x++; x++; x--; print(x); x += 5; x -= 1; x *= 3; x /= 2; print(x);"
       "x %= 4; print(x); x ^= 2; print(x);",
       "2.000000 9.000000 1.000000 1.000000 "},
      {"print([1, 2] + [3, 4]); print([1, 2] - [3, 4]); print([[1], [2]] + [[3], [4]]);"
       "print([] + []);",
       "[4.000000,6.000000] [-2.000000,-2.000000] [[4.000000],[6.000000]]  "},  // [] is a string
      {"print([1, 2] + [3]);", "", "長さが一致しません", 1},
      {"print(\"ab\" + 1);", "", "型が一致しません", 1},
      {"print([] + [1]);", "", "型が一致しません", 1},  // the empty literal is a string array
      {"print(successor([1]));", "", "この型の値にsuccessorは使えません", 1},
      {"print(predecessor(\"\"));", "", "この型の値にpredecessorは使えません", 1},
  });
}

// Operands, results and stores that the machine handles in one step must behave exactly as the
// separate words: the same slow paths, the same errors and lines.
TEST_P(KwRun, FusedOperationsKeepTheWordsBehaviour) {
  // Rows that grow an array guard against changes seen through another variable: after b = a,
  // appending 3 to a must leave b at two elements, and a ~ [a[0]] has to read the array it is
  // extending. Rows with a line break check that the error still carries the line of the
  // statement. In the while row n collects 1, 3 and 4, which gives 8. Globals used inside an event
  // have rows of their own, because they are reached from another block than the one that declares
  // them.
  check({
      {"let s = [1, 2]; let t = [3, 4]; let u = s + t; print(u); u = [0, 0]; u = s - t; print(u);",
       "[4.000000,6.000000] [-2.000000,-2.000000] "},
      {"let s = [1, 2]; let n = 1;\nn = s + s;", "", "代入によって型が変えられようとしました", 2},
      {"let b = true;\nb = 1 + 2;", "", "代入によって型が変えられようとしました", 2},
      {"let g = 1; @E { g = g * 3; g = 2 ^ g; print(g); let k = g; k = \"x\"; }", "8.000000 ",
       "代入によって型が変えられようとしました", 1, false, {"E"}},
      {"let x;\nlet y = x;", "", "一回も代入していない変数を使おうとしました", 2},
      {"let x;\nlet y = 1 - x;", "", "一回も代入していない変数を使おうとしました", 2},
      {"let x; @E { print(x < 1); }", "", "一回も代入していない変数を使おうとしました", 1, false,
       {"E"}},
      {"let b = true; let r = 1;\nb = r;", "", "代入によって型が変えられようとしました", 2},
      {"let s = \"a\"; let t = \"b\"; if (s < t) { print(1); } while (s > t) { } print(s == \"a\");",
       "1.000000 true "},
      {"let s = \"a\";\nif (s < 1) { }", "", "型が違う値同士を比較しようとしました", 2},
      {"let a = \"ab\"; let b = \"cd\"; let c = a + 1;", "", "型が一致しません", 1},
      {"let i = 0; let n = 0; while (i < 5) { if (i % 2 == 1 || i == 4) { n = n + i; } i = i + 1; } print(n);",
       "8.000000 "},
      {"function f() { } let z = 0; let r = f() + z; print(r); print(f() < 1 || true);", "0.000000 ",
       "型が違う値同士を比較しようとしました", 1},
      {"let k = 5; k = k; let c = 'a'; c = c; print(k); print(c); let e = []; e = [1]; print(e);",
       "5.000000 a [1.000000] "},
      {"let a = []; a = a ~ [1]; a = a ~ [2]; print(a); let b = a; a = a ~ [3]; print(b); print(a);"
       "let s = \"\"; s = s ~ ['x']; print(s); a = a ~ [a[0]]; print(a);",
       "[1.000000,2.000000] [1.000000,2.000000] [1.000000,2.000000,3.000000] x "
       "[1.000000,2.000000,3.000000,1.000000] "},
      {"let m = [[0]]; m = m ~ [m[0]]; m = m ~ [[5]]; print(m);", "[[0.000000],[0.000000],[5.000000]] "},
      {"let b = [[]]; let a = []; a = a ~ [1, 2]; print(a); print(b); let c = [[1]]; c = c ~ [[2, 3]];"
       "print(c); a = a ~ [[4, 5][1]]; print(a);",
       "[1.000000,2.000000] [] [[1.000000],[2.000000,3.000000]] [1.000000,2.000000,5.000000] "},
      {"let a = 1;\na = a ~ [2];", "", "配列以外にconcatenateを使いました", 2},
      {"let a = [1];\na = a ~ [\"x\"];", "", "型が一致しません", 2},
      {"function v() { } let a = [1];\na = a ~ [v()];", "", "型が一致しません", 2},
      {"let g = []; @E { g = g ~ [1]; g = g ~ [g[0] + 1]; print(g); }", "[1.000000,2.000000] ", "", 0,
       false, {"E"}},
      {"let a = [1, 2]; let i = 1; a[i] = 5; a[0] = a[i] * 2; print(a); let b = a; b[i] = 0; print(a);",
       "[10.000000,5.000000] [10.000000,5.000000] "},
      {"let a = [1]; let i = 5;\na[i] = 1;", "", "配列のサイズを超えています", 2},
      {"let a;\na[0] = 1;", "", "一回も代入していない変数を使おうとしました", 2},
      {"let a = [1]; let i;\na[i] = 2;", "", "一回も代入していない変数を使おうとしました", 2},
      {"let g = [1, 2]; @E { g[1] = 7; let j = 0; g[j] = g[1]; print(g); }", "[7.000000,7.000000] ", "",
       0, false, {"E"}},
      {"let s = 0; let a = [1, 2]; ascent(i in 0 .. 2) { s = s + a[i]; } let t = [0]; let b = [[1]];"
       "t = t + b[0]; print(s); print(t); let c = \"ab\"; s = s + c[0]; print(s);"
       "s = 1; let i = 2; let j = 3; s += i * j; s -= 1; s *= 2 + 0; print(s);",
       "3.000000 [1.000000] 100.000000 12.000000 "},
      {"let s; let a = [1];\ns = s + a[0];", "", "一回も代入していない変数を使おうとしました", 2},
      {"let s = 0; let a = [1]; let i;\ns = s + a[i];", "", "一回も代入していない変数を使おうとしました", 2},
      {"let s = 0; let a = [1];\ns = s + a[5];", "", "配列のサイズを超えています", 2},
      {"let s = \"x\"; let i = 1; let j = 2;\ns = s + i * j;", "", "型が一致しません", 2},
      {"let g = 1; @E { let k = 2; g = g * (k ^ 3); g = g - [5][0]; print(g); }", "3.000000 ", "", 0,
       false, {"E"}},
      // Every operand shape with something other than two reals takes the built-in's way.
      {"let a = [5]; let s = \"2\"; let t = true; print(1 + a); print(3 * s); print(s * 3);"
       "print(s / s); print(t - 1); print(1 - t); print(t + t); print(2 ^ s); print(s % 3);",
       "1.000000 6.000000 6.000000 1.000000 0.000000 0.000000 2.000000 4.000000 2.000000 "},
      {"let a = [5];\nprint(a - 1);", "", "型が一致しません", 2},
      {"let a = [5];\nlet b = 1;\nprint(b + 2 < a);", "", "型が違う値同士を比較しようとしました", 3},
      // An element read of two variables: anything but an array and a whole index inside it.
      {"let a = \"xy\"; let i = 1; let m = [[1], [2]]; print(a[i]); print(m[i]); i = 0; print(m[i][i]);",
       "y [2.000000] 1.000000 "},
      {"let a = 1; let i = 0;\nprint(a[i]);", "", "配列以外にindexを使いました", 2},
      {"let a = [1]; let i = 0.5;\nprint(a[i]);", "", "小数点以下があります", 2},
      {"let a = [1]; let i = 1;\nprint(a[i]);", "", "配列のサイズを超えています", 2},
      {"let a; let i = 0;\nprint(a[i]);", "", "一回も代入していない変数を使おうとしました", 2},
  });
}

// Arrays compare element by element, and when one is the start of the other the shorter is less,
// so [1, 2] comes before [1, 2, 0]. Values of different types are an error and not simply unequal;
// the empty literal counts as a string, so [] == [1] fails too.
TEST_P(KwRun, ComparisonsAndLogic) {
  // The logic operators give back one of their operands, not a truth value, and skip the right
  // side when the left decides. The counting row proves it: f(0) && f(1) makes one call, the next
  // two expressions make two each, and f(5) || f(6) makes one, so a ends at 6 and not 8. An empty
  // string or array counts as false.
  check({
      {"print(1 < 2); print(2 <= 2); print(3 > 4); print(3 >= 4); print(1 == 1); print(1 != 1);",
       "true true false false true false "},
      {"print(compare([1, 2], [1, 2, 0])); print(compare(\"abc\", \"abd\")); print(\"b\" > \"a\");"
       "print(compare(false, true)); print(compare('b', 'a')); print([2] == [2]);",
       "-1.000000 -1.000000 true -1.000000 1.000000 true "},
      {"print(compare(1, \"1\"));", "", "型が違う値同士を比較しようとしました", 1},
      {"print([] == [1]);", "", "型が違う値同士を比較しようとしました", 1},
      {"let a = 0; function f(x) { a = a + 1; return x; }\n"
       "print(f(0) && f(1)); print(f(2) && f(3)); print(f(0) || f(4)); print(f(5) || f(6));\n"
       "print(a);",
       "0.000000 3.000000 4.000000 5.000000 6.000000 "},
      {"print(\"\" || \"x\"); print([] && 1);", "x  "},
      // compare gives 0 for a NaN, which the tests then read as equal (pushed and jumped on).
      {"let n = 0 / 0; print(n < 1); print(n == 1); print(n > 1); print(n != 1); print(n <= 1);"
       "print(n >= 1); if (n == 1) { print(\"eq\"); } if (1 < n) { print(\"lt\"); }"
       "print(-0 == 0); print(-0 < 0);",
       "false true false false true true eq true false "},
  });
}

// Arrays behave as values: after b = a, an element store through either name leaves the other
// unchanged, and erase and slice return a new array. The same holds for nested arrays, where a
// changed row has to be stored back into m[1] to show up there.
TEST_P(KwRun, ArraysAndStringsAsValues) {
  // A slice includes its start and leaves out its end, so a[2 .. 2] is empty, but a start beyond
  // the end is an error. An index must be a whole number from 0 to length - 1. The operator ~
  // wants arrays on both sides, so a string joined with the character 'x' fails where "x" would
  // work. Three passes of a = a ~ a take the length from 2 to 4, 8 and 16.
  check({
      {"let a = [1, 2]; let b = a; b[0] = 5; print(a); print(b);",
       "[1.000000,2.000000] [5.000000,2.000000] "},
      {"let a = [1, 2, 3]; print(a[1]); print(a[1 .. 3]); print(a[2 .. 2]); print(erase(a, 1));"
       "print(slice(a, 0, 3)); print(a);",
       "2.000000 [2.000000,3.000000] [] [1.000000,3.000000] [1.000000,2.000000,3.000000] "
       "[1.000000,2.000000,3.000000] "},
      {"let s = \"ab\" ~ \"cd\"; print(s); print(s[1]); print(s[1 .. 3] ~ 'x'); print(length(s));",
       "abcd b ", "配列以外にconcatenateを使いました", 1},
      {"print(\"a\" \"b\" 'c' \\x44); print(\"x\" \\t \"y\");", "abcD x\ty "},
      {"print([] ~ [1]); print([1] ~ []); print(compare([] ~ [1], [1])); print([\"a\", \"b\"]);",
       "[1.000000] [1.000000] 0.000000 [a,b] "},
      {"print([1] ~ \"a\");", "", "型が一致しません", 1},
      {"print([1, \"a\"]);", "", "型が一致しません", 1},
      {"let a = [1]; print(a[1.5]);", "", "小数点以下があります", 1},
      {"let a = [1]; print(a[length(a)]);", "", "配列のサイズを超えています", 1},
      {"let a = [1]; print(a[-1]);", "", "配列のサイズを超えています", 1},
      {"print(1[0]);", "", "配列以外にindexを使いました", 1},
      {"let a = [1, 2, 3]; print(a[2 .. 1]);", "", "配列のサイズを超えています", 1},
      {"print(slice([1], 0.5, 1));", "", "開始位置に小数点以下があります", 1},
      {"print(slice([1], 0, 0.5));", "", "終端位置に小数点以下があります", 1},
      {"print(slice(1, 0, 0));", "", "配列以外にsliceを使いました", 1},
      {"print(erase([1], 0.5));", "", "削除位置に小数点以下があります", 1},
      {"print(erase([1], 1));", "", "配列のサイズを超えています", 1},
      {"print(erase(1, 0));", "", "配列以外にeraseを使いました", 1},
      {"print(append(1, 0));", "", "配列以外にappendを使いました", 1},
      {"let a = [1];\na[1] = 2;", "", "配列のサイズを超えています", 2},
      {"let x = 1;\nx[0] = 2;", "", "配列以外にindex!を使いました", 2},
      {"let a = [1];\na[0.5] = 2;", "", "小数点以下があります", 2},
      {"let a = [1, 2]; loop(3) { a = a ~ a; } print(length(a));"
       "let b = a; a[0] = 9; print(b[0]); print(a[0]);",
       "16.000000 1.000000 9.000000 "},
      {"let s = \"\"; loop(3) { s = s ~ \"ab\"; } print(s); let t = s; s = s ~ \"!\"; print(t);",
       "ababab ababab "},
      {"let m = [[1, 2], [3, 4]]; let row = m[1]; row[0] = 7; m[1] = row; print(m);",
       "[[1.000000,2.000000],[7.000000,4.000000]] "},
  });
}

// A variable keeps the type of its value, and a store of another type is an error. The empty array
// is the exception in both directions: [1.5] may become [], and that [] may become "s", although
// [1] cannot become "xy" directly. Element stores follow the same rule.
TEST_P(KwRun, TheStoreRule) {
  // Declarations cover their whole block, so print(y) before let y finds the name but no value and
  // fails at run time, and f can be called above its definition. For the same reason x in let x =
  // x + 1 is the new variable, still without a value. A void result leaves a fresh variable empty
  // but counts as a type change for one that already has a value.
  check({
      {"let a = [1];\na = \"xy\";", "", "代入によって型が変えられようとしました", 2},
      {"let a = []; a = [1.5]; print(a); a = []; print(a); a = \"s\"; print(a);", "[1.500000]  s "},
      {"let x = 1;\n\nx = true;", "", "代入によって型が変えられようとしました", 3},
      {"let x = 'a'; x = 'b'; print(x); x = \"b\";", "b ", "代入によって型が変えられようとしました", 1},
      {"let a = [1]; a[0] = \"s\";", "", "代入によって型が変えられようとしました", 1},
      {"let a = [[]]; a[0] = [1]; print(a); a[0] = []; print(a);", "[[1.000000]] [] "},
      {"let x;\nprint(x);", "", "一回も代入していない変数を使おうとしました", 2},
      {"print(y);\nlet y = 1;", "", "一回も代入していない変数を使おうとしました", 1},
      {"let x = x + 1;", "", "一回も代入していない変数を使おうとしました", 1},
      {"f(); function f() { print(\"early\"); }", "early "},
      {"let x = 1; let x = 2; print(x);", "2.000000 "},
      // Storing the void value leaves the variable without a value.
      {"function f() { } let v = f(); print(v);", "", "一回も代入していない変数を使おうとしました", 1},
      {"function f() { } let v = 1; print(v); v = f();", "1.000000 ",
       "代入によって型が変えられようとしました", 1},
  });
}

// Ranges leave out their upper end: ascent over 0 .. 3 gives 0, 1, 2 and descent gives 2, 1, 0. A
// counted loop runs while its count is above zero, so 2.5 allows three passes (2.5, 1.5, 0.5), and
// 0 or -1 allow none.
TEST_P(KwRun, LoopsBreakAndReturn) {
  // A break looks for a loop beyond its own routine: in a sub it ends the caller's loop, and with
  // no loop around it ends the top level, so print(2) is not reached. Return at the top level also
  // ends the script. Variables declared in a loop body start each pass without a value, even when
  // the pass before gave them one; folded bodies share an environment and must still clear them.
  // In the doubling row result goes 2, 4, 8, 16 and stops above 10.
  check({
      {"ascent(i in 0 .. 3) { print(i); } ascent(let i in 3 .. 3) { print(i); }",
       "0.000000 1.000000 2.000000 "},
      {"descent(i in 0 .. 3) { print(i); } descent(i in 0 .. 0) { print(\"no\"); }",
       "2.000000 1.000000 0.000000 "},
      {"ascent(c in 'a' .. 'd') loop { print(c); } descent(real c in 'a' .. 'c') { print(c); }",
       "a b c b a "},
      {"loop(2.5) { print(1); } loop(0) { print(2); } loop(-1) { print(3); }",
       "1.000000 1.000000 1.000000 "},
      {"times(2) loop { print(\"t\"); } times(1) { print(\"u\"); }", "t t u "},
      {"let i = 0; while (i < 3) { print(i); i++; } while (false) loop { print(9); }",
       "0.000000 1.000000 2.000000 "},
      {"let i = 0; loop { i++; if (i > 2) { break; } print(i); } print(\"after\");",
       "1.000000 2.000000 after "},
      {"ascent(i in 0 .. 3) { ascent(j in 0 .. 3) { if (j == 1) { break; } print(i * 10 + j); } }",
       "0.000000 10.000000 20.000000 "},
      {"function f() { result = 1; loop { result = result * 2; if (result > 10) { return; } } }"
       "print(f());",
       "16.000000 "},
      {"function f(n) { ascent(i in 0 .. 10) { if (i == n) { return i * 100; } } return -1; }"
       "print(f(3)); print(f(20));",
       "300.000000 -1.000000 "},
      {"function f() { } print(f());", "(VOID) "},
      {"let n = 0; loop(2) { let x; if (n == 0) { x = 1; } n++;\nprint(x); }", "1.000000 ",
       "一回も代入していない変数を使おうとしました", 2},
      {"print(1); break; print(2);", "1.000000 "},
      {"loop { return; } print(1);", ""},
      {"sub s() { break; } loop { s(); print(\"x\"); } print(\"after\");", "after "},
      {"sub s() { break; } task t() { } loop { s(); print(\"x\"); } print(\"after\");", "after "},
      // A break outside the task's own loops leaves through the task's starter: here the loop
      // body that started it, whose loop then ends.
      {"task t() { yield; break; } @Main { loop { t(); yield; print(\"x\"); } print(\"after\"); }",
       "after ", "", 0, false, {"Main"}},
      {"function f() { local { return 5; } } print(f());", "5.000000 "},
      {"let n = 0; loop(3) { n++; loop { break; } } print(n);", "3.000000 "},
      // A pass left by break leaves no variable behind for the next pass.
      {"let n = 0; loop(2) { loop { let x; if (n == 0) { x = 5; } n++;\nprint(x); if (true) { break; } } }",
       "5.000000 ", "一回も代入していない変数を使おうとしました", 2},
      {"let n = 0; loop(3) { local { let y = n; loop { let z = y; if (z >= 0) { break; } } } n++; } print(n);",
       "3.000000 "},
      {"let s = 0; ascent(i in 0 .. 4) { if (i % 2 == 0) { local { let t = i; s = s + t; } } } print(s);",
       "2.000000 "},
  });
}

// An alternative runs the first case whose list holds the value and then leaves; control does not
// fall into the next case. Without a match and without others it does nothing.
TEST_P(KwRun, IfAndAlternative) {
  // For v from 0 to 4 the case row gives c, a, a, b, c, since 1 and 2 share a list. A return from
  // inside a case has to drop the tested value that waits on the stack, and the loop after those
  // calls checks that later statements still work. A case value of another type than the tested
  // one is an error, not a mismatch.
  check({
      {"ascent(x in 0 .. 4) { if (x == 0) { print(\"a\"); } else if (x == 1) { print(\"b\"); }"
       " else if (x == 2) { print(\"c\"); } else { print(\"d\"); } }",
       "a b c d "},
      {"if (0) { print(1); } if (\"x\") { print(2); } else { print(3); }", "2.000000 "},
      {"ascent(v in 0 .. 5) { alternative (v) case (1, 2) { print(\"a\"); } case (3) {"
       " print(\"b\"); } others { print(\"c\"); } }",
       "c a a b c "},
      {"alternative (9) case (1) { print(1); } print(\"end\");", "end "},
      {"let k = \"y\"; alternative (k) case (\"x\") { print(1); } case (\"y\", \"z\") { print(2); }",
       "2.000000 "},
      {"function f(v) { alternative (v) case (1) { return \"one\"; } others { return \"many\"; } }"
       "print(f(1)); print(f(2)); loop(2) { alternative (1) case (1) { print(\"x\"); } }",
       "one many x x "},
      {"alternative (1) case (\"a\") { }", "", "型が違う値同士を比較しようとしました", 1},
  });
}

// Inner routines read the variables of the call they were declared in, not of the latest call. In
// the f(3) row each g returns its own n: f(0) is 0, then 0 * 10 + 1 = 1, then 12, then 123.
TEST_P(KwRun, RoutinesAndScopes) {
  // For outer(7), inner adds 1 to acc 300 times, so acc is 307; the returns add another 300, and
  // doubling 607 gives 1214. A return stores into the nearest variable named result, so a
  // parameter or inner variable of that name takes the value and the caller sees void, while a
  // routine named result does not get in the way. Of two parameters with the same name the second
  // wins, and a routine declared in an if block is unknown after it.
  check({
      {"function fib(n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); } print(fib(15));",
       "610.000000 "},
      {"let g = 1; function f(a, b) { let g = a * b; return g; } print(f(2, 3)); print(g);",
       "6.000000 1.000000 "},
      {"function outer(x) { function inner(y) { return x + y; } return inner(10); } print(outer(5));",
       "15.000000 "},
      {"function f(n) { function g() { return n; } if (n > 0) { return f(n - 1) * 10 + g(); }"
       " return g(); } print(f(3));",
       "123.000000 "},
      // Routines inside routines reach and change the enclosing call's variables through deep
      // recursion (which moves the task's stack as it grows).
      {"function outer(n) { let acc = n; function inner(k) { if (k == 0) { return acc; } acc = acc + 1;"
       " return inner(k - 1) + 1; } function twice() { return inner(300) * 2; } let r = twice();"
       " return [r, acc]; } print(outer(7));",
       "[1214.000000,307.000000] "},
      // A function without an environment calling one with: the result comes back into its frame.
      {"function heavy() { let v = 5; task t() { yield; print(v); } t(); return v; }\n"
       "function light(x) { let y = heavy() + x; return y * 2; } @Main { print(light(1)); yield; }",
       "12.000000 5.000000 ", "", 0, false, {"Main"}},
      // A break outside the loops of a sub leaves the loop of the function that called it.
      {"sub h() { break; } function f() { loop { h(); print(\"x\"); } return 1; } print(f());",
       "1.000000 "},
      {"sub s { print(\"sub\"); } s; s(); function z { return 4; } print(z); print(z());",
       "sub sub 4.000000 4.000000 "},
      {"if (true) { function f() { return 1; } print(f()); } print(f());", "", "fは未定義の識別子です",
       1, true},
      {"let x = 1; local { let x = 2; print(x); } print(x);", "2.000000 1.000000 "},
      {"ascent(i in 0 .. 3) { function show() { print(i); } show(); }"
       "if (true) { let y = 5; function f() { return y * 2; } print(f()); }"
       "function g() { loop(2) { let z = 7; sub s { print(z); } s; } } g();",
       "0.000000 1.000000 2.000000 10.000000 7.000000 7.000000 "},
      {"function f(a, a) { return a; } print(f(1, 2));", "2.000000 "},
      {"function f(result) { return 3; } print(f(1));", "(VOID) "},
      {"function f() { if (true) { let result = 5; return 2; } } print(f());", "(VOID) "},
      {"function f() { if (true) { function result() { } return 2; } } print(f());", "2.000000 "},
      {"let a = 0; ascent(i in 0 .. 3) { function add(x, y) { return x * y; } a = a + i; } print(a);",
       "0.000000 "},
  });
}

// An operator finds its routine by name from the scope where it is written, so a redeclared add
// changes + inside f alone: 2 + 3 gives 6 there and 5 outside.
TEST_P(KwRun, OperatorRoutinesRedeclaredInInnerScopes) {
  // With compare fixed at 0 the test 1 == 2 reads as equal. In the concatenate row the lengths 1
  // and 2 add up to 3. A routine of the same name hides the built-in even when it is a sub or
  // takes another number of arguments, and using the operator is then a compile error. Variables
  // are passed over in this search. Built-ins share the top-level scope, so declaring add there is
  // a duplicate.
  check({
      {"function f() { function add(a, b) { return a * b; } return 2 + 3; } print(f()); print(2 + 3);",
       "6.000000 5.000000 "},
      {"function f() { function compare(a, b) { return 0; } return 1 == 2; } print(f()); print(1 == 2);",
       "true false "},
      {"function f(s) { function concatenate(a, b) { return length(a) + length(b); }"
       " return s ~ \"xy\"; } print(f(\"a\")); print(\"a\" ~ \"b\");",
       "3.000000 ab "},
      {"function f() { function negative(a) { return 42; } return -1; } print(f()); print(-1);",
       "42.000000 -1.000000 "},
      {"function f() { function index(a, i) { return 7; } let a = [1]; return a[0]; } print(f());",
       "7.000000 "},
      {"function f() { function add(a) { return a; } return 1 + 2; }", "",
       "演算子に対応する関数が上書き定義されましたが引数の数が違います", 1, true},
      {"function f() { sub add { } return 1 + 2; }", "",
       "演算子に対応する関数が上書き定義されましたが引数の数が違います", 1, true},
      // A variable named like an operator's routine does not take the operator over.
      {"let index = 1; let a = [4, 5]; print(a[index]); let add = 2; print(add + 1);",
       "5.000000 3.000000 "},
      {"function add(a, b) { return 0; }", "", "同じスコープで同名のルーチンが複数宣言されています",
       1, true},
  });
}

// A failed assert ends the script with its second argument as the message and the line of the
// call.
TEST_P(KwRun, AssertAndHostErrors) {
  // The message may be of any type and is turned into text, as the array row shows; there the
  // empty array used as the condition counts as false. The first row prints 1 because its passing
  // assert has no effect, and print(2) is not reached.
  check({
      {"assert(true, \"no\"); print(1);\nassert(false, \"stop \" ~ \"here\"); print(2);", "1.000000 ",
       "stop here", 2},
      {"assert(0 == 0, 1); assert([], [1, 2]);", "", "[1.000000,2.000000]", 1},
  });
}

// Where a built-in converts its operand, void acts as zero, false or length 0; where the type
// itself matters, it is an error.
TEST_P(KwRun, VoidReachingTypeDependentBuiltins) {
  // The left operand again decides for +: v() + 1 is 1, but [1] + v() is a type error. Void equals
  // void, yet comparing it with a real fails. Negating it gives -0.000000, the sign of a negated
  // zero. As an index it selects element 0, as a loop count it gives no passes, and as a condition
  // it is false. It cannot become an array element.
  check({
      {"function v() { } print(length(v())); print(v() + 1); print(1 - v()); print(v() == v());"
       "print(-v()); print(!v()); print(v() * 2);",
       "0.000000 1.000000 1.000000 true -0.000000 true 0.000000 "},
      {"function v() { } print(successor(v()));", "", "この型の値にsuccessorは使えません", 1},
      {"function v() { } print(predecessor(v()));", "", "この型の値にpredecessorは使えません", 1},
      {"function v() { } print(v() == 1);", "", "型が違う値同士を比較しようとしました", 1},
      {"function v() { } print([1] + v());", "", "型が一致しません", 1},
      {"function v() { } print([v()]);", "", "型が一致しません", 1},
      {"function v() { } print(append([1], v()));", "", "型が一致しません", 1},
      {"function v() { } print(v()[0]);", "", "配列以外にindexを使いました", 1},
      {"function v() { } print(v()[0 .. 0]);", "", "配列以外にsliceを使いました", 1},
      {"function v() { } print(erase(v(), 0));", "", "配列以外にeraseを使いました", 1},
      {"function v() { } print(append(v(), 1));", "", "配列以外にappendを使いました", 1},
      {"function v() { } print(v() ~ [1]);", "", "配列以外にconcatenateを使いました", 1},
      {"function v() { } let a = [1]; print(a[v()]); loop(v()) { print(9); } if (v()) { print(8); }",
       "1.000000 "},
      {"function v() { } assert(v(), v());", "", "(VOID)", 1},
  });
}

// A started task runs at once up to its first yield, and control then returns to its starter. Each
// later yield of the main task gives the waiting tasks one turn.
TEST_P(KwRun, TasksAndYieldOrder) {
  // In the log row the three starts write "abc", each of the first two passes adds "|" and the
  // first yield adds "abc" again; the tasks then end, so the last pass adds a lone "|". Tasks
  // share variables with their starter rather than copying them, so v = 20 set after the start is
  // what gets printed, while each pass of an ascent has its own i. A return ends the task and not
  // its starter. Tasks A and B inside the same f keep separate k, 0 and then 10 for each.
  check({
      // B starts after A and goes in at entry 1; A moves to entry 2 and so runs first.
      {"task A() { loop(3) { print(\"A\"); yield; } } task B() { loop(3) { print(\"B\"); yield; } }\n"
       "@Main { A(); B(); loop(2) { print(\"M\"); yield; } }",
       "A B M A B M A B ", "", 0, false, {"Main"}},
      {"task A() { loop(3) { print(\"A\"); yield; } } task B() { loop(3) { print(\"B\"); yield; } }\n"
       "A(); B(); loop(2) { print(\"M\"); yield; }",
       "A B M A B M A B "},
      {"task inner() { print(\"i1\"); yield; print(\"i2\"); }\n"
       "task outer() { print(\"o1\"); inner(); print(\"o2\"); yield; print(\"o3\"); }\n"
       "outer(); print(\"m\"); @E { yield; print(\"e\"); }",
       "o1 i1 o2 m i2 o3 e ", "", 0, false, {"E"}},
      // Tasks advance only while the event yields.
      {"task t() { loop { print(\"t\"); yield; } } t(); @Quiet { print(\"q\"); } @Busy { loop(3) { yield; } }",
       "t q q t t t ", "", 0, false, {"Quiet", "Quiet", "Busy"}},
      {"task t(a, b) { print(a); print(b); } t(1, \"two\");", "1.000000 two "},
      {"let log = \"\"; task t(c) { loop(2) { log = log ~ c; yield; } }\n"
       "@Main { t(\"a\"); t(\"b\"); t(\"c\"); loop(3) { log = log ~ \"|\"; yield; } print(log); }",
       "abc|abc|| ", "", 0, false, {"Main"}},
      {"@Main { ascent(i in 0 .. 3) { task t() { yield; print(i); } t(); } yield; }",
       "0.000000 1.000000 2.000000 ", "", 0, false, {"Main"}},
      {"function f() { let v = 10; task t() { yield; print(v); } t(); v = 20; return 1; }\n"
       "@Main { f(); yield; }",
       "20.000000 ", "", 0, false, {"Main"}},
      {"task t() { print(\"x\"); return; print(\"y\"); } t(); t(); print(\"z\");", "x x z "},
      {"sub s() { print(\"s1\"); yield; print(\"s2\"); } task t() { print(\"t\"); }\n"
       "@Main { t(); s(); }",
       "t s1 s2 ", "", 0, false, {"Main"}},
      // Two tasks yielding inside the same function: each call keeps its own frame.
      {"function f(x, n) { let k = n * 10; yield; print(x); print(k); return 0; }\n"
       "task A() { ascent(i in 0 .. 2) { f(\"A\", i); } } task B() { ascent(i in 0 .. 2) { f(\"B\", i); } }\n"
       "@Main { A(); B(); loop(3) { yield; } }",
       "A 0.000000 B 0.000000 A 10.000000 B 10.000000 ", "", 0, false, {"Main"}},
  });
}

// Waiting scripts are carried on to their end by kw_test::run, so a wait leaves no trace in the
// output as long as order and variables survive it.
TEST_P(KwRun, EventsAndSuspension) {
  // The first row calls an event that does not exist between two calls of MainLoop, and n still
  // goes from 11 to 12. In the ascent row k must keep its value across the wait. An event can also
  // be called from the script by its name, so the last row prints once for Main and once for the
  // host's own call.
  check({
      {"let n = 0; @Initialize { n = 10; } @MainLoop { n++; print(n); }", "11.000000 12.000000 ", "", 0,
       false, {"Initialize", "MainLoop", "Missing", "MainLoop"}},
      {"print(\"a\"); wait(2); print(\"b\"); @Main { wait(1); print(\"c\"); }", "a b c ", "", 0, false,
       {"Main"}},
      {"task t() { wait(1); print(\"t\"); } @Main { t(); print(\"m\"); }", "t m ", "", 0, false,
       {"Main"}},
      {"@Main { loop(3) { yield; } print(\"done\"); }", "done ", "", 0, false, {"Main"}},
      {"@Main { ascent(i in 0 .. 2) { let k = i; wait(1); print(k); } }", "0.000000 1.000000 ", "", 0,
       false, {"Main"}},
      {"@Main { MainLoop; } @MainLoop { print(\"ml\"); }", "ml ml ", "", 0, false,
       {"Main", "MainLoop"}},
  });
}

// Compilation stops at the first error and nothing runs, so the expected output stays empty even
// where valid prints come first. The rows with an empty or successful outcome mark the border of
// what is still accepted.
TEST_P(KwRun, CompileErrors) {
  // This message is for text left over at the top level once no further statement can be read: a
  // missing separator, a stray closing brace or an unknown character.
  const char* leftover = "解釈できないものがあります(「;」を忘れていませんか)";
  // A semicolon separates statements, so the last one may go without it and empty ones are
  // allowed. Inside a block the same missing separator is reported as a missing brace, because the
  // block expects to end there. Comparisons do not chain, which is why a == b == c asks for a
  // closing parenthesis. A variable declared after a function of the same name is accepted and
  // hides it, but a function declared after the variable is a duplicate. An unterminated string is
  // reported on the line where it opens.
  check({
      {"let x = 1 let y = 2;", "", leftover, 1, true},
      {"sub s() { let x = 1 let y = 2; }", "", "\"}\"が必要です", 1, true},
      {"sub s() { let x = 1 }", ""},
      {"print(1) ; ; print(2)", "1.000000 2.000000 "},
      {"\n\n\n\n\n\nlet x = ;", "", "項として無効な式があります", 7, true},
      {"let a = 1; let b = 2; let c = 3;\nprint(a == b == c);", "", "\")\"が必要です", 2, true},
      {"let a = 1; a == 2;", "", "変数は関数やsubのようには呼べません", 1, true},
      {"let x = 1;\nif (x = 1) { }", "", "\"==\"と間違えてませんか？", 2, true},
      {"print(2 ^ -1);", "", "項として無効な式があります", 1, true},
      {"let a = [1]; print(a[1]^2);", "", "\")\"が必要です", 1, true},
      {"function f() { return 1; } function g(x) { return x; } print(f); print(g);", "",
       "gの引数の数が違います", 1, true},
      {"sub s(x) { }", "", "\")\"が必要…というか\"(\"要らんです", 1, true},
      {"sub s() { return 1; }", "", "ここはfunctionの中ではありません", 1, true},
      {"sub s() { return; }", ""},
      {"print(q);", "", "qは未定義の識別子です", 1, true},
      {"q = 1;", "", "qは未定義の識別子です", 1, true},
      {"sub s { } print(s());", "", "subやtaskは式中で呼べません", 1, true},
      {"task t { } let x = t;", "", "subやtaskは式中で呼べません", 1, true},
      {"sub s { } s = 1;", "", "関数やsubやtaskには代入できません", 1, true},
      {"function f { } f++;", "", "関数やsubやtaskには代入できません", 1, true},
      {"let x = 1; x;", "", "変数は関数やsubのようには呼べません", 1, true},
      {"let x = 1; x(2);", "", "変数は関数やsubのようには呼べません", 1, true},
      {"sub s { } s(1);", "", "sの引数の数が違います", 1, true},
      {"function f { let result = 0; }", "", "同じスコープで同名の変数が複数宣言されています", 1, true},
      {"sub s { }\nsub t { }\nfunction s { }", "", "同じスコープで同名のルーチンが複数宣言されています",
       3, true},
      {"let f = 1; function f { }", "", "同じスコープで同名のルーチンが複数宣言されています", 1, true},
      {"function f { } let f = 1; print(f);", "1.000000 "},
      {"if (true) { @E { } }", "", "イベントを深い階層に記述することはできません", 1, true},
      {"function f(let) { }", "", "仮引数が必要です", 1, true},
      {"function f(a b) { }", "", "\")\"が必要です", 1, true},
      {"function { }", "", "識別子が必要です", 1, true},
      {"let 5;", "", "識別子が必要です", 1, true},
      {"ascent i in 0 .. 1 { }", "", "\"(\"が必要です", 1, true},
      {"ascent(0 in 0 .. 1) { }", "", "識別子が必要です", 1, true},
      {"ascent(i 0 .. 1) { }", "", "inが必要です", 1, true},
      {"ascent(i in 0, 1) { }", "", "\"..\"が必要です", 1, true},
      {"ascent(i in 0 .. 1 { }", "", "\")\"が必要です", 1, true},
      {"alternative (1) case 1 { }", "", "\"(\"が必要です", 1, true},
      {"alternative (1) case (1 { }", "", "\")\"が必要です", 1, true},
      {"if true { }", "", "\"(\"が必要です", 1, true},
      {"if (true) print(1);", "", "\"{\"が必要です", 1, true},
      {"loop { ", "", "\"}\"が必要です", 1, true},
      {"let a = [1; ", "", "\"]\"が必要です", 1, true},
      {"let a = [1]; print(a[0);", "", "\"]\"が必要です", 1, true},
      {"let a = [1]; a[0 = 1;", "", "\"==\"と間違えてませんか？", 1, true},
      {"let a = [1]; a[0] 1;", "", "\"=\"が必要です", 1, true},
      {"print((| 1 );", "", "\"|)\"が必要です", 1, true},
      {"print((1);", "", "\")\"が必要です", 1, true},
      {"let x = 1.;", "", "単独のピリオドはこのスクリプトでは使いません", 1, true},
      {"let x = \"open;\n\n", "", "文字列の終わりの引用符がありません", 1, true},
      {"}", "", leftover, 1, true},
      {"# ", "", leftover, 1, true},
      {"", ""},
  });
}

}  // namespace
