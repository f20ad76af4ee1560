// The W-script interpreter: expressions, variables, statements, subs and functions, waits across
// frames, the three events, and the error boxes of broken scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "platform/temp_folder.h"
#include "script/wscript_services.h"
#include "tests/script/wscript_test_host.h"

using wscript_test::FirstBox;
using wscript_test::Host;
using wscript_test::Outcome;
using wscript_test::RunScript;

namespace {

// ---------------------------------------------------------------------------------------------
// Expressions: each is recorded once by @Initialize.

struct ExpressionCase {
  const char* expression;
  double value;
};

const ExpressionCase kExpressions[] = {
    {"1 + 2 * 3", 7},
    {"2 * -3", -3},  // a sign acts on a 0: (2 * 0) - 3
    {"-2 * 3", -6},
    {"1 - 2 - 3", -4},
    {"2 * 3 ^ 2", 36},  // * / ^ % are one level, left to right
    {"10 / 4", 2.5},
    {"7 % 3", 1},
    {"7.9 % 3.2", 1},  // both sides truncated
    {"-7 % 3", -1},
    {"5 % 0", 0},
    {"(1 + 2) * 3", 9},
    {"((((2))))", 2},
    {"3.25", 3.25},
    {"1.5.5", 1.5},
    {"(1 < 2)", 1},
    {"(2 < 1)", 0},
    {"(0.9 <= 0.5)", 1},  // <= compares the truncated values
    {"(0.9 < 0.5)", 0},   // < compares the reals
    {"(0.4 >= 0.9)", 1},
    {"(1 == 1.7)", 1},
    {"(2 != 2.5)", 0},
    {"(1 > 0.5)", 1},
    {"((1 < 2) && (3 < 2))", 0},
    {"(1 < 2 || 3 < 2)", 1},
    {"(1 < 2 && 2 < 3 || 0 > 1)", 1},
    {"(5)", 5},
    {"(0.5 + 0)", 0.5},
    {"int(-3.7)", -3},
    {"int(3000000000)", -1294967296},  // low 32 bits of the 64-bit truncation
    {"cos(0) + 1", 2},
    {"log(1)", 0},
    {"log10(1000)", 3},
    {"TRUE + TRUE + FALSE + nil", 2},
    {"rand(4, 4)", 4},  // equal bounds: the bound
};

TEST(WScriptExpression, ValuesOfTheFirstEvaluator) {
  for (const ExpressionCase& c : kExpressions) {
    SCOPED_TRACE(c.expression);
    Host host;
    const Outcome out =
        RunScript(host, std::string("@Initialize { Record(") + c.expression + "); }", 0);
    ASSERT_EQ(out.loaded, 1);
    char expected[64];
    std::snprintf(expected, sizeof expected, "I:%.10g", c.value);
    EXPECT_EQ(out.log, expected);
    EXPECT_TRUE(out.dialogs.empty()) << FirstBox(out);
  }
}

// A number is the nearest double to its digits, as the C library reads them, out to its
// infinity and its smallest values.
TEST(WScriptExpression, NumbersAreTheNearestDoubles) {
  const std::string numbers[] = {"0.1", "3.3", "9007199254740993", "123456789012345678901234567890.5",
                                 "1" + std::string(400, '0'), "0." + std::string(320, '0') + "25",
                                 "0." + std::string(400, '0') + "1"};
  for (const std::string& n : numbers) {
    SCOPED_TRACE(n.substr(0, 40));
    CScriptBase base;
    const double value = base.Evaluate(n);
    const double expected = std::strtod(n.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " " << expected;
  }
}

TEST(WScriptExpression, DegreesUseSinglePrecisionPi) {
  Host host;
  host.Reset();
  EXPECT_NEAR(host.Evaluate("acos(0)"), 89.9999975, 1e-7);
  EXPECT_NE(host.Evaluate("acos(0)"), 90.0);
  EXPECT_NEAR(host.Evaluate("atan2(1, 0)"), 89.9999975, 1e-7);
  EXPECT_NEAR(host.Evaluate("atan(1)"), 44.9999987, 1e-7);
  EXPECT_NEAR(host.Evaluate("sin(90)"), 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(host.Evaluate("asin(1)"), std::asin(1.0) * 57.29577791868204);
  EXPECT_DOUBLE_EQ(host.Evaluate("tan(45)"), std::tan(45 * 0.017453293005625408));
}

TEST(WScriptExpression, RandDrawsFromTheRegisteredGenerator) {
  MersenneTwister game(1234);
  MersenneTwister expected(1234);
  SetGameRandom(&game);
  Host host;
  host.Reset();
  const double a = host.Evaluate("rand(10, 20)");
  const double b = host.Evaluate("rand(-1, 1)");
  SetGameRandom(nullptr);
  EXPECT_EQ(a, expected.GetReal(10, 20));
  EXPECT_EQ(b, expected.GetReal(-1, 1));
}

// A value function keeps the operators after its name: only an opening parenthesis is passed
// over, so "V + 80" is 80 more than "V", on either side and with or without "()".
TEST(WScriptExpression, OperatorsAfterAFunctionNameCount) {
  class Values : public Host {
   public:
    Values() {
      RegisterFunction("V", 0);
      RegisterFunction("Twice", 1);
    }
    double CallFunction(const std::string& name, const std::vector<std::string>& a) override {
      if (name == "V") return 7;
      if (name == "Twice") return 2 * Evaluate(a[0]);
      return Host::CallFunction(name, a);
    }
  };
  const ExpressionCase cases[] = {
      {"V + 80", 87},     {"V * 2", 14},       {"V - 96", -89},  {"V / 2", 3.5},
      {"V % 4", 3},       {"V ^ 2", 49},       {"80 + V", 87},   {"V() + 80", 87},
      {"V () * 2", 14},   {"V\t- 1", 6},       {"V", 7},         {"V + V * V", 56},
      {"(V + 1)", 8},     {"(V > 6)", 1},      {"(V - 7 == 0)", 1},
      {"Twice(V) + 1", 15}, {"Twice (3) - V", -1}, {"cos(0) + V", 8},
      {"GetEnemyNum + 5", 5},
  };
  for (const ExpressionCase& c : cases) {
    SCOPED_TRACE(c.expression);
    Values host;
    host.Reset();
    EXPECT_DOUBLE_EQ(host.Evaluate(c.expression), c.value);
    EXPECT_EQ(host.GetErrorFlag(), 0);
  }
  // A function that takes arguments needs its parenthesis: without one it has none.
  Values host;
  host.Reset();
  plat::ClearRecordedDialogs();
  EXPECT_EQ(host.Evaluate("Twice + 3"), 3);
  EXPECT_EQ(host.GetErrorFlag(), 1);
  ASSERT_EQ(plat::RecordedDialogs().size(), 1u);
  EXPECT_NE(cp932::ToUtf8(plat::RecordedDialogs()[0].text).find("引数の数が違います(引数の数：1)"),
            std::string::npos);
  plat::ClearRecordedDialogs();
}

TEST(WScriptExpression, MathOnlyEvaluatorReadsVariablesByName) {
  plat::ClearRecordedDialogs();
  CScriptBase base;
  base.DeclareVariable("x", 3);
  EXPECT_DOUBLE_EQ(base.EvaluateMathOnly("x^2 + sin(90) * 0 + int(x / 2)"), 10);
  EXPECT_DOUBLE_EQ(base.EvaluateMathOnly("(x + 1) * 2"), 8);
  EXPECT_EQ(base.GetErrorFlag(), 0);
  EXPECT_EQ(base.EvaluateMathOnly("y + 1"), 1);  // an unknown name is 0 and sets the flag
  EXPECT_EQ(base.GetErrorFlag(), 1);
  EXPECT_EQ(base.EvaluateMathOnly("sin(1, 2)"), 0);
  EXPECT_TRUE(plat::RecordedDialogs().empty());  // its errors show no box
}

// ---------------------------------------------------------------------------------------------
// Scripts over frames: the records of @Initialize (I), each frame (1, 2, ...) and @Finalize (F).

struct ScriptCase {
  const char* name;
  const char* script;
  int frames;
  const char* log;
  const char* box;  // start of the first error box's text (UTF-8), "" for none
};

const ScriptCase kScripts[] = {
    {"compound assignments",
     "real x = 5;\n@Initialize { x = 5; x += 2; x *= 3; x -= 1; x /= 4; Record(x); x %= 3; Record(x);\n"
     "x ^= 3; Record(x); x++; x--; x++; Record(x); }",
     0, "I:5 I:2 I:8 I:9", ""},
    {"declarations are global and start at 0", "@Initialize { Record(y); real y = 4; Record(y); }", 0,
     "I:0 I:4", ""},
    {"if else chain",
     "real x;\n@Initialize { x = 2;\n if (x == 1) { Record(1); } else if (x == 2) { Record(2); }\n"
     " else { Record(3); }\n if (x > 5) { Record(4); } else { Record(5); } Record(6); }",
     0, "I:2 I:5 I:6", ""},
    {"only the first true block of a chain runs",
     "@Initialize { if (1) { Record(1); } else if (1) { Record(2); } else { Record(3); } }", 0, "I:1",
     ""},
    {"else right after the brace is not seen",
     "@Initialize { if (0) { Record(1); }else { Record(2); } }", 0, "",
     "未定義部分(else)があります。"},
    {"loop counts and break",
     "real i;\n@Initialize { loop(3) { i++; } Record(i); loop(-2) { i++; } Record(i);\n"
     " loop(10) { i++; if (i >= 6) { break; } } Record(i); }",
     0, "I:3 I:3 I:6", ""},
    {"while",
     "real i;\n@Initialize { while (i < 4) { i += 1.5; } Record(i);\n"
     " while (1) { i--; if (i < 0) { break; } } Record(i); }",
     0, "I:4.5 I:-0.5", ""},
    {"subs run by name",
     "real x;\nsub Add { x = x + 1; }\nsub Add { x = x + 10; }\n@Initialize { Add; Add; Record(x); }", 0,
     "I:22", ""},
    {"functions store their arguments in order",
     "real r;\nfunction Set(real a, real b) { r = a * 10 + b; }\n"
     "@Initialize { Set(1, 2); Record(r); Set(3); Record(r); Set(4, 5, undefined); Record(r);\n"
     " Record(a); }",
     0, "I:12 I:32 I:45 I:4", ""},
    {"a function called without parentheses runs with its parameters as they are",
     "real r;\nfunction F(real a) { r = r + a + 1; }\n@Initialize { F; F(5); F ; Record(r); }", 0,
     "I:13", ""},
    {"a function's End or break does not stop its caller",
     "real r;\nfunction F(real a) { r = a; End; r = 99; }\nsub S { break; }\n"
     "@Initialize { F(7); S; Record(r); }",
     0, "I:7", ""},
    {"Wait(3): before it once, three frames of nothing, then only after it",
     "real n;\n@MainLoop { Record(1); Wait(3); n++; Record(n); }", 6, "1:1 5:1 6:2", ""},
    {"a Wait inside a loop does not pause the loop",
     "real n;\n@MainLoop { loop(3) { n++; Wait(2); } Record(n); }", 4, "1:3 4:3", ""},
    {"break in the main body starts it over next frame",
     "real n;\n@MainLoop { n++; Record(n); Wait(1); if (n >= 1) { break; } }", 6, "1:1 4:2", ""},
    {"End stops the main loop",
     "real n;\n@MainLoop { n++; Record(n); if (n == 2) { End; } }", 2, "1:1 2:2", ""},
    {"a command's 0 continues after it next frame",
     "@MainLoop { Record(1); Halt(); Record(2); }", 3, "1:1 2:2 3:2", ""},
    {"@Main without Loop", "@Main { Record(5); }", 1, "1:5", ""},
    {"the three events",
     "real n;\n@Initialize { n = 10; Record(n); }\n@MainLoop { n++; }\n@Finalize { Record(n); }", 3,
     "I:10 F:13", ""},
    {"event names next to their braces",
     "@Initialize{ Record(1); }@MainLoop{ Record(2); }@Finalize{ Record(3); }", 1, "I:1 1:2 F:3", ""},
    {"comments keep lines and may end the text",
     "@Initialize { Record(1); /* a\n{ b */ Record(2); } // last line", 0, "I:1 I:2", ""},
    {"argument texts keep their characters",
     "@Initialize { Text(ボス  (y, 2) ); }", 0, "ボス  (y, 2) ", ""},
    {"no main body: the main loop runs nothing", "@Initialize { Record(1); }", 2, "I:1", ""},

    // Errors.
    {"undefined statement",
     "@Initialize {\n Record(1);\n Foo;\n Record(2); }", 0, "I:1",
     "未定義部分(Foo)があります。\n(変数宣言の前後に「;」を忘れている部分がありませんか？)(3行目)\n↓\n Foo;"},
    {"undefined function stops before the next statement",
     "real x;\n@MainLoop { x = Bar(2) + 1; Record(x); }", 2, "",
     "未定義「Bar」\n定義されていない変数、もしくは返り値の無い関数です。)(2行目)"},
    {"wrong argument count of a function", "@Initialize { Record(sin(1, 2)); Record(3); }", 0, "I:0",
     "引数の数が違います(引数の数：1)"},
    {"wrong argument count of a command", "@Initialize { Record(1, 2); Record(3); }", 0, "",
     "引数の数があいません"},
    {"command without parentheses", "@Initialize { Record; }", 0, "", "引数がありません"},
    {"command without closing parenthesis", "@Initialize { Record(1; ) }", 0, "", "引数が足りません"},
    {"if without a block", "real x;\n@Initialize { if (x) x = 1; Record(1); }", 0, "", "if文が不正です"},
    {"assignment in a condition",
     "real x;\n@Initialize { if (x = 1) { Record(1); } Record(2); }", 0, "I:2",
     "条件文内部で代入はできません。"},
    {"full-width character in a statement", "real x;\n@Initialize { x = 1; ｘ = 2; Record(3); }", 0, "",
     "全角文字が含まれています"},
    {"statement cut off by its block's end", "real x;\n@Initialize { x = 1 }", 0, "",
     "「;」がありません"},
    {"unbalanced braces", "@Initialize { Record(1); ", 0, "",
     "「{」「}」の対応がとれていない部分があります。\n↓\n@Initialize"},
    {"unbalanced parentheses", "@Initialize { Record(1; }", 0, "",
     "「(」「)」の対応がとれていない部分があります。"},
    {"unclosed comment", "@Initialize { } /* open", 0, "",
     "コメントアウトの対応がとれていません。\n↓\n/* open\n～～～"},
    {"real without a name", "@Initialize { real ; }", 0, "", "変数宣言が不正です"},
    {"real followed by a number", "real 5;\n@Initialize { Record(5); }", 0, "", "変数宣言が不正です"},
    {"real followed by a fraction", "@Initialize { real .5; }", 0, "", "変数宣言が不正です"},
    {"error line counts the lines of block comments",
     "/*\n\n*/ @Initialize {\n Nope; }", 0, "", "未定義部分(Nope)があります。\n(変数宣言の前後に「;」を忘れている部分がありませんか？)(4行目)"},
    {"recursion too deep", "sub S { S; }\n@Initialize { S; Record(1); }", 0, "", "入れ子が深すぎます。"},
    {"a marker-shaped text names no variable", "@Initialize { Record($Vﾟﾟﾟﾟ); }", 0, "I:0",
     "未定義「$Vﾟﾟﾟﾟ」"},
};

TEST(WScriptScript, Table) {
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.name);
    const Outcome out = RunScript(c.script, c.frames);
    EXPECT_EQ(cp932::ToUtf8(out.log), c.log);
    if (c.box[0] == '\0') {
      EXPECT_TRUE(out.dialogs.empty()) << FirstBox(out);
    } else {
      ASSERT_FALSE(out.dialogs.empty());
      EXPECT_EQ(FirstBox(out).rfind(c.box, 0), 0u) << FirstBox(out);
      EXPECT_EQ(cp932::ToUtf8(out.dialogs[0].caption), "ScriptError「test.txt」");
    }
  }
}

TEST(WScriptScript, ErrorFlagStopsMainLoopAndFinalize) {
  const Outcome out = RunScript("real x;\n@MainLoop { x = Bar; Record(x); }\n@Finalize { Record(9); }", 3);
  EXPECT_EQ(out.errorFlag, 1);
  EXPECT_EQ(out.mainLoopResults, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(out.log, "");
  EXPECT_EQ(out.dialogs.size(), 1u);  // one box, not one per frame
}

TEST(WScriptScript, MainLoopResults) {
  EXPECT_EQ(RunScript("@MainLoop { Wait(1); }", 3).mainLoopResults, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(RunScript("real n; @MainLoop { n++; if (n == 2) { End; } }", 3).mainLoopResults,
            (std::vector<int>{1, 0, 1}));
  Host host;
  host.Reset();
  host.SetRunningFlag(0);
  EXPECT_EQ(host.RunMainLoop(), 1);
}

// The events of a block are looked for inside it: what the block lacks is not taken from the
// block after it.
TEST(WScriptScript, EventsAreLookedForInTheirOwnBlockOnly) {
  const std::string later =
      "\nlater {\n @Initialize { Record(7); } @MainLoop { Record(8); } @Finalize { Record(9); }\n}\n";
  struct Case {
    const char* block;
    int initialized;
    const char* log;
  } cases[] = {
      {"@Initialize { Record(1); } @MainLoop { Record(2); }", 1, "I:1 1:2 2:2"},
      {"@Initialize { Record(1); } @Finalize { Record(3); }", 1, "I:1 F:3"},
      {"@MainLoop { Record(2); } @Finalize { Record(3); }", 0, "1:2 2:2 F:3"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const std::string text = std::string("first {\n ") + c.block + "\n}" + later;
    const size_t start = text.find('{');
    const size_t end = text.find("\n}") + 2;
    Host host;
    host.Reset();
    host.SetMainRange(start, end);
    ASSERT_EQ(host.LoadFromMemory(text.data(), text.size()), 1);
    EXPECT_EQ(host.RunInitialize(start), c.initialized);
    for (int f = 1; f <= 2; ++f) {
      host.frame = std::to_string(f);
      EXPECT_EQ(host.RunMainLoop(), 1);
    }
    host.frame = "F";
    host.RunFinalize(start);
    EXPECT_EQ(host.log, c.log);
  }
}

TEST(WScriptScript, WaitInSubAfterTheMainBodyResumesAtItsStart) {
  const Outcome out = RunScript("real n;\n@MainLoop { n++; Record(n); Pause; Record(0); }\n"
                          "sub Pause { Wait(1); }",
                          5);
  // The resume position lies in the sub, after the main body: the whole body runs again.
  EXPECT_EQ(out.log, "1:1 1:0 3:2 3:0 5:3 5:0");
}

TEST(WScriptScript, EndlessLoopIsStoppedByTheStepLimit) {
  Host host;
  host.SetStepLimit(10000);
  const Outcome out = RunScript(host, "@MainLoop { while (1) { } }", 2);
  EXPECT_EQ(out.mainLoopResults, (std::vector<int>{0, 0}));
  ASSERT_EQ(out.dialogs.size(), 1u);
  EXPECT_EQ(FirstBox(out).rfind("実行回数が上限を超えました。", 0), 0u);
  // The limit counts one run: many frames of short loops never reach it.
  Host busy;
  busy.SetStepLimit(1000);
  const Outcome fine = RunScript(busy, "real i; @MainLoop { loop(100) { i++; } }", 50);
  EXPECT_TRUE(fine.dialogs.empty()) << FirstBox(fine);
}

TEST(WScriptScript, DeepParenthesesGiveAnErrorNotACrash) {
  std::string expression(20000, '(');
  expression += "1";
  expression += std::string(20000, ')');
  const Outcome out = RunScript("real x; @Initialize { x = " + expression + "; Record(x); }", 0);
  ASSERT_FALSE(out.dialogs.empty());
  EXPECT_EQ(FirstBox(out).rfind("入れ子が深すぎます。", 0), 0u);
}

TEST(WScriptScript, TheErrorBoxShowsTheFirst126BytesOfTheLine) {
  // The line is 6 + 119 bytes of ASCII, then a double-byte character whose lead byte is byte 126.
  const std::string line = " Foo; " + std::string(119, 'a') + cp932::FromUtf8("ボス") + " }";
  plat::ClearRecordedDialogs();
  Host host;
  host.SetScriptName("test.txt");
  host.Reset();
  const std::string text = "@Initialize {\n" + line;
  ASSERT_EQ(host.LoadFromMemory(text.data(), text.size()), 1);
  host.RunInitialize(0);
  const std::vector<plat::DialogRecord> boxes = plat::RecordedDialogs();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& box = boxes[0].text;
  const std::string tail = "\n" + cp932::FromUtf8("～～～");
  const size_t arrow = box.find(cp932::FromUtf8("↓\n"));
  ASSERT_NE(arrow, std::string::npos);
  const size_t from = arrow + cp932::FromUtf8("↓\n").size();
  ASSERT_GE(box.size(), from + tail.size());
  EXPECT_EQ(box.substr(from, box.size() - from - tail.size()), line.substr(0, 126));
  EXPECT_EQ(box.substr(box.size() - tail.size()), tail);
}

TEST(WScriptScript, DuplicateFunctionKeepsTheFirst) {
  const Outcome out = RunScript("real r;\nfunction F(real a) { r = 1; }\nfunction F(real a) { r = 2; }\n"
                          "@Initialize { F(0); Record(r); }",
                          0);
  EXPECT_EQ(out.loaded, 1);
  EXPECT_EQ(out.log, "I:1");
  ASSERT_EQ(out.dialogs.size(), 1u);
  EXPECT_EQ(FirstBox(out).rfind("同名の関数が登録されています。(3行目)", 0), 0u);
}

TEST(WScriptScript, LoadFailuresAndTheErrorFlag) {
  Host host;
  host.Reset();
  const std::string braces = "{";
  EXPECT_EQ(host.LoadFromMemory(braces.data(), braces.size()), 0);
  EXPECT_EQ(host.GetErrorFlag(), 1);
  EXPECT_EQ(host.RunInitialize(0), 0);
  Host comment;
  comment.Reset();
  const std::string open = "/*";
  EXPECT_EQ(comment.LoadFromMemory(open.data(), open.size()), 0);
  EXPECT_EQ(comment.GetErrorFlag(), 0);  // the comment check comes before the flag is set
}

TEST(WScriptScript, LeadByteAtTheVeryEnd) {
  plat::ClearRecordedDialogs();
  // The last byte begins a double-byte character that the text cuts off.
  CScriptBase base;
  const std::string text = "nil = 1;\x82";
  ASSERT_EQ(base.LoadFromMemory(text.data(), text.size()), 1);
  EXPECT_EQ(base.ExecuteStatements(0, base.GetPreparedText().size()), 0);
  ASSERT_EQ(plat::RecordedDialogs().size(), 1u);
  EXPECT_EQ(cp932::ToUtf8(plat::RecordedDialogs()[0].text).rfind("全角文字が含まれています", 0), 0u);
  // A lead byte takes the "}" after it as its second byte: the braces no longer balance.
  Host host;
  host.Reset();
  const std::string block = "@Initialize { \x82}";
  EXPECT_EQ(host.LoadFromMemory(block.data(), block.size()), 0);
}

TEST(WScriptScript, NulEndsTheText) {
  Host host;
  host.Reset();
  const std::string text("@Initialize { Record(1); }\0 {{{", 30);
  ASSERT_EQ(host.LoadFromMemory(text.data(), text.size()), 1);
  EXPECT_EQ(host.GetText(), "@Initialize { Record(1); }");
}

TEST(WScriptScript, LoadFromFile) {
  TempFolder folder;
  const std::string path = folder.Internal() + "enemy.txt";
  {
    std::ofstream f(folder.Os() + "/enemy.txt", std::ios::binary);
    f << "real x = 0;\r\n@Initialize {\r\n x = 4; Record(x); Oops;\r\n}\r\n";
  }
  Host host;
  host.Reset();
  plat::ClearRecordedDialogs();
  ASSERT_EQ(host.LoadFromFile(path), 1);
  EXPECT_EQ(host.GetScriptName(), path);
  host.RunInitialize(0);
  EXPECT_EQ(host.log, "I:4");
  ASSERT_EQ(plat::RecordedDialogs().size(), 1u);
  EXPECT_EQ(plat::RecordedDialogs()[0].caption, cp932::FromUtf8("ScriptError「") + path +
                                                     cp932::FromUtf8("」"));
  EXPECT_NE(cp932::ToUtf8(plat::RecordedDialogs()[0].text).find("(3行目)\n↓\n x = 4;"),
            std::string::npos);
  Host missing;
  plat::ClearRecordedDialogs();
  EXPECT_EQ(missing.LoadFromFile(folder.Internal() + "none.txt"), 0);
  EXPECT_TRUE(plat::RecordedDialogs().empty());
}

// ---------------------------------------------------------------------------------------------
// Preparation: markers, main range, subs and functions, statement records, text helpers.

TEST(WScriptPrepare, VariablesBecomeMarkersInTheMainRangeOnly) {
  CScriptBase base;
  const std::string text = "xx real xx; xx = 1; { tail xx }";
  base.SetMainRange(3, 20);
  ASSERT_EQ(base.LoadFromMemory(text.data(), text.size()), 1);
  const std::string& prepared = base.GetPreparedText();
  // Two names of 2 bytes became 6-byte markers inside the range; the outside is unchanged.
  EXPECT_EQ(base.GetSizeChange(), 8);
  EXPECT_EQ(prepared.size(), text.size() + 8);
  EXPECT_EQ(prepared.substr(0, 8), "xx real ");
  EXPECT_TRUE(CScriptBase::IsMarkerAt(prepared, 8));
  EXPECT_EQ(prepared.substr(prepared.size() - 11), "{ tail xx }");
  double v = -1;
  ASSERT_TRUE(base.GetVariable("xx", &v));
  EXPECT_EQ(v, 0);
}

// A loaded text taken by other scripts: they run it as their own, each with its own variables,
// subs and functions included; a script that declared other variables before cannot take it.
TEST(WScriptPrepare, ALoadedTextIsSharedWithScriptsOfTheSameDeclarations) {
  const char* script =
      "real n; sub Twice { n = n * 2; } function Add(real a) { n = n + a; }"
      "@Initialize { n = 1; } @MainLoop { Add(3); Twice; Record(n); }";
  wscript_test::Host first;
  const std::string text = cp932::FromUtf8(script);
  ASSERT_EQ(first.LoadFromMemory(text.data(), text.size()), 1);
  const auto loaded = first.ShareLoadedText();
  ASSERT_NE(loaded, nullptr);
  first.RunInitialize(0);
  first.RunMainLoop();
  EXPECT_EQ(first.log, "I:8");
  wscript_test::Host second;
  ASSERT_EQ(second.LoadShared(loaded), 1);
  EXPECT_EQ(&second.GetPreparedText(), &first.GetPreparedText());  // one text, not a copy
  second.RunInitialize(0);
  second.RunMainLoop();
  second.RunMainLoop();
  EXPECT_EQ(second.log, "I:8 I:22");  // from its own n = 1, not the first one's 8
  double n = 0;
  ASSERT_TRUE(first.GetVariable("n", &n));
  EXPECT_EQ(n, 8.0);
  // Markers name variables by their place: another declaration before the load refuses it.
  wscript_test::Host other;
  other.DeclareVariable("extra", 5.0);
  EXPECT_EQ(other.LoadShared(loaded), 0);
  EXPECT_TRUE(other.GetText().empty());
  // A failed load has nothing to share.
  wscript_test::Host broken;
  const std::string bad = "@MainLoop { ";
  plat::ClearRecordedDialogs();
  EXPECT_EQ(broken.LoadFromMemory(bad.data(), bad.size()), 0);
  EXPECT_EQ(broken.ShareLoadedText(), nullptr);
  plat::ClearRecordedDialogs();
}

// Scripts that adopt one registry start with its commands, functions and variables and run as
// if each had registered them: what one of them registers or declares or assigns later is its
// own, the first registration of a name still wins, and a text loaded by one is taken by the
// others without a second load (but not by one that declared more before).
TEST(WScriptPrepare, ScriptsOfOneRegistryKeepWhatEachAddsToItself) {
  wscript_test::Host kind;
  kind.DeclareVariable("c", 7.0);
  kind.RegisterCommand("Record", 2);  // a second entry of a name: lookups keep the first
  kind.Reset();
  const auto registry = kind.ShareRegistry();
  const auto commands = kind.GetCommands();
  wscript_test::Host a;
  wscript_test::Host b;
  a.StartFromKind(*registry);
  b.StartFromKind(*registry);
  a.RegisterCommand("Only", 0);
  EXPECT_EQ(a.GetCommands().size(), commands.size() + 1);
  ASSERT_EQ(b.GetCommands().size(), commands.size());
  ASSERT_EQ(kind.GetCommands().size(), commands.size());
  for (size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(b.GetCommands()[i].name, commands[i].name);
    EXPECT_EQ(b.GetCommands()[i].count, commands[i].count);
  }
  EXPECT_EQ(b.GetArchiveName(), "qv_lar.dat");

  const std::string text = cp932::FromUtf8(
      "real n; @Initialize { c = c + 1; n = c; Record(n); Only(); } @MainLoop { }");
  plat::ClearRecordedDialogs();
  ASSERT_EQ(a.LoadFromMemory(text.data(), text.size()), 1);
  const auto loaded = a.ShareLoadedText();
  a.DeclareVariable("mine", 2.0);
  a.RunInitialize(0);
  EXPECT_EQ(a.log, "I:8");
  EXPECT_TRUE(plat::RecordedDialogs().empty());
  // b takes a's load as it stood, but not a's command nor its later variable.
  ASSERT_EQ(b.LoadShared(loaded), 1);
  EXPECT_EQ(&b.GetPreparedText(), &a.GetPreparedText());
  EXPECT_FALSE(b.GetVariable("mine", nullptr));
  EXPECT_TRUE(a.GetVariable("mine", nullptr));
  b.RunInitialize(0);
  EXPECT_EQ(b.log, "I:8");  // from the declared 7 again; Record takes its first registration's one
  const std::vector<plat::DialogRecord> boxes = plat::RecordedDialogs();
  ASSERT_EQ(boxes.size(), 1u);  // "Only" is no command of b
  EXPECT_NE(cp932::ToUtf8(boxes[0].text).find("Only"), std::string::npos);
  double c = 0;
  ASSERT_TRUE(kind.GetVariable("c", &c));
  EXPECT_EQ(c, 7.0);
  ASSERT_TRUE(a.GetVariable("c", &c));
  EXPECT_EQ(c, 8.0);
  // One that declared a variable of its own before the load has other markers: refused.
  wscript_test::Host late;
  late.StartFromKind(*registry);
  late.DeclareVariable("extra", 0.0);
  EXPECT_EQ(late.LoadShared(loaded), 0);
  plat::ClearRecordedDialogs();
}

TEST(WScriptPrepare, SubsAndFunctionsAreIndexed) {
  CScriptBase base;
  const std::string text = "real p; sub A { } function F(real p, real q) { p = q; }";
  ASSERT_EQ(base.LoadFromMemory(text.data(), text.size()), 1);
  ASSERT_EQ(base.GetSubs().size(), 1u);
  const auto& prepared = base.GetPreparedText();
  EXPECT_EQ(prepared.substr(base.GetSubs()[0].bodyStart, 5), " { } ");
  EXPECT_EQ(prepared[base.GetSubs()[0].bodyEnd - 1], '}');
  ASSERT_EQ(base.GetUserFunctions().count("F"), 1u);
  const auto& f = base.GetUserFunctions().at("F");
  EXPECT_EQ(f.parameters.size(), 2u);
  EXPECT_EQ(prepared[f.bodyEnd - 1], '}');
  EXPECT_EQ(prepared[f.bodyStart - 1], ')');
}

TEST(WScriptPrepare, BrokenHeadsOfSubsAndFunctions) {
  for (const char* text : {"sub", "sub A", "function F", "function F(real a)"}) {
    SCOPED_TRACE(text);
    plat::ClearRecordedDialogs();
    CScriptBase base;
    EXPECT_EQ(base.LoadFromMemory(text, std::strlen(text)), 0);
    EXPECT_EQ(plat::RecordedDialogs().size(), 1u);
  }
}

TEST(WScriptPrepare, SplitStatementsRecordsCodesAndLines) {
  CScriptBase base;
  const std::string text =
      "real a;\nsub S { a = 1; }\nfunction F(real b) { }\nif (a) { break; }\nloop(2) { a++; }\n"
      "while (a) { a--; }\nbreak;\nFoo(1);";
  ASSERT_EQ(base.LoadFromMemory(text.data(), text.size()), 1);
  ASSERT_EQ(base.SplitStatements(), 1);
  std::vector<int> codes;
  for (const auto& s : base.GetStatementRecords()) codes.push_back(s.code);
  // A statement runs to its ";" (so an if takes its block up to the first one), a sub or
  // function head to its "{".
  EXPECT_EQ(codes, (std::vector<int>{256, 261, 263, 262, 257, 259, 258, 260, 263}));
  EXPECT_EQ(base.GetStatementRecords()[0].text, "real a");
  EXPECT_EQ(base.GetStatementRecords()[4].text, "if (a) { break");
  EXPECT_EQ(base.GetStatementRecords()[1].text, "sub S ");
  EXPECT_EQ(base.GetStatementRecords()[1].line, 2);
  EXPECT_EQ(base.GetStatementRecords().back().line, 8);
  plat::ClearRecordedDialogs();
  CScriptBase cut;
  const std::string open = "a = 1";
  ASSERT_EQ(cut.LoadFromMemory(open.data(), open.size()), 1);
  EXPECT_EQ(cut.SplitStatements(), 0);
  ASSERT_EQ(plat::RecordedDialogs().size(), 1u);
  EXPECT_EQ(cp932::ToUtf8(plat::RecordedDialogs()[0].text).rfind("「;」がありません", 0), 0u);
}

TEST(WScriptPrepare, TextHelpers) {
  std::string token;
  size_t start = 0;
  const std::string text = "  ab.c@_$d(\"x\") ";
  size_t p = CScriptBase::ReadToken(text, 0, std::string::npos, &token, &start);
  EXPECT_EQ(token, "ab.c@_$d");
  EXPECT_EQ(start, 2u);
  p = CScriptBase::ReadToken(text, p, std::string::npos, &token);
  EXPECT_EQ(token, "");  // at "("
  p = CScriptBase::ReadToken(text, p + 1, std::string::npos, &token);
  EXPECT_EQ(token, "\"");
  EXPECT_EQ(CScriptBase::ReadToken(text, 15, std::string::npos, &token), CScriptBase::kNoPosition);
  EXPECT_EQ(CScriptBase::ReadToken(text, 0, 2, &token), CScriptBase::kNoPosition);
  // A block: nesting counted, the brace inside a double-byte character ignored.
  std::string body;
  const std::string block = "x { a { b } \x82} c } d";
  EXPECT_EQ(CScriptBase::ExtractBlock(block, 0, '{', '}', &body), block.size() - 2);
  EXPECT_EQ(body, " a { b } \x82} c ");
  EXPECT_EQ(CScriptBase::ExtractBlock(block, 0, '{', '}', &body, 10), CScriptBase::kNoPosition);
  EXPECT_EQ(CScriptBase::ReadUntil("abc;d", 0, ';', &body), 4u);
  EXPECT_EQ(body, "abc");
  EXPECT_EQ(CScriptBase::ReadUntil("abc", 0, ';', &body), CScriptBase::kNoPosition);
  EXPECT_EQ(CScriptBase::MeasureText("abc"), 4u);
  std::string blanks = " a\tb\nc\r d ";
  CWScriptBase::RemoveBlanks(blanks);
  EXPECT_EQ(blanks, "abc\rd");
  EXPECT_EQ(CWScriptBase::FindToken(std::string_view("a @MainLoop {"), 0, "@Main"), 2u);
  EXPECT_EQ(CWScriptBase::FindToken(std::string_view("a b"), 0, "@Main"), CScriptBase::kNoPosition);
}

TEST(WScriptPrepare, ShotGraphicConstants) {
  EXPECT_EQ(CWScriptBase::MapShotGraphicValue(256), -65535);  // RED01
  EXPECT_EQ(CWScriptBase::MapShotGraphicValue(262), -65529);  // WHITE01
  EXPECT_EQ(CWScriptBase::MapShotGraphicValue(263), -65527);  // RED02
  EXPECT_EQ(CWScriptBase::MapShotGraphicValue(339), -65441);  // WHITE32
  EXPECT_EQ(CWScriptBase::MapShotGraphicValue(2147483647), 2147483647);
  EXPECT_EQ(CWScriptBase::MapShotGraphicValue(255), -65535);
  EXPECT_EQ(CWScriptBase::MapShotGraphicValue(340), -65535);
  Host host;
  host.Reset();
  host.DeclareVariable("GREEN02", 264);
  const std::string text = "GREEN02";
  ASSERT_EQ(host.LoadFromMemory(text.data(), text.size()), 1);
  EXPECT_EQ(host.MapShotGraphicConstant(host.GetPreparedText()), -65526);
}

}  // namespace
