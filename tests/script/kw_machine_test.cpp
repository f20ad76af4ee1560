// The machine as hosts drive it: run, events, the suspension protocol, errors, owners, limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kw_test_support.h"
#include "platform/cp932.h"
#include "script/kw_core_builtins.h"
#include "script/kw_engine.h"
#include "script/kw_lower.h"
#include "script/kw_machine.h"

namespace {

// The built-ins below reach this record through the machine's owner pointer, so a test has to pass
// one to set_owner before its script calls them. It gathers what the script did and tells
// probe_wait how often to suspend.
struct probe {
  int calls = 0;
  // Counted down by probe_wait: with 2, the first and second calls suspend and the third
  // completes.
  int suspend_times = 0;
  std::vector<std::string> args;     // the argument seen by every call
  std::vector<bool> resuming;        // the resuming flag seen by every call
  std::vector<std::string> printed;
};

// The call is recorded before the suspension is decided, so a repeated call adds its own entry to
// args and resuming. The result is set on both paths, yet a suspended call hands nothing on to the
// script: the first test suspends twice and prints 42 once.
kw::value* probe_wait(kw::value* result, kw::script_machine* m, int, kw::value* argv) {
  auto* p = static_cast<probe*>(m->get_owner());
  ++p->calls;
  p->args.push_back(kw::to_mbcs(argv[0].as_string()));
  p->resuming.push_back(m->get_resuming());
  if (p->suspend_times > 0) {
    --p->suspend_times;
    // The first flag stops the machine here; the second has this built-in called again, rather
    // than passed over, when the machine goes on.
    m->set_halted(true);
    m->set_repeat_call(true);
  }
  *result = kw::value(m->get_type_manager()->get_real_type(), 42.0);
  return result;
}

// Reals arrive as text with six decimals, which is why the expected lists hold strings such as
// "1.000000".
kw::value* probe_print(kw::value* result, kw::script_machine* m, int, kw::value* argv) {
  static_cast<probe*>(m->get_owner())->printed.push_back(kw::to_mbcs(argv[0].as_string()));
  *result = kw::value();
  return result;
}

// Literal and argument are joined in code page 932, so a test has to convert the message back to
// UTF-8 before comparing it.
kw::value* probe_fail(kw::value* result, kw::script_machine* m, int, kw::value* argv) {
  m->raise_error(cp932::Lit("ホストのエラー") + kw::to_mbcs(argv[0].as_string()));
  *result = kw::value();
  return result;
}

// An entry gives the script name, the function and the argument count. The compile helper passes
// the size of this table as a literal 3, so the two must change together.
const kw::builtin_entry kProbeTable[] = {
    {"wait", probe_wait, 1},
    {"print", probe_print, 1},
    {"fail", probe_fail, 1},
};

class KwMachine : public ::testing::Test {
 protected:
  // Engines take a pointer to this manager. As a fixture member it is destroyed after the engines
  // and machines that a test body holds.
  kw::script_type_manager types;
  // Sources are written in UTF-8 and converted to code page 932 before they are compiled. A
  // compile error is reported without ending the test, and the engine is returned either way.
  std::unique_ptr<kw::script_engine> compile(const std::string& source) {
    auto e = std::make_unique<kw::script_engine>(&types, cp932::FromUtf8(source), 3, kProbeTable);
    EXPECT_FALSE(e->get_error()) << kw_test::utf8(e->get_error_message());
    return e;
  }
};

// Here run makes the first call to wait and suspends, the first resume makes the second call and
// suspends again, and the second resume makes the third call, which completes and lets r be
// printed.
TEST_F(KwMachine, ASuspendingBuiltinRunsAgainWithTheSameArgumentsUntilItCompletes) {
  auto e = compile("let x = 5; print(\"a\"); let r = wait([x, 1]); print(r);");
  probe p;
  p.suspend_times = 2;
  kw::script_machine m(e.get());
  m.set_owner(&p);
  m.run();
  EXPECT_TRUE(m.get_halted());
  EXPECT_TRUE(m.get_repeat_call());
  EXPECT_EQ(p.printed, std::vector<std::string>{"a"});
  m.resume();
  EXPECT_TRUE(m.get_repeat_call());
  m.resume();
  EXPECT_FALSE(m.get_repeat_call());
  EXPECT_FALSE(m.get_resuming());
  EXPECT_EQ(p.calls, 3);
  // The array is built from x, and its text has to be the same in each repeat, so the arguments
  // must survive the suspension.
  EXPECT_EQ(p.args, (std::vector<std::string>{"[5.000000,1.000000]", "[5.000000,1.000000]",
                                               "[5.000000,1.000000]"}));
  // The flag is false for the call made under run and true for the two made under resume.
  EXPECT_EQ(p.resuming, (std::vector<bool>{false, true, true}));
  // A single "a" shows that a repeat starts at the waiting call and not at the statements before
  // it.
  EXPECT_EQ(p.printed, (std::vector<std::string>{"a", "42.000000"}));
  EXPECT_FALSE(m.get_error());
  m.resume();  // nothing left to run
  EXPECT_EQ(p.calls, 3);
}

TEST_F(KwMachine, CallingAnotherEventWhileSuspendedResumesTheSuspendedTask) {
  // The current task is not changed by a call: a task suspended in a built-in runs again first.
  auto e = compile("task t() { wait(1); print(\"t\"); } @Main { t(); print(\"m\"); } @Other { print(\"o\"); }");
  probe p;
  p.suspend_times = 1;
  kw::script_machine m(e.get());
  m.set_owner(&p);
  m.call("Main");
  EXPECT_TRUE(m.get_repeat_call());
  EXPECT_TRUE(p.printed.empty());
  // The waiting call runs again, is not resuming and completes; then Other runs, and when it
  // ends the rest of Main.
  m.call("Other");
  EXPECT_EQ(p.calls, 2);
  // Both calls to wait happen under call and none under resume, so the flag stays false even for
  // the repeat.
  EXPECT_EQ(p.resuming, (std::vector<bool>{false, false}));
  // The suspended task finishes first, then the event runs, then Main goes on after t(). A waiting
  // sub, as in the next test, gives a different order.
  EXPECT_EQ(p.printed, (std::vector<std::string>{"t", "o", "m"}));
}

TEST_F(KwMachine, AnEventCalledWhileASubWaitsRunsOnTopOfItThenTheSubGoesOn) {
  // The sub has no environment of its own (its frame is on the main task's stack); the event
  // the host calls meanwhile runs above it, and a break outside its loops ends the sub's loop.
  auto e = compile(
      "sub s() { let k = 3; loop { wait(k); print(k); break; } print(\"s\"); }\n"
      "@Main { s(); print(\"m\"); }\n@Other { print(\"o\"); }\n@Stray { break; print(\"no\"); }");
  probe p;
  p.suspend_times = 1;
  kw::script_machine m(e.get());
  m.set_owner(&p);
  m.call("Main");
  EXPECT_TRUE(m.get_repeat_call());
  m.call("Other");
  // Unlike the waiting task above, the waiting sub goes on after the event: "o" comes first, then
  // wait is repeated and k still holds 3.
  EXPECT_EQ(p.printed, (std::vector<std::string>{"o", "3.000000", "s", "m"}));
  EXPECT_EQ(p.resuming, (std::vector<bool>{false, false}));
  p.printed.clear();
  // The first half has counted this down to 0, so it is set again to make the second Main suspend.
  p.suspend_times = 1;
  m.call("Main");
  m.call("Stray");  // its break passes the sub's loop, which then ends
  // Neither "no" nor "3.000000" appears: the break leaves Stray before its print and ends the
  // sub's loop before print(k) is reached.
  EXPECT_EQ(p.printed, (std::vector<std::string>{"s", "m"}));
  EXPECT_FALSE(m.get_error()) << kw_test::utf8(m.get_error_message());
  // The one environment left is the top level's, which holds the globals; the broken-off sub and
  // event must leave none behind.
  EXPECT_EQ(m.get_live_environment_count(), 1u);
}

TEST_F(KwMachine, EventsSeeTheGlobalsAndMachinesDoNotShareThem) {
  auto e = compile("let n = 0; @Count { n++; print(n); }");
  probe p1, p2;
  // Both machines run the same compiled engine, but each starts with its own n of 0.
  kw::script_machine a(e.get()), b(e.get());
  a.set_owner(&p1);
  b.set_owner(&p2);
  EXPECT_TRUE(a.has_event("Count"));
  EXPECT_FALSE(a.has_event("Initialize"));
  a.call("Count");
  a.call("Count");
  b.call("Count");
  // No event has this name, so the call adds no output and raises no error.
  a.call("Unknown");
  EXPECT_EQ(p1.printed, (std::vector<std::string>{"1.000000", "2.000000"}));
  // One call on b prints 1 although a has already counted to 2.
  EXPECT_EQ(p2.printed, (std::vector<std::string>{"1.000000"}));
  EXPECT_EQ(a.get_owner(), &p1);
}

TEST_F(KwMachine, EventsCalledByHandleRunAsCalledByName) {
  auto e = compile("let n = 0; print(\"top\"); @MainLoop { n++; print(n); }");
  // This engine has an event of the same name, so the test can tell a handle that belongs to an
  // engine from one that merely matches by name.
  auto other = compile("@MainLoop { print(\"other\"); }");
  probe p;
  kw::script_machine m(e.get());
  m.set_owner(&p);
  // The handle is looked up before anything has run, so finding an event does not depend on the
  // top level.
  kw::event_handle main_loop = m.find_event("MainLoop");
  ASSERT_TRUE(main_loop);
  EXPECT_FALSE(m.find_event("Missing"));
  m.call(main_loop);  // the first call runs the top level first
  m.call("MainLoop");
  m.call(main_loop);
  m.call(kw::event_handle());           // empty: nothing
  m.call(other->find_event("MainLoop"));  // another engine's event: nothing
  // Three of the five calls count, by handle, by name and by handle again, and they share one n;
  // "top" appears once.
  EXPECT_EQ(p.printed, (std::vector<std::string>{"top", "1.000000", "2.000000", "3.000000"}));
  EXPECT_FALSE(m.get_error());
}

TEST_F(KwMachine, TopLevelRunsOnceAndCallRunsItFirst) {
  auto e = compile("print(\"top\"); @E { print(\"e\"); }");
  probe p;
  kw::script_machine m(e.get());
  m.set_owner(&p);
  m.call("E");
  // The first call has already run the top level, so this adds no second "top".
  m.run();
  m.call("E");
  EXPECT_EQ(p.printed, (std::vector<std::string>{"top", "e", "e"}));
  EXPECT_EQ(m.get_error_line(), 1);
}

TEST_F(KwMachine, ErrorsRaisedByBuiltinsStopTheMachineAtTheCallLine) {
  auto e = compile("@E {\n  print(1);\n  fail(\"!\");\n  print(2);\n}");
  probe p;
  kw::script_machine m(e.get());
  m.set_owner(&p);
  m.call("E");
  EXPECT_TRUE(m.get_error());
  EXPECT_TRUE(m.get_halted());
  EXPECT_EQ(kw_test::utf8(m.get_error_message()), "ホストのエラー!");
  EXPECT_EQ(m.get_error_line(), 3);
  // The print before the failing call has run and the one after it has not.
  EXPECT_EQ(p.printed.size(), 1u);
  m.call("E");  // a machine with an error runs nothing more
  EXPECT_EQ(p.printed.size(), 1u);
}

// The script makes many short-lived environments: f(50) nests 51 calls, and the ascent starts 20
// tasks that yield 0, 1 or 2 times.
TEST_F(KwMachine, EnvironmentsAreRecycledAndEndedTasksLeaveTheList) {
  auto e = compile(
      "function f(n) { if (n <= 0) { return 0; } return f(n - 1) + 1; }\n"
      "task t(k) { loop(k) { yield; } }\n"
      "@Main { f(50); ascent(i in 0 .. 20) { t(i % 3); } loop(5) { yield; } }");
  probe p;
  kw::script_machine m(e.get());
  m.set_owner(&p);
  m.run();
  EXPECT_EQ(m.get_live_environment_count(), 1u);  // the ended top level keeps the globals
  // Main yields five times and a task at most twice, so the 20 tasks have ended before the call
  // returns.
  m.call("Main");
  EXPECT_FALSE(m.get_error());
  // The main task is counted too, so 1 means that no started task is left.
  EXPECT_EQ(m.get_task_count(), 1u);
  EXPECT_EQ(m.get_live_environment_count(), 1u);
}

// Each task reads own after make has returned, so the environment of that make call has to live as
// long as its task.
TEST_F(KwMachine, WaitingTasksKeepTheirStartersVariablesAlive) {
  auto e = compile(
      "function make(v) { let own = v * 2; task t() { loop { yield; print(own); } } t(); return 0; }\n"
      "@Start { make(1); make(5); }\n@Tick { yield; }");
  probe p;
  kw::script_machine m(e.get());
  m.set_owner(&p);
  m.call("Start");
  // Each Tick yields once, which lets both tasks print once and go round to their next yield.
  m.call("Tick");
  m.call("Tick");
  // The two calls keep separate variables: own is 1 * 2 = 2 in one and 5 * 2 = 10 in the other.
  EXPECT_EQ(p.printed, (std::vector<std::string>{"2.000000", "10.000000", "2.000000", "10.000000"}));
  // The two tasks loop without end, so they stay in the list beside the main task.
  EXPECT_EQ(m.get_task_count(), 3u);
}

// This counts while the script is running, so the environments of the routines that lead to the
// call are included.
kw::value* live_environments(kw::value* result, kw::script_machine* m, int, kw::value*) {
  *result = kw::value(m->get_type_manager()->get_real_type(),
                      static_cast<double>(m->get_live_environment_count()));
  return result;
}

TEST(KwMachineFolding, StatementBlocksRunInTheirRoutinesEnvironment) {
  const kw::builtin_entry table[] = {{"envs", live_environments, 0},
                                     {"KEY_PUSH", kw::integer_constant<1>, 0},
                                     {"print", probe_print, 1}};
  kw::script_type_manager types;
  // An if, a loop body and a local block inside a function: only the function has an environment
  // of its own; a loop body that declares a task keeps its own.
  kw::script_engine engine(&types,
                           "function f() { if (true) { ascent(i in 0 .. 1) { local { return envs(); } } } }\n"
                           "function g() { loop(1) { task t { } return envs(); } }\n"
                           "print(f()); print(g()); print(KEY_PUSH + 1);",
                           3, table);
  ASSERT_FALSE(engine.get_error());
  probe p;
  kw::script_machine m(&engine);
  m.set_owner(&p);
  m.run();
  // In f the count is 2, the top level's and f's own. In g the loop body adds a third. The last
  // number is the constant 1 plus 1.
  EXPECT_EQ(p.printed, (std::vector<std::string>{"2.000000", "3.000000", "2.000000"}));
}

}  // namespace

