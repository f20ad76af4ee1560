// Script machine of the compiling engine: runs one compiled script for one host object, a stack
// machine with environments, an environment pool, cooperative tasks, events and run-time errors.
//
// A host, in short:
//   kw::builtin_list table;
//   table.add(kSharedBuiltins).add(kEnemyBuiltins);       // later rows replace earlier names
//   kw::script_engine engine(types, text, table.count(), table.data());
//   if (engine.get_error()) { ... get_error_message(), get_error_line() ... }
//   kw::script_machine machine(&engine);
//   machine.set_owner(this);                              // what the built-ins reach
//   machine.run();                                        // the top level, once
//   machine.call("Initialize");                           // or resume() after a suspension
//   kw::event_handle main_loop = machine.find_event("MainLoop");   // once
//   machine.call(main_loop);                              // every frame, no name lookup
//   if (machine.get_error()) { ... get_error_message(), get_error_line() ... }
// A built-in:
//   kw::value* f(kw::value* result, kw::script_machine* m, int argc, kw::value* argv) {
//     auto* host = static_cast<enemy_host*>(m->get_owner());   // the host set it
//     *result = kw::value(m->get_type_manager()->get_real_type(), argv[0].as_real() * 2);
//     return result;
//   }
// Machines and engines belong to the main thread; a built-in must not call its own machine's
// run, call or resume (while the machine runs they raise a run-time error of the script and run
// nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/kw_engine.h"
#include "script/kw_messages.h"
#include "script/kw_value.h"

namespace kw {

// Limits against runaway scripts (both are far above what a game script needs): the length of
// one chain of calls, and all environments alive at once (calls, running and waiting tasks).
constexpr uint32_t kMaxCallDepth = 100000;
constexpr uint32_t kMaxEnvironments = 200000;
// Steps between two looks at the program's quit request: a script that loops without yielding
// is stopped soon after the user asks the program to end.
constexpr uint64_t kQuitCheckSteps = 1u << 14;

class script_machine {
 public:
  // A machine with no environment and no error; the host then sets the owner.
  explicit script_machine(script_engine* engine);
  script_machine(const script_machine&) = delete;
  script_machine& operator=(const script_machine&) = delete;
  virtual ~script_machine();

  // Runs the top level once; later calls do nothing.
  void run();
  // Runs the named event to its end or until the machine halts; an unknown name does nothing.
  void call(const std::string& event_name);
  // The same by handle (find_event once, then call every frame); an empty handle, or one of
  // another engine, does nothing.
  void call(event_handle event);
  event_handle find_event(const std::string& event_name) const {
    return engine_->find_event(event_name);
  }
  // Continues after a built-in suspended the machine.
  void resume();
  bool has_event(const std::string& event_name) const;

  // Error flag set, message kept, machine halted. Built-ins report errors this way and return
  // the void value; the machine stops after the word that called them.
  void raise_error(const std::string& message);
  bool get_error() const { return error_; }
  const std::string& get_error_message() const { return error_message_; }
  int32_t get_error_line() const { return line_; }

  void* get_owner() const { return owner_; }
  void set_owner(void* owner) { owner_ = owner; }

  // The suspension protocol: a built-in suspends by setting halted and repeat call and
  // returning; after resume() the same call runs again with resuming set, and completes by
  // returning without setting the flags.
  bool get_halted() const { return halted_; }
  void set_halted(bool halted) { halted_ = halted; }
  bool get_repeat_call() const { return repeat_call_; }
  void set_repeat_call(bool repeat) { repeat_call_ = repeat; }
  bool get_resuming() const { return resuming_; }
  void set_resuming(bool resuming) { resuming_ = resuming; }
  // Both flags of a suspension at once.
  void suspend() {
    halted_ = true;
    repeat_call_ = true;
  }

  script_engine* get_engine() const { return engine_; }
  script_type_manager* get_type_manager() const { return types_; }

