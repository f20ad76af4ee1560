// A kind's built-in scope built once and shared: every compile against it gives what compiling
// with the table itself gives, and the engines keep the scope alive.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kw_test_support.h"
#include "platform/cp932.h"
#include "script/kw_engine.h"
#include "script/kw_machine.h"

namespace {

kw::value* first(kw::value* result, kw::script_machine* m, int, kw::value*) {
  *result = kw::value(m->get_type_manager()->get_real_type(), 1.0);
  return result;
}
kw::value* second(kw::value* result, kw::script_machine* m, int, kw::value*) {
  *result = kw::value(m->get_type_manager()->get_real_type(), 2.0);
  return result;
}

// The test table and two rows of one name: the later replaces the earlier.
std::vector<kw::builtin_entry> Table() {
  std::vector<kw::builtin_entry> rows(kw_test::test_table(),
                                      kw_test::test_table() + kw_test::test_table_count());
  rows.push_back({"twice", first, 1});
  rows.push_back({"twice", second, 2});
  rows.push_back({nullptr, first, 0});  // a row without a name is left out
  return rows;
}

// Compile error, or what the top level and the event Ev print.
std::string Outcome(kw::script_engine& engine) {
  if (engine.get_error()) {
    return "error " + std::to_string(engine.get_error_line()) + ": " +
           kw_test::utf8(engine.get_error_message());
  }
  kw_test::host h;
  kw::script_machine m(&engine);
  m.set_owner(&h);
  m.set_step_limit(1'000'000);
  m.run();
  if (!m.get_error()) m.call("Ev");
  std::string out;
  for (const std::string& l : h.lines) out += kw_test::utf8(l) + " ";
  if (m.get_error()) out += "run error: " + kw_test::utf8(m.get_error_message());
  return out;
}

TEST(KwBuiltinScope, CompilesAsTheTableDoes) {
  struct Case {
    const char* source;
    const char* expected;  // what both give
  } cases[] = {
      {"print(1 + 2); print(twice(0, 0));", "3.000000 2.000000 "},
      {"@Ev { print(\"e\"); } print(1);", "1.000000 e "},
      // A variable of the top level hides a built-in; the operators still find theirs.
      {"let add = 5; print(add + 1);", "6.000000 "},
      {"let print = 5; print(1);", "error 1: 変数は関数やsubのようには呼べません"},
      // A routine of the top level may not take a built-in's name; an inner one may.
      {"function print(x) { }", "error 1: 同じスコープで同名のルーチンが複数宣言されています"},
      {"sub f { function print(x) { } print(1); } f; print(2);", "2.000000 "},
      {"function g() { function add(a, b) { return 7; } print(1 + 2); } g();", "7.000000 "},
      {"print(nothing);", "error 1: nothingは未定義の識別子です"},
      {"\nprint(1, 2);", "error 2: printの引数の数が違います"},
      {"print(twice(1));", "error 1: twiceの引数の数が違います"},
  };
  auto rows = Table();
  auto scope = std::make_shared<const kw::builtin_scope>(static_cast<int>(rows.size()), rows.data());
  EXPECT_EQ(scope->size(), kw::core_builtin_count() + 3);
  kw::script_type_manager types;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string text = cp932::FromUtf8(c.source);
    kw::script_engine per_compile(&types, text, static_cast<int>(rows.size()), rows.data());
    kw::script_engine shared(&types, text, scope);
    std::string want = Outcome(per_compile);
    EXPECT_EQ(Outcome(shared), want);
    EXPECT_EQ(want, c.expected);
  }
}

TEST(KwBuiltinScope, EnginesKeepTheirScope) {
  auto rows = Table();
  auto scope = std::make_shared<const kw::builtin_scope>(static_cast<int>(rows.size()), rows.data());
  kw::script_type_manager types;
  kw::script_engine a(&types, "print(twice(1, 1));", scope);
  kw::script_engine b(&types, "print(3);", scope);
  scope.reset();
  EXPECT_EQ(Outcome(a), "2.000000 ");
  EXPECT_EQ(Outcome(b), "3.000000 ");
}

}  // namespace
