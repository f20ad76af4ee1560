// The machine as hosts drive it: run, events, the suspension protocol, errors, owners, limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kw_test_support.h"
#include "platform/cp932.h"
#include "script/kw_engine.h"
#include "script/kw_machine.h"

namespace {

struct probe {
  int calls = 0;
  int suspend_times = 0;
  std::vector<std::string> args;     // the argument seen by every call
  std::vector<bool> resuming;        // the resuming flag seen by every call
  std::vector<std::string> printed;
};

kw::value* probe_wait(kw::value* result, kw::script_machine* m, int, kw::value* argv) {
  auto* p = static_cast<probe*>(m->get_owner());
  ++p->calls;
  p->args.push_back(kw::to_mbcs(argv[0].as_string()));
  p->resuming.push_back(m->get_resuming());
  if (p->suspend_times > 0) {
    --p->suspend_times;
    m->set_halted(true);
    m->set_repeat_call(true);
  }
  *result = kw::value(m->get_type_manager()->get_real_type(), 42.0);
  return result;
}

kw::value* probe_print(kw::value* result, kw::script_machine* m, int, kw::value* argv) {
  static_cast<probe*>(m->get_owner())->printed.push_back(kw::to_mbcs(argv[0].as_string()));
  *result = kw::value();
  return result;
}

kw::value* probe_fail(kw::value* result, kw::script_machine* m, int, kw::value* argv) {
  m->raise_error(cp932::Lit("ホストのエラー") + kw::to_mbcs(argv[0].as_string()));
  *result = kw::value();
  return result;
}

const kw::builtin_entry kProbeTable[] = {
    {"wait", probe_wait, 1},
    {"print", probe_print, 1},
    {"fail", probe_fail, 1},
};

class KwMachine : public ::testing::Test {
 protected:
  kw::script_type_manager types;
  std::unique_ptr<kw::script_engine> compile(const std::string& source) {
    auto e = std::make_unique<kw::script_engine>(&types, cp932::FromUtf8(source), 3, kProbeTable);
    EXPECT_FALSE(e->get_error()) << kw_test::utf8(e->get_error_message());
    return e;
  }
};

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
  EXPECT_EQ(p.args, (std::vector<std::string>{"[5.000000,1.000000]", "[5.000000,1.000000]",
                                               "[5.000000,1.000000]"}));
  EXPECT_EQ(p.resuming, (std::vector<bool>{false, true, true}));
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
  EXPECT_EQ(p.resuming, (std::vector<bool>{false, false}));
  EXPECT_EQ(p.printed, (std::vector<std::string>{"t", "o", "m"}));
}

TEST_F(KwMachine, EventsSeeTheGlobalsAndMachinesDoNotShareThem) {
  auto e = compile("let n = 0; @Count { n++; print(n); }");
  probe p1, p2;
  kw::script_machine a(e.get()), b(e.get());
  a.set_owner(&p1);
  b.set_owner(&p2);
  EXPECT_TRUE(a.has_event("Count"));
  EXPECT_FALSE(a.has_event("Initialize"));
  a.call("Count");
  a.call("Count");
  b.call("Count");
  a.call("Unknown");
  EXPECT_EQ(p1.printed, (std::vector<std::string>{"1.000000", "2.000000"}));
  EXPECT_EQ(p2.printed, (std::vector<std::string>{"1.000000"}));
  EXPECT_EQ(a.get_owner(), &p1);
}

TEST_F(KwMachine, EventsCalledByHandleRunAsCalledByName) {
  auto e = compile("let n = 0; print(\"top\"); @MainLoop { n++; print(n); }");
  auto other = compile("@MainLoop { print(\"other\"); }");
  probe p;
  kw::script_machine m(e.get());
  m.set_owner(&p);
  kw::event_handle main_loop = m.find_event("MainLoop");
  ASSERT_TRUE(main_loop);
  EXPECT_FALSE(m.find_event("Missing"));
  m.call(main_loop);  // the first call runs the top level first
  m.call("MainLoop");
  m.call(main_loop);
  m.call(kw::event_handle());           // empty: nothing
  m.call(other->find_event("MainLoop"));  // another engine's event: nothing
  EXPECT_EQ(p.printed, (std::vector<std::string>{"top", "1.000000", "2.000000", "3.000000"}));
  EXPECT_FALSE(m.get_error());
}

TEST_F(KwMachine, TopLevelRunsOnceAndCallRunsItFirst) {
  auto e = compile("print(\"top\"); @E { print(\"e\"); }");
  probe p;
  kw::script_machine m(e.get());
  m.set_owner(&p);
  m.call("E");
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
  EXPECT_EQ(p.printed.size(), 1u);
  m.call("E");  // a machine with an error runs nothing more
  EXPECT_EQ(p.printed.size(), 1u);
}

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
  m.call("Main");
  EXPECT_FALSE(m.get_error());
  EXPECT_EQ(m.get_task_count(), 1u);
  EXPECT_EQ(m.get_live_environment_count(), 1u);
}

TEST_F(KwMachine, WaitingTasksKeepTheirStartersVariablesAlive) {
  auto e = compile(
      "function make(v) { let own = v * 2; task t() { loop { yield; print(own); } } t(); return 0; }\n"
      "@Start { make(1); make(5); }\n@Tick { yield; }");
  probe p;
  kw::script_machine m(e.get());
  m.set_owner(&p);
  m.call("Start");
  m.call("Tick");
  m.call("Tick");
  EXPECT_EQ(p.printed, (std::vector<std::string>{"2.000000", "10.000000", "2.000000", "10.000000"}));
  EXPECT_EQ(m.get_task_count(), 3u);
}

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
  EXPECT_EQ(p.printed, (std::vector<std::string>{"2.000000", "3.000000", "2.000000"}));
}

}  // namespace