  // Steps (back jumps and calls) allowed before a run-time error ends the run; 0 for no limit.
  // For tests and fuzzing: a game never sets it.
  void set_step_limit(uint64_t steps);
  // True after the machine was stopped because the program is to end (plat::QuitRequested,
  // looked at every kQuitCheckSteps steps): its error is msg::interrupted.
  bool get_interrupted() const { return interrupted_; }

  // Introspection for tests.
  size_t get_task_count() const { return tasks_.size(); }
  size_t get_live_environment_count() const { return live_count_; }
  // Element slots of the live arrays made while this machine ran (the array storage limit holds
  // for each machine on its own).
  size_t get_array_elements() const { return get_account_elements(account_); }

  struct environment;
  struct light_frame;
  struct value_stack;

 private:
  struct task_entry {
    environment* env;
    value_stack* stack;
  };

  void execute();
  // A built-in call that turns a limit exception into the script's error; false when halted.
  // Out of the interpreter's loop, and keeping the caller's registers: the loop's hot values
  // stay in registers across these rare calls.
  __attribute__((noinline)) bool call_builtin(native_function fn, value* result,
                                                             uint32_t argc, value* argv);
  __attribute__((noinline)) bool make_unique_guarded(value& v);
  // caller_depth: the call depth of a light frame making it, else 0 (the depth follows the
  // parent or static link).
  __attribute__((noinline)) environment* new_environment(
      block* b, environment* parent, environment* static_link,
                               bool hold_parent, uint32_t light_base, uint32_t caller_depth);
  __attribute__((noinline)) void release_environment(environment* e);
  void recycle(environment* e, environment** held);
  value_stack* new_stack();
  void free_stack(value_stack* s);
  __attribute__((noinline)) KW_COLD_CALL void raise(msg id);

  script_engine* engine_;
  script_type_manager* types_;
  void* owner_ = nullptr;
  bool error_ = false;
  std::string error_message_;
  int32_t line_ = -1;

  std::vector<task_entry> tasks_;
  size_t current_ = 0;
  environment* root_ = nullptr;
  bool halted_ = false;
  bool repeat_call_ = false;
  bool resuming_ = false;
  bool running_ = false;

  environment* pool_ = nullptr;         // released environments, for reuse
  std::vector<environment*> all_envs_;  // every environment made, for the destructor
  value_stack* stack_pool_ = nullptr;
  std::vector<value_stack*> all_stacks_;
  size_t live_count_ = 0;
  // Steps left before the next look at the step limit and the quit request, plus one: the
  // step that takes it to 0 goes to that look. The steps allowed beyond that stretch, when a
  // limit is set.
  uint64_t step_budget_ = kQuitCheckSteps + 1;
  uint64_t limit_left_ = 0;
  bool limited_ = false;
  bool interrupted_ = false;
  // The look, at the step that took the budget to 0: false when the run is to stop (the error
  // raised), else a new stretch begins with that step.
  __attribute__((noinline)) bool check_steps();
  // The running activation while execute() runs: the current task's environment, the light
  // frame running above it (or null), the task's stack, the running program, where its operands
  // start and where the stack's room ends. Kept here rather than in the interpreter's locals,
  // which then keep the hot values (instruction, stack top, frame) in registers.
  environment* env_ = nullptr;
  light_frame* lf_ = nullptr;
  value_stack* stk_ = nullptr;
  const xcode* prog_ = nullptr;
  value* base_ = nullptr;
  value* limit_ = nullptr;
  value* globals_ = nullptr;  // the top level's variables
  array_account* account_;
};

// A named constant for a built-in table: a built-in of no arguments that returns the real n
// (one row per constant: {"KEY_PUSH", kw::integer_constant<1>, 0}).
template <int32_t N>
value* integer_constant(value* result, script_machine* machine, int, value*) {
  *result = value(machine->get_type_manager()->get_real_type(), static_cast<double>(N));
  return result;
}

}  // namespace kw
