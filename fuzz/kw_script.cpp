// fuzz-libs: qv_script qv_base qv_platform
// Compiles arbitrary bytes as a KW script and runs it (top level, the usual events, resumes of
// a suspending built-in) under a step and a work limit: never crash, never hang, never leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/script_limits.h"
#include "script/kw_engine.h"
#include "script/kw_machine.h"

namespace {

kw::value* fuzz_print(kw::value* result, kw::script_machine*, int, kw::value* argv) {
  (void)kw::to_mbcs(argv[0].as_string());
  *result = kw::value();
  return result;
}

kw::value* fuzz_wait(kw::value* result, kw::script_machine* m, int, kw::value* argv) {
  if (!m->get_resuming() && argv[0].as_real() > 0) m->suspend();
  *result = argv[0];
  return result;
}

kw::value* fuzz_number(kw::value* result, kw::script_machine* m, int, kw::value* argv) {
  *result = kw::value(m->get_type_manager()->get_real_type(), argv[0].as_real() + argv[1].as_real());
  return result;
}

const kw::builtin_entry kTable[] = {
    {"print", fuzz_print, 1},
    {"wait", fuzz_wait, 1},
    {"number", fuzz_number, 2},
    {"add", fuzz_number, 2},  // a host table replacing a core operator
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Steps bound every loop and recursion, the work limit what the steps do (a step may copy,
  // convert or compare a whole array): together they bound the run, well under a second.
  kw::set_array_element_limit(size_t{1} << 16);  // for each machine
  StartScriptInput();
  std::string text(reinterpret_cast<const char*>(data), size);
  kw::script_type_manager types;
  kw::script_engine engine(&types, text, 4, kTable);
  if (engine.get_error()) {
    (void)engine.get_error_message();
    return 0;
  }
  kw::script_machine machine(&engine);
  machine.set_step_limit(20000);
  machine.run();
  for (const char* event : {"Initialize", "MainLoop", "MainLoop", "DrawLoop", "Finalize"}) {
    for (int i = 0; i < 4 && !machine.get_error() && machine.get_repeat_call(); ++i) machine.resume();
    if (machine.get_error()) break;
    machine.call(event);
  }
  (void)machine.get_error_line();
  return 0;
}