// Every core routine the program lowering gives a fast way, replaced by a host entry that counts
// its calls and then does the core's work: the count shows the host entry runs wherever the
// script uses the operation, fused forms included.
struct replaced_routine {
  // The host entry is registered under this name, the one the operator looks up.
  const char* name;
  kw::native_function core;
  // This has to match what the operator passes: an entry with another argument count makes a
  // script using that operator fail to compile.
  int arguments;
  const char* source;
  const char* printed;  // every print, each followed by a space
  // The exact number of calls expected while the script runs, so a skipped call and a doubled one
  // both show.
  int calls;
};

// A table entry carries no data of its own, so the routine to forward to is kept here. It must be
// set before the machine runs.
kw::native_function g_replaced_core = nullptr;
int g_replaced_calls = 0;

// The arguments and result pass through unchanged, so the script prints what it would with the
// core routine and the count is the sole difference.
kw::value* counting_routine(kw::value* result, kw::script_machine* m, int argc, kw::value* argv) {
  ++g_replaced_calls;
  return g_replaced_core(result, m, argc, argv);
}

class KwReplacedRoutines : public ::testing::TestWithParam<bool> {
 protected:
  // Folding is chosen before the test body builds its engines, so each row is compiled and run
  // under the same setting.
  void SetUp() override { kw::set_block_folding(GetParam()); }
  // The setting outlives the test, and KwMachineFolding expects its environment counts with
  // folding on.
  void TearDown() override { kw::set_block_folding(true); }
};

