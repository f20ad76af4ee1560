/*
 * Runs a script through compilation, top level and events, and gathers the result in an outcome.
 * The built-ins reach the host through the machine's owner pointer, so run() sets that before
 * starting the machine. A compile error returns early, before any machine exists.
 */
#include "kw_test_support.h"

#include "platform/cp932.h"

namespace kw_test {

namespace {

kw::value* print(kw::value* result, kw::script_machine* m, int, kw::value* argv) {
  auto* h = static_cast<host*>(m->get_owner());
  h->lines.push_back(kw::to_mbcs(argv[0].as_string()));
  *result = kw::value();
  return result;
}

// The count is loaded only on the first entry, not on a resume. With wait(2), waits goes 2 to 1
// and suspends, then 1 to 0 and suspends, and the third entry returns.
kw::value* wait(kw::value* result, kw::script_machine* m, int, kw::value* argv) {
  auto* h = static_cast<host*>(m->get_owner());
  // Suspends until resumed as often as its argument says.
  if (!m->get_resuming()) h->waits = static_cast<int>(argv[0].as_real());
  if (h->waits > 0) {
    --h->waits;
    m->suspend();
  }
  *result = kw::value();
  return result;
}

const kw::builtin_entry kTable[] = {
    {"print", print, 1},
    {"wait", wait, 1},
};

}  // namespace

const kw::builtin_entry* test_table() { return kTable; }
int test_table_count() { return 2; }

std::string utf8(const std::string& cp932_text) { return cp932::ToUtf8(cp932_text); }

outcome run(const std::string& utf8_source, const std::vector<std::string>& events) {
  outcome out;
  kw::script_type_manager types;
  kw::script_engine engine(&types, cp932::FromUtf8(utf8_source), test_table_count(), test_table());
  if (engine.get_error()) {
    out.compile_error = true;
    out.message = utf8(engine.get_error_message());
    out.line = engine.get_error_line();
    return out;
  }
  host h;
  kw::script_machine machine(&engine);
  machine.set_owner(&h);
  machine.set_step_limit(50'000'000);
  auto settle = [&] {
    // The cap ends a script that keeps suspending; no error is reported for it.
    for (int guard = 0; guard < 1000 && !machine.get_error() && machine.get_repeat_call(); ++guard)
      machine.resume();
  };
  machine.run();
  settle();
  for (const std::string& e : events) {
    if (machine.get_error()) break;
    machine.call(e);
    settle();
  }
  // Output printed before a run error is kept.
  for (const std::string& l : h.lines) out.printed += utf8(l) + " ";
  if (machine.get_error()) {
    out.run_error = true;
    out.message = utf8(machine.get_error_message());
    out.line = machine.get_error_line();
  }
  return out;
}

}  // namespace kw_test
