// Scripts that loop without yielding stop when the program is asked to end: both machines look
// at the quit request every few thousand steps, through the probe the application registers,
// and stop with an error of their own that names the line; a play that asks nothing runs on.
#include <gtest/gtest.h>

#include <string>

#include "base/error_log.h"
#include "kw_test_support.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "platform/quit_request.h"
#include "script/kw_engine.h"
#include "script/kw_machine.h"
#include "script/kw_messages.h"
#include "tests/script/wscript_test_host.h"

namespace {

// A probe that finds a request at its n-th run (counting from 1); 0 never.
int g_probe_runs = 0;
int g_request_at = 0;
bool CountingProbe() { return ++g_probe_runs == g_request_at; }

// The probe and the flag of one test, forgotten afterwards.
struct QuitScope {
  explicit QuitScope(int request_at) {
    g_probe_runs = 0;
    g_request_at = request_at;
    plat::ClearQuitRequest();
    plat::SetQuitProbe(&CountingProbe);
  }
  ~QuitScope() {
    plat::SetQuitProbe(nullptr);
    plat::ClearQuitRequest();
  }
};

TEST(QuitRequest, AKwLoopThatNeverYieldsStopsAtTheRequestAndNamesItsLine) {
  kw::script_type_manager types;
  struct Row {
    const char* source;
    int line;
  } rows[] = {
      {"let n = 0;\n@E {\n  loop { n++; }\n}", 3},
      {"@E {\n  while (true) { }\n}", 2},
      {"function f(x) { return x + 1; }\n@E {\n  let y = 0;\n  loop { y = f(y); }\n}", 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    QuitScope scope(3);
    kw::script_engine engine(&types, row.source, kw_test::test_table_count(), kw_test::test_table());
    ASSERT_FALSE(engine.get_error()) << engine.get_error_message();
    kw::script_machine m(&engine);
    m.run();
    m.call("E");
    EXPECT_TRUE(m.get_error());
    EXPECT_TRUE(m.get_interrupted());
    EXPECT_EQ(m.get_error_message(), kw::text(kw::msg::interrupted));
    EXPECT_EQ(m.get_error_line(), row.line);
    EXPECT_EQ(g_probe_runs, 3);
    EXPECT_TRUE(plat::QuitRequested());
  }
}

TEST(QuitRequest, TheSignalsFlagStopsAKwLoopWithoutAProbe) {
  kw::script_type_manager types;
  kw::script_engine engine(&types, "@E { loop { } }", 0, nullptr);
  kw::script_machine m(&engine);
  plat::SetQuitProbe(nullptr);
  plat::RequestQuit();
  m.call("E");
  EXPECT_TRUE(m.get_interrupted());
  plat::ClearQuitRequest();
}

TEST(QuitRequest, WithoutARequestLongRunsFinishAndTheStepLimitKeepsItsCount) {
  QuitScope scope(0);
  // Far more steps than one stretch between two looks.
  kw_test::outcome o = kw_test::run("let n = 0; loop (200000) { n++; } print(n);");
  EXPECT_FALSE(o.run_error) << o.message;
  EXPECT_EQ(o.printed, "200000.000000 ");
  // A limit of L steps lets L back jumps through and stops at the next, wherever the stretches
  // between two looks end.
  kw::script_type_manager types;
  for (uint64_t limit : {uint64_t{1}, kw::kQuitCheckSteps - 1, kw::kQuitCheckSteps,
                         kw::kQuitCheckSteps + 1, 3 * kw::kQuitCheckSteps + 7}) {
    SCOPED_TRACE(limit);
    kw::script_engine engine(&types, "@E { loop { print(0); } }", kw_test::test_table_count(),
                             kw_test::test_table());
    kw::script_machine m(&engine);
    kw_test::host h;
    m.set_owner(&h);
    m.set_step_limit(limit);
    m.run();
    m.call("E");
    EXPECT_EQ(m.get_error_message(), kw::text(kw::msg::step_limit));
    EXPECT_FALSE(m.get_interrupted());
    EXPECT_EQ(h.lines.size(), limit + 1);  // the body runs once more before each back jump
  }
}

TEST(QuitRequest, AWScriptWhileThatNeverEndsStopsWithALogLineAndNoBox) {
  CError log;
  QuitScope scope(2);
  wscript_test::Host host;
  host.SetScriptName("loop.txt");
  const wscript_test::Outcome out =
      wscript_test::RunScript(host, "real i;\n@MainLoop {\n  while (1) { i++; }\n}", 1);
  EXPECT_TRUE(out.dialogs.empty()) << wscript_test::FirstBox(out);
  EXPECT_TRUE(host.WasInterrupted());
  EXPECT_EQ(out.errorFlag, 1);
  bool logged = false;
  for (const std::string& line : log.GetLines()) {
    const std::string text = cp932::ToUtf8(line);
    if (text.find("loop.txt") != std::string::npos && text.find("(3行目)") != std::string::npos &&
        text.find("終了の指示でスクリプトの実行を止めました。") != std::string::npos) {
      logged = true;
    }
  }
  EXPECT_TRUE(logged);
}

}  // namespace
