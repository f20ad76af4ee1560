// The work limit: a script whose every step copies, converts or compares a whole array stops with
// its error long before its steps run out, on the limits the fuzz target runs scripts with.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "kw_test_support.h"
#include "platform/cp932.h"
#include "script/kw_engine.h"
#include "script/kw_machine.h"

namespace {

const char kWorkLimit[] = "実行できる処理の量を超えました";
// The work limit the script fuzz targets set for each input (fuzz/script_limits.h).
constexpr uint64_t kFuzzWorkLimit = uint64_t{1} << 20;

// The fuzz targets' limits while it lives; the defaults again afterwards.
class KwWorkLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    old_elements_ = kw::get_array_element_limit();
    kw::set_array_element_limit(size_t{1} << 16);  // for each machine, as in the fuzz target
    kw::set_work_limit(kFuzzWorkLimit);
  }
  void TearDown() override {
    kw::set_work_limit(0);
    kw::set_array_element_limit(old_elements_);
  }

  // The top level and an event, under the fuzz target's step limit; what it printed and its
  // error (UTF-8), "" for none.
  std::string Run(const std::string& utf8_source) {
    kw::script_engine engine(&types_, cp932::FromUtf8(utf8_source), kw_test::test_table_count(),
                             kw_test::test_table());
    EXPECT_FALSE(engine.get_error()) << kw_test::utf8(engine.get_error_message());
    if (engine.get_error()) return "compile error";
    kw_test::host h;
    kw::script_machine machine(&engine);
    machine.set_owner(&h);
    machine.set_step_limit(20000);
    machine.run();
    if (!machine.get_error()) machine.call("E");
    line_ = machine.get_error_line();
    return machine.get_error() ? kw_test::utf8(machine.get_error_message()) : "";
  }

  kw::script_type_manager types_;
  int line_ = 0;

 private:
  size_t old_elements_ = 0;
};

TEST_F(KwWorkLimit, TheFuzzFindingOfAGrowingConcatenationStopsAtIt) {
  std::ifstream in(std::string(QV_TEST_SOURCE_DIR) +
                   "/fuzz/regressions/kw_script/concatenation_per_step.txt", std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(Run(source), kWorkLimit);
  EXPECT_EQ(line_, 2);
}

// Each loop's steps stay under the step limit, and each step does work of a whole array.
TEST_F(KwWorkLimit, EveryKindOfLargeStepStopsAtIt) {
  const std::string big = "let a = [1]; loop(14) { a = a ~ a; }\n";  // 16384 elements
  const std::string tree =
      "function grow(x, n) { if (n == 0) { return x; } return grow([x, x], n - 1); }\n"
      "let t = grow([1], 18); let u = grow([1], 18);\n";
  for (const std::string& source : {
           big + "loop(15000) { let b = a; b[0] = 2; }",          // copy on write
           big + "loop(15000) { let b = a ~ [2]; }",              // a concatenation's copy
           big + "loop(15000) { let b = slice(a, 1, 16384); }",   // a slice
           big + "loop(15000) { let b = erase(a, 0); }",          // an erasure
           big + "loop(15000) { let b = a + a; }",                // element-wise sums
           big + "let c = a; loop(15000) { c = a; a[0] = 3; }",   // a write to a shared array
           tree + "loop(15000) { print(t); }",                    // text of a shared tree
           tree + "loop(15000) { let b = t == u; }",              // a comparison of two trees
           big + "@E { loop(15000) { let b = a; b[0] = 2; } }",  // the same in an event
       }) {
    EXPECT_EQ(Run(source), kWorkLimit) << source;
  }
}

TEST_F(KwWorkLimit, ItCountsForAllMachinesFromItsSettingAndNotTheHostsValues) {
  // Some 410000 elements of work: two runs stay under the limit of 2^20.
  const std::string source = "let a = [1]; loop(14) { a = a ~ a; } loop(22) { let b = a; b[0] = 2; }";
  EXPECT_EQ(Run(source), "");
  EXPECT_EQ(Run(source), "");
  EXPECT_EQ(Run(source), kWorkLimit);  // the third machine takes the count past the limit
  // Outside every machine nothing is counted.
  kw::value text(types_.get_string_type(), std::u16string(50000, u'x'));
  EXPECT_EQ(text.as_string().size(), 50000u);
  EXPECT_EQ(kw::get_work_left(), UINT64_MAX);
  kw::set_work_limit(kFuzzWorkLimit);  // anew
  EXPECT_EQ(Run(source), "");
  kw::set_work_limit(0);  // no limit, as in a game
  EXPECT_EQ(Run(source + " loop(200) { let b = a; b[0] = 2; }"), "");
}

}  // namespace