INSTANTIATE_TEST_SUITE_P(Folding, KwReplacedRoutines, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Folded" : "OwnEnvironments"; });

TEST_P(KwReplacedRoutines, AHostEntryReplacingAFastPathedRoutineIsWhatRuns) {
  namespace core = kw::core;
  // The add row shows how a count arises: two additions in the ascent, one each for t = t + 2 and
  // t += 3, and one for s + t * 1, which makes 5. The values are s = 1 + 2 = 3 and t = 1 + 2 + 3 =
  // 6, so 9 is printed.
  const replaced_routine rows[] = {
      {"add", core::add, 2,
       "let s = 0; let a = [1, 2]; ascent(i in 0 .. 2) { s = s + a[i]; } let t = 1; t = t + 2;"
       "t += 3; s = s + t * 1; print(s);",
       "9.000000", 5},
      {"subtract", core::subtract, 2,
       "let s = 10; let a = [1, 2]; ascent(i in 0 .. 2) { s = s - a[i]; } let t = 1; t = t - 2;"
       "t -= 3; s = s - t * 1; print(s);",
       "11.000000", 5},
      {"multiply", core::multiply, 2,
       "let s = 1; let a = [2, 3]; ascent(i in 0 .. 2) { s = s * a[i]; } let t = 2; t = t * 2;"
       "t *= 3; s = s + t * 1; print(s);",
       "18.000000", 5},
      {"divide", core::divide, 2,
       "let s = 64; let a = [2, 4]; ascent(i in 0 .. 2) { s = s / a[i]; } let t = 8; t = t / 2;"
       "t /= 2; s = s + t / 1; print(s);",
       "10.000000", 5},
      {"remainder", core::remainder, 2,
       "let s = 100; let a = [7, 4]; ascent(i in 0 .. 2) { s = s % a[i]; } let t = 9; t = t % 5;"
       "t %= 3; s = s + t % 5; print(s);",
       "3.000000", 5},
      {"power", core::power, 2,
       "let s = 2; let a = [2, 1]; ascent(i in 0 .. 2) { s = s ^ a[i]; } let t = 2; t = t ^ 2;"
       "t ^= 2; s = s + t ^ 1; print(s);",
       "20.000000", 5},
      {"index", core::index, 2,
       "let a = [4, 5]; let s = 0; ascent(i in 0 .. 2) { s = s + a[i]; } let k = 1;"
       "print(a[k] + a[0]); s += a[1]; print(s);",
       "9.000000 14.000000", 5},
      {"index!", core::index_write, 2,
       "let a = [1, 2]; let i = 1; a[i] = 5; a[0] = a[i] * 2; let m = [[1], [2]]; m[1] = [7];"
       "let b = a; b[1] = 0; print(a); print(m); print(b);",
       "[10.000000,5.000000] [[1.000000],[7.000000]] [10.000000,0.000000]", 4},
      {"compare", core::compare, 2,
       "let n = 0; while (n < 3) { n++; } ascent(i in 0 .. 2) { } descent(j in 0 .. 2) { }"
       "if (n == 3) { print(n); } print(compare(1, 2) < 0);",
       "3.000000 true", 13},
      {"successor", core::successor, 1,
       "let n = 0; n++; ascent(i in 0 .. 3) { n = n + i; } print(n);", "4.000000", 4},
      {"predecessor", core::predecessor, 1,
       "let n = 5; n--; descent(i in 0 .. 3) { n = n + i; } print(n);", "7.000000", 4},
      {"append", core::append, 2, "let a = []; a = a ~ [1]; let b = [2, 3]; print(a ~ b);",
       "[1.000000,2.000000,3.000000]", 3},
      {"concatenate", core::concatenate, 2,
       "let a = []; ascent(i in 0 .. 3) { a = a ~ [i]; } let s = \"x\"; s = s ~ \"y\"; print(a);"
       "print(s ~ \"!\");",
       "[0.000000,1.000000,2.000000] xy!", 5},
      {"negative", core::negative, 1, "let x = 2; print(-x); x = -x * 3; print(x);",
       "-2.000000 -6.000000", 2},
      {"not", core::logical_not, 1, "let b = true; print(!b); b = !b; print(!!b);", "false false", 4},
  };
  kw::script_type_manager types;
  // The compare row reaches 13 through the loops' closing tests: 4 for the while, 3 for each range
  // loop of two passes, 1 for the if, and 2 for compare(1, 2) < 0, the named call and the
  // operator.
  for (const replaced_routine& r : rows) {
    SCOPED_TRACE(r.name);
    const kw::builtin_entry table[] = {{r.name, counting_routine, r.arguments},
                                       {"print", probe_print, 1}};
    kw::script_engine engine(&types, r.source, 2, table);
    // A row that does not compile ends the whole test, while a wrong output or count lets the next
    // rows run.
    ASSERT_FALSE(engine.get_error()) << kw_test::utf8(engine.get_error_message());
    // Core and counter are set after the engine is built and before the run, so the count covers
    // the run of this row alone.
    g_replaced_core = r.core;
    g_replaced_calls = 0;
    probe p;
    kw::script_machine m(&engine);
    m.set_owner(&p);
    m.run();
    EXPECT_FALSE(m.get_error()) << kw_test::utf8(m.get_error_message());
    std::string printed;
    // The space goes between two prints, so the joined text has none at its end.
    for (const std::string& s : p.printed) printed += (printed.empty() ? "" : " ") + s;
    EXPECT_EQ(printed, r.printed);
    EXPECT_EQ(g_replaced_calls, r.calls);
  }
}
