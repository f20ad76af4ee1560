#include "script/kw_machine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/quit_request.h"
#include "script/kw_core_builtins.h"

namespace kw {

// One activation of a block that runs in an environment of its own (statement blocks folded
// into it keep their variables in its frame).
struct script_machine::environment {
  environment* parent;       // the environment current when this one was made
  environment* static_link;  // the environment of the enclosing block's activation
  environment* next_free;
  block* blk;
  const xcode* program;
  uint32_t ip;
  int32_t refs;  // itself, plus every environment that holds it as parent or static link
  uint32_t depth;
  uint32_t stack_base;  // where its part of the task's value stack begins
  uint32_t light_base;  // light frames of its task below it (made before it)
  value* vars;
  uint32_t var_capacity;
  uint32_t frame_size;
  bool result_wanted;
  bool holds_parent;
};

// One call of a light routine (one no task can outlive): its variables are the first
// frame_size slots of its part of the task's value stack, its operands the slots above them.
struct script_machine::light_frame {
  const xcode* program;
  const xcode* pc;         // where it goes on, kept while it calls or its task is switched out
  block* blk;
  uint32_t fbase;          // its variables: the task's stack data + fbase
  uint32_t obase;          // its operands start here
  uint32_t depth;
  bool result_wanted;
  // The activation of its enclosing block: an environment, or (static_env null) the light
  // frame of this task at static_light.
  environment* static_env;
  uint32_t static_light;
};

// One task's value stack; the environments and light frames of the task use consecutive parts
// of it. Slots at or above size are raw memory. The light frames of the task, innermost last.
struct script_machine::value_stack {
  value* data;
  uint32_t size;
  uint32_t capacity;
  value_stack* next_free;
  light_frame* lights;
  uint32_t nlights;
  uint32_t light_capacity;
};

namespace {

bool store_allowed(const value& target, const value& v) {
  if (!target.has_data()) return true;
  if (target.get_type() == v.get_type()) return true;
  // Two arrays may replace each other when either is empty.
  return target.is_array() && v.is_array() &&
         (target.length_as_array() == 0 || v.length_as_array() == 0);
}

bool apply_test(uint8_t test, double r) {
  switch (test) {
    case t_equal:
      return r == 0;
    case t_greater:
      return r > 0;
    case t_greater_equal:
      return r >= 0;
    case t_less:
      return r < 0;
    case t_less_equal:
      return r <= 0;
    default:
      return r != 0;
  }
}

// The six arithmetic operators on reals, in the order of x_arith_add .. x_arith_power.
__attribute__((always_inline)) inline double arith_reals(uint32_t kind, double p, double q) {
  if (kind == 0) return p + q;
  if (kind == 1) return p - q;
  if (kind == 2) return p * q;
  if (kind == 3) return p / q;
  if (kind == 4) return std::fmod(p, q);
  return std::pow(p, q);
}

// A real that is a whole number in [0, length): index's and index!'s checks passed.
inline bool whole_index(double d, uint32_t length, uint32_t* index) {
  if (!(d >= 0.0 && d < static_cast<double>(length))) return false;
  const uint32_t i = static_cast<uint32_t>(d);
  *index = i;
  return static_cast<double>(i) == d;
}

__attribute__((noinline)) KW_COLD_CALL void grow_stack(script_machine::value_stack* s, uint32_t need) {
  uint64_t cap = s->capacity == 0 ? 16 : s->capacity;
  while (cap < uint64_t{s->size} + need) cap *= 2;
  void* p = std::realloc(s->data, cap * sizeof(value));
  if (p == nullptr) throw std::bad_alloc();
  s->data = static_cast<value*>(p);
  s->capacity = static_cast<uint32_t>(cap);
}

msg limit_message(const script_limit_error& e) {
  switch (e.kind()) {
    case script_limit_error::array_storage:
      return msg::array_storage;
    case script_limit_error::array_nesting:
      return msg::array_nesting;
    default:
      return msg::work_limit;
  }
}

}  // namespace

script_machine::script_machine(script_engine* engine)
    : engine_(engine), types_(engine->get_type_manager()), account_(new_array_account()) {}

script_machine::~script_machine() {
  for (environment* e : all_envs_) {
    delete[] e->vars;
    delete e;
  }
  for (value_stack* s : all_stacks_) {
    for (uint32_t i = 0; i < s->size; ++i) s->data[i].~value();
    std::free(s->data);
    std::free(s->lights);
    delete s;
  }
  release_array_account(account_);
}

bool script_machine::has_event(const std::string& event_name) const {
  return engine_->get_events().count(event_name) != 0;
}

void script_machine::raise_error(const std::string& message) {
  error_ = true;
  error_message_ = message;
  halted_ = true;
}

void script_machine::raise(msg id) { raise_error(text(id)); }

void script_machine::set_step_limit(uint64_t steps) {
  limited_ = steps != 0;
  const uint64_t stretch = limited_ ? std::min(kQuitCheckSteps, steps) : kQuitCheckSteps;
  limit_left_ = limited_ ? steps - stretch : 0;
  step_budget_ = stretch + 1;
}

bool script_machine::check_steps() {
  if (limited_ && limit_left_ == 0) {
    step_budget_ = 1;  // every further step comes back here
    raise(msg::step_limit);
    return false;
  }
  if (plat::PollQuitRequest()) {
    step_budget_ = 1;
    interrupted_ = true;
    raise(msg::interrupted);
    return false;
  }
  // This step is the first of the new stretch.
  const uint64_t stretch = limited_ ? std::min(kQuitCheckSteps, limit_left_) : kQuitCheckSteps;
  if (limited_) limit_left_ -= stretch;
  step_budget_ = stretch;
  return true;
}

script_machine::value_stack* script_machine::new_stack() {
  value_stack* s = stack_pool_;
  if (s != nullptr) {
    stack_pool_ = s->next_free;
  } else {
    s = new value_stack{nullptr, 0, 0, nullptr, nullptr, 0, 0};
    all_stacks_.push_back(s);
  }
  s->size = 0;
  s->nlights = 0;
  return s;
}

void script_machine::free_stack(value_stack* s) {
  for (uint32_t i = 0; i < s->size; ++i) s->data[i].~value();
  s->size = 0;
  s->nlights = 0;
  s->next_free = stack_pool_;
  stack_pool_ = s;
}

script_machine::environment* script_machine::new_environment(
    block* b, environment* parent, environment* static_link, bool hold_parent, uint32_t light_base,
    uint32_t caller_depth) {
  if (live_count_ >= kMaxEnvironments) {
    raise(msg::too_many_environments);
    return nullptr;
  }
  environment* chain = (hold_parent && parent != nullptr) ? parent : static_link;
  uint32_t depth = (caller_depth != 0 ? caller_depth : (chain != nullptr ? chain->depth : 0)) + 1;
  if (depth > kMaxCallDepth) {
    raise(msg::call_too_deep);
    return nullptr;
  }
  environment* e = pool_;
  if (e != nullptr) {
    pool_ = e->next_free;
  } else {
    e = new environment{};
    all_envs_.push_back(e);
  }
  if (e->var_capacity < b->frame_size) {
    delete[] e->vars;
    uint32_t cap = e->var_capacity < 4 ? 4 : e->var_capacity;
    while (cap < b->frame_size) cap *= 2;
    e->vars = new value[cap];
    e->var_capacity = cap;
  }
  // A task that does not hold its starter keeps no pointer to it either (it may be recycled).
  e->parent = (hold_parent && parent != nullptr) ? parent : nullptr;
  e->static_link = static_link;
  e->next_free = nullptr;
  e->blk = b;
  e->program = b->program.data();
  e->ip = 0;
  e->refs = 1;
  e->depth = depth;
  e->stack_base = 0;
  e->light_base = light_base;
  e->frame_size = b->frame_size;
  e->result_wanted = false;
  e->holds_parent = hold_parent && parent != nullptr;
  if (e->holds_parent) ++parent->refs;
  if (static_link != nullptr) ++static_link->refs;
  ++live_count_;
  return e;
}

void script_machine::release_environment(environment* e) {
  if (--e->refs > 0) return;
  environment* held[2];
  recycle(e, held);
  // The usual end of a call: the caller and the static parent live on.
  if ((held[0] == nullptr || --held[0]->refs > 0) && (held[1] == nullptr || --held[1]->refs > 0))
    return;
  // Iterative: a long chain of ended environments is released without recursion.
  std::vector<environment*> work;
  for (environment* p : held) {
    if (p != nullptr && p->refs == 0) work.push_back(p);
  }
  while (!work.empty()) {
    environment* x = work.back();
    work.pop_back();
    environment* next[2];
    recycle(x, next);
    for (environment* p : next) {
      if (p != nullptr && --p->refs == 0) work.push_back(p);
    }
  }
}

void script_machine::recycle(environment* x, environment** held) {
  for (uint32_t i = 0; i < x->frame_size; ++i) x->vars[i] = value();
  held[0] = x->holds_parent ? x->parent : nullptr;
  held[1] = x->static_link;
  x->parent = nullptr;
  x->static_link = nullptr;
  x->next_free = pool_;
  pool_ = x;
  --live_count_;
}

void script_machine::run() {
  if (error_) return;
  if (running_) {
    raise(msg::reentrant_call);
    return;
  }
  if (root_ != nullptr) return;
  line_ = -1;
  tasks_.clear();
  current_ = 0;
  root_ = new_environment(engine_->get_main_block(), nullptr, nullptr, false, 0, 0);
  if (root_ == nullptr) return;
  tasks_.push_back(task_entry{root_, new_stack()});
  halted_ = false;
  repeat_call_ = false;
  resuming_ = false;
  execute();
}

void script_machine::call(const std::string& event_name) { call(engine_->find_event(event_name)); }

void script_machine::call(event_handle event) {
  if (error_) return;
  // A built-in calling its own machine would run the machine inside one of its words.
  if (running_) {
    raise(msg::reentrant_call);
    return;
  }
  if (!event || event.get_engine() != engine_) return;
  run();
  if (error_ || tasks_.empty()) return;
  environment* first = tasks_[0].env;
  environment* e =
      new_environment(event.get_block(), first, root_, true, tasks_[0].stack->nlights, 0);
  if (e == nullptr) return;
  e->stack_base = tasks_[0].stack->size;
  tasks_[0].env = e;
  halted_ = false;
  execute();
}

void script_machine::resume() {
  if (error_) return;
  if (running_) {
    raise(msg::reentrant_call);
    return;
  }
  if (tasks_.empty()) return;
  repeat_call_ = false;
  halted_ = false;
  resuming_ = true;
  execute();
}

namespace {

// Clears the frame slots of every folded block of b around position pos that a break or return
// leaves; a break stops at the innermost loop body and gives its exit.
bool unwind_regions(const block* b, value* vars, uint32_t pos, bool stop_at_loop,
                    uint32_t* loop_exit);

// Where an activation's enclosing block's activation is: an environment, or (env null) the light
// frame of the task at index light.
struct static_parent {
  script_machine::environment* env;
  uint32_t light;
};

}  // namespace

namespace {

using environment_t = script_machine::environment;
using light_frame_t = script_machine::light_frame;
using value_stack_t = script_machine::value_stack;

// The activation hops static links away from the running one (the environment env, or the
// light frame lf above it); 0xFFFF stands for the top level.
static_parent find_static(environment_t* env, light_frame_t* lf, value_stack_t* stk, uint32_t hops,
                          environment_t* root) {
  if (hops == 0xFFFF) return {root, 0};
  if (lf == nullptr) {
    environment_t* e = env;
    for (; hops > 0 && e->static_link != nullptr; --hops) e = e->static_link;
    return {e, 0};
  }
  uint32_t index = static_cast<uint32_t>(lf - stk->lights);
  for (; hops > 0; --hops) {
    const light_frame_t& f = stk->lights[index];
    if (f.static_env != nullptr) {
      environment_t* e = f.static_env;
      for (--hops; hops > 0 && e->static_link != nullptr; --hops) e = e->static_link;
      return {e, 0};
    }
    index = f.static_light;
  }
  return {nullptr, index};
}

value* outer_vars(environment_t* env, light_frame_t* lf, value_stack_t* stk, uint32_t hops) {
  static_parent p = find_static(env, lf, stk, hops, nullptr);
  return p.env != nullptr ? p.env->vars : stk->data + stk->lights[p.light].fbase;
}

void grow_lights(value_stack_t* s) {
  uint32_t cap = s->light_capacity == 0 ? 16 : s->light_capacity * 2;
  void* p = std::realloc(s->lights, size_t{cap} * sizeof(light_frame_t));
  if (p == nullptr) throw std::bad_alloc();
  s->lights = static_cast<light_frame_t*>(p);
  s->light_capacity = cap;
}

}  // namespace

bool script_machine::call_builtin(native_function fn, value* result, uint32_t argc, value* argv) {
  try {
    fn(result, this, static_cast<int>(argc), argv);
  } catch (const script_limit_error& e) {
    raise(limit_message(e));
  }
  return !halted_;
}

bool script_machine::make_unique_guarded(value& v) {
  try {
    v.make_unique();
  } catch (const script_limit_error& e) {
    raise(limit_message(e));
    return false;
  }
  return true;
}

void script_machine::execute() {
  if (tasks_.empty()) {
    halted_ = true;
    return;
  }
  struct running_flag {
    bool& flag;
    explicit running_flag(bool& f) : flag(f) { flag = true; }
    ~running_flag() { flag = false; }
  } running(running_);
  array_account_scope account(account_);

  type_data* const rt = types_->get_real_type();
  type_data* const bt = types_->get_boolean_type();
  globals_ = root_->vars;

  value* sp;
  value* frame;
  const xcode* c = nullptr;
  native_function fn = nullptr;
  uint32_t argc = 0;
  bool wants = false;
  // Built-in results pass through here: the dispatch may not leave a scope that owns a value.
  value result;

  // One label per instruction, in the order of the instruction set.
  static void* const kDispatch[] = {
      &&L_end, &&L_push_local, &&L_push_outer, &&L_push_global, &&L_push_unique,
      &&L_push_unique, &&L_push_unique, &&L_store, &&L_store, &&L_store, &&L_copy_to_local,
      &&L_clear, &&L_push_constant, &&L_pop, &&L_dup, &&L_dup_pair, &&L_swap, &&L_skip,
      &&L_skip, &&L_jump, &&L_test, &&L_count_down, &&L_exit_sign, &&L_exit_sign,
      &&L_exit_unless_true, &&L_jump_back, &&L_break, &&L_return, &&L_yield, &&L_call_native,
      &&L_call, &&L_call, &&L_negative, &&L_not, &&L_step, &&L_step, &&L_compare,
      &&L_order_test, &&L_order_test, &&L_element_ref, &&L_store_through,
      &&L_grow_store, &&L_grow_store, &&L_fault, &&L_arith, &&L_arith, &&L_arith, &&L_arith,
      &&L_arith, &&L_arith, &&L_index2, &&L_cmp, &&L_move, &&L_enter, &&L_enter, &&L_step_back,
      &&L_push_void, &&L_concat_one_store, &&L_element_ref2, &&L_ascent_next, &&L_descent_next,
      &&L_count_next, &&L_accumulate, &&L_call_light, &&L_leave, &&L_arith_ss, &&L_arith_sv,
      &&L_arith_sk, &&L_arith_vv, &&L_arith_vk, &&L_arith_kv, &&L_cmp_ss, &&L_cmp_sv,
      &&L_cmp_sk, &&L_cmp_vv, &&L_cmp_vk, &&L_cmp_kv, &&L_add_ss, &&L_add_sv, &&L_add_sk,
      &&L_add_vv, &&L_add_vk, &&L_add_kv, &&L_sub_ss, &&L_sub_sv, &&L_sub_sk, &&L_sub_vv,
      &&L_sub_vk, &&L_sub_kv, &&L_mul_ss, &&L_mul_sv, &&L_mul_sk, &&L_mul_vv, &&L_mul_vk,
      &&L_mul_kv, &&L_div_ss, &&L_div_sv, &&L_div_sk, &&L_div_vv, &&L_div_vk, &&L_div_kv,
      &&L_acc_add_mul, &&L_acc_add_index, &&L_index_vv};
  static_assert(sizeof(kDispatch) / sizeof(kDispatch[0]) == x_index_vv + 1,
                "one label per instruction");

  // The running activation's state lives in locals; SAVE writes it back before anything that
  // looks at environments or switches them, LOAD reads the current task's. The activation is
  // the task's innermost light frame when the task has light frames above its environment,
  // else the environment.
#define ACTIVATION()                                        \
  do {                                                      \
    if (stk_->nlights > env_->light_base) {                   \
      lf_ = &stk_->lights[stk_->nlights - 1];                  \
      prog_ = lf_->program;                                   \
      c = lf_->pc;                                           \
      frame = stk_->data + lf_->fbase;                        \
      base_ = stk_->data + lf_->obase;                         \
    } else {                                                \
      lf_ = nullptr;                                         \
      prog_ = env_->program;                                  \
      c = prog_ + env_->ip;                                   \
      frame = env_->vars;                                    \
      base_ = stk_->data + env_->stack_base;                   \
    }                                                       \
  } while (0)
#define LOAD()                                      \
  do {                                              \
    task_entry& t_ = tasks_[current_];              \
    env_ = t_.env;                                   \
    stk_ = t_.stack;                                 \
    ACTIVATION();                                   \
    sp = stk_->data + stk_->size;                     \
    limit_ = stk_->data + stk_->capacity;              \
  } while (0)
// The activation goes on at instruction at (c + 1 unless it is to run c again).
#define SAVE_PC_AT(at)                                          \
  do {                                                          \
    if (lf_ != nullptr) {                                       \
      lf_->pc = (at);                                           \
    } else {                                                    \
      env_->ip = static_cast<uint32_t>((at) - prog_);           \
    }                                                           \
  } while (0)
#define SAVE_PC() SAVE_PC_AT(c + 1)
#define SAVE_AT(at)                                               \
  do {                                                            \
    SAVE_PC_AT(at);                                               \
    stk_->size = static_cast<uint32_t>(sp - stk_->data);          \
  } while (0)
#define SAVE() SAVE_AT(c + 1)
#define NEED(n)                                     \
  if (sp - base_ < static_cast<ptrdiff_t>(n)) goto stack_fault
// Growing the stack may move it: a light frame's variables move with it.
#define ROOM(n)                                                              \
  if (limit_ - sp < static_cast<ptrdiff_t>(n)) {                              \
    stk_->size = static_cast<uint32_t>(sp - stk_->data);                     \
    grow_stack(stk_, (n));                                                    \
    sp = stk_->data + stk_->size;                                              \
    limit_ = stk_->data + stk_->capacity;                                       \
    if (lf_ != nullptr) {                                                     \
      frame = stk_->data + lf_->fbase;                                         \
      base_ = stk_->data + lf_->obase;                                          \
    } else {                                                                 \
      base_ = stk_->data + env_->stack_base;                                    \
    }                                                                        \
  }
#define POP() (--sp)->~value()
// On to the instruction at the distance the field holds from this one.
#define JUMP(field)                       \
  do {                                    \
    c += static_cast<int32_t>(field);     \
    goto* kDispatch[c->op];               \
  } while (0)
// Every so many steps the machine looks at its step limit and the quit request; the word goes
// on unless the run is to stop.
#define STEP()                                                        \
  if (__builtin_expect(--step_budget_ == 0, 0) && !check_steps()) goto step_stop
// c is the running instruction: NEXT goes on to the one after it, DISPATCH runs c itself
// (after LOAD, or to run a word again).
#define NEXT()                  \
  do {                          \
    ++c;                        \
    goto* kDispatch[c->op];     \
  } while (0)
#define DISPATCH() goto* kDispatch[c->op]
// The two operands of a fused word (mode bits 0-1 the left's source, 2-3 the right's: the
// stack, the frame, the top-level frame or a constant) and how many of them are on the stack.
#define FUSED_OPERANDS()                                                                   \
  ROOM(2);                                                                                 \
  const uint16_t mode = c->hops;                                                           \
  const uint32_t ls = mode & 3u;                                                           \
  const uint32_t rs = (mode >> 2) & 3u;                                                    \
  const value* r = rs == src_stack    ? sp - 1                                             \
                   : rs == src_local  ? frame + c->b                                       \
                   : rs == src_global ? globals_ + c->b                                     \
                                      : c->constant;                                       \
  const value* l = ls != src_stack                                                         \
                       ? (ls == src_local    ? frame + c->a                                \
                          : ls == src_global ? globals_ + c->a                              \
                                             : c->constant)                                \
                   : rs == src_stack ? sp - 2                                              \
                                     : sp - 1;                                             \
  const ptrdiff_t on_stack = (ls == src_stack) + (rs == src_stack);                        \
  if (sp - base_ < on_stack) goto stack_fault
// The operands not yet on the stack pushed as the unfused words would have; an unassigned
// variable among them is the usual error.
#define SPILL_OPERANDS()                                                                   \
  if ((ls == src_local || ls == src_global) && !l->has_data()) goto unassigned;            \
  if ((rs == src_local || rs == src_global) && !r->has_data()) goto unassigned;            \
  if (ls != src_stack) new (sp++) value(*l);                                               \
  if (rs != src_stack) new (sp++) value(*r);
// The variables of the activation the given static hops away, or of the top level (vs_global)
// or of this one (vs_local).
#define VARS_AT(scope, hops) \
  ((scope) == vs_local ? frame : (scope) == vs_global ? globals_ : outer_vars(env_, lf_, stk_, (hops)))

  LOAD();
  DISPATCH();

L_end: {
  SAVE_AT(c);  // an ended environment stays on its end
  environment* ended = env_;
  if (ended->blk->kind == bk_task) {
    free_stack(stk_);
    tasks_.erase(tasks_.begin() + static_cast<ptrdiff_t>(current_));
    current_ = (current_ == 0) ? tasks_.size() - 1 : current_ - 1;
    release_environment(ended);
    if (tasks_.empty()) {
      halted_ = true;
      return;
    }
    LOAD();
    DISPATCH();
  }
  environment* parent = ended->parent;
  if (parent == nullptr) {
    halted_ = true;
    return;
  }
  tasks_[current_].env = parent;
  while (stk_->size > ended->stack_base) stk_->data[--stk_->size].~value();
  if (ended->result_wanted) {
    if (stk_->size == stk_->capacity) grow_stack(stk_, 1);
    value* slot = &stk_->data[stk_->size++];
    if (ended->frame_size == 0) {
      new (slot) value();
    } else if (ended->refs == 1) {
      new (slot) value(std::move(ended->vars[0]));  // no task can read it any more
    } else {
      new (slot) value(ended->vars[0]);
    }
  }
  release_environment(ended);
  LOAD();
  DISPATCH();
}

L_push_local: {
  ROOM(1);
  const value& v = frame[c->a];
  if (!v.has_data()) goto unassigned;
  new (sp++) value(v);
  NEXT();
}
L_push_outer: {
  ROOM(1);
  const value& v = outer_vars(env_, lf_, stk_, c->hops)[c->a];
  if (!v.has_data()) goto unassigned;
  new (sp++) value(v);
  NEXT();
}
L_push_global: {
  const value& v = globals_[c->a];
  if (!v.has_data()) goto unassigned;
  ROOM(1);
  new (sp++) value(v);
  NEXT();
}
L_push_unique: {
  ROOM(1);
  value* vars = c->op == x_push_unique_local    ? frame
                : c->op == x_push_unique_global ? globals_
                                                : outer_vars(env_, lf_, stk_, c->hops);
  value& v = vars[c->a];
  if (!v.has_data()) goto unassigned;
  if (!make_unique_guarded(v)) goto fail_at_word;
  new (sp++) value(v);
  NEXT();
}
L_store: {
  NEED(1);
  value* vars = c->op == x_store_local    ? frame
                : c->op == x_store_global ? globals_
                                          : outer_vars(env_, lf_, stk_, c->hops);
  value& t = vars[c->a];
  if (!store_allowed(t, sp[-1])) goto type_change;
  t = std::move(sp[-1]);
  POP();
  NEXT();
}
L_copy_to_local:
  NEED(1);
  frame[c->a] = sp[-1];
  NEXT();
L_clear:
  for (uint32_t k = 0; k < c->b; ++k) frame[c->a + k] = value();
  NEXT();
L_push_constant:
  ROOM(1);
  new (sp++) value(*c->constant);
  NEXT();
L_pop:
  NEED(1);
  POP();
  NEXT();
L_dup:
  NEED(1);
  ROOM(1);
  new (sp) value(sp[-1]);
  ++sp;
  NEXT();
L_dup_pair:
  NEED(2);
  ROOM(2);
  new (sp) value(sp[-2]);
  new (sp + 1) value(sp[-1]);
  sp += 2;
  NEXT();
L_swap: {
  NEED(2);
  std::swap(sp[-1], sp[-2]);
  NEXT();
}
L_skip: {
  NEED(1);
  bool b = sp[-1].as_boolean();
  POP();
  if (b == (c->op == x_skip_if_true)) JUMP(c->a);
  NEXT();
}
L_jump:
  JUMP(c->a);
L_test: {
  NEED(1);
  double r = sp[-1].as_real();
  sp[-1].set_boolean(bt, apply_test(c->sub, r));
  NEXT();
}
L_count_down: {
  NEED(1);
  if (sp[-1].is_scalar_of(rt)) {
    const double r = sp[-1].real_payload();
    if (!(r > 0)) JUMP(c->a);
    sp[-1].set_real_scalar(rt, r - 1);
    NEXT();
  }
  const double r = sp[-1].as_real();
  if (!(r > 0)) JUMP(c->a);
  sp[-1].set_real(rt, r - 1);
  NEXT();
}
L_exit_sign: {
  NEED(1);
  double r = sp[-1].as_real();
  POP();
  if (c->op == x_exit_unless_positive ? !(r > 0) : !(r < 0)) JUMP(c->a);
  NEXT();
}
L_exit_unless_true: {
  NEED(1);
  bool b = sp[-1].as_boolean();
  POP();
  if (!b) JUMP(c->a);
  NEXT();
}
L_jump_back:
  STEP();
  JUMP(c->a);
L_return:
  if (c->sub != 0) {  // a return of the routine itself: straight to its end
    JUMP(c->a);
  }
  goto L_walk;
L_break:
  if (c->sub != 0) {  // a break out of a loop folded into this environment
    for (uint32_t k = c->b; k < c->c; ++k) frame[k] = value();
    JUMP(c->a);
  }
L_walk: {
  // Light frames end their breaks and returns themselves: a walk starts in an environment.
  if (lf_ != nullptr) goto stack_fault;
  SAVE();
  uint32_t pos = static_cast<uint32_t>(c - prog_);
  environment* e = env_;
  const bool is_break = c->op == x_break;
  for (;;) {
    uint32_t exit_at;
    if (unwind_regions(e->blk, e->vars, pos, is_break, &exit_at)) {
      e->ip = exit_at;
      break;
    }
    e->ip = static_cast<uint32_t>(e->blk->program.size() - 1);
    const int32_t k = e->blk->kind;
    environment* p = e->holds_parent ? e->parent : nullptr;
    if (is_break && k == bk_loop) {
      if (p != nullptr) {
        // Leave the loop that called this body: just past its next back jump.
        const std::vector<xcode>& pp = p->blk->program;
        uint32_t j = p->ip;
        while (j + 1 < pp.size() && !is_back_jump(pp[j].op)) ++j;
        p->ip = is_back_jump(pp[j].op) ? j + 1 : j;
      }
      break;
    }
    if (!is_break && (k == bk_sub || k == bk_function || k == bk_task)) break;
    if (p == nullptr) break;
    // The light frames between the two (a light routine called the environment, or the host
    // called an event while one was suspended) are passed as their routines' environments
    // would be: a break stops at a loop folded into one of them.
    bool stopped = false;
    if (k != bk_task) {
      for (uint32_t i = e->light_base; i-- > p->light_base;) {
        light_frame& f = stk_->lights[i];
        const uint32_t fpos = static_cast<uint32_t>(f.pc - f.program) - 1;
        if (unwind_regions(f.blk, stk_->data + f.fbase, fpos, is_break, &exit_at)) {
          f.pc = f.program + exit_at;
          stopped = true;
          break;
        }
        f.pc = f.program + (f.blk->program.size() - 1);
        if (!is_break) {  // light frames are routines: a return stops at the first
          stopped = true;
          break;
        }
      }
    }
    if (stopped) break;
    pos = p->ip > 0 ? p->ip - 1 : 0;
    e = p;
  }
  LOAD();
  DISPATCH();
}
L_yield:
  SAVE();
  current_ = (current_ == 0) ? tasks_.size() - 1 : current_ - 1;
  LOAD();
  DISPATCH();

L_call_native:
  fn = c->fn;
  argc = c->a;
  wants = c->sub != 0;
  goto native_call;

L_call: {
  argc = c->a;
  NEED(argc);
  STEP();
  block* callee = c->callee;
  const bool task = c->op == x_call_task;
  static_parent st = find_static(env_, lf_, stk_, c->hops, root_);
  if (st.env == nullptr) goto stack_fault;  // an environment's enclosing block has one too
  SAVE();
  line_ = c->line;
  environment* ne = new_environment(callee, env_, st.env, !task || engine_->has_escaping_break(),
                                    task ? 0 : stk_->nlights, (!task && lf_ != nullptr) ? lf_->depth : 0);
  if (ne == nullptr) return;
  value* args = sp - argc;
  if (!task) {
    ne->result_wanted = c->sub != 0;
    ne->stack_base = static_cast<uint32_t>(args - stk_->data);
    if (callee->param_skip == argc && argc > 0) {
      const uint32_t* slots = callee->param_slots.data();
      for (uint32_t k = 0; k < argc; ++k) ne->vars[slots[k]] = std::move(args[k]);
      sp = args;  // moved from: nothing to release
    } else {
      // The first argument ends on top: the callee's parameter stores take it first.
      for (uint32_t k = 0; k < argc / 2; ++k) std::swap(args[k], args[argc - 1 - k]);
    }
    stk_->size = static_cast<uint32_t>(sp - stk_->data);
    tasks_[current_].env = ne;
  } else {
    value_stack* ts = new_stack();
    if (callee->param_skip == argc && argc > 0) {
      for (uint32_t k = 0; k < argc; ++k) ne->vars[callee->param_slots[k]] = std::move(args[k]);
    } else if (argc > 0) {
      grow_stack(ts, argc);
      for (uint32_t k = 0; k < argc; ++k) new (&ts->data[k]) value(std::move(args[argc - 1 - k]));
      ts->size = argc;
    }
    for (uint32_t k = 0; k < argc; ++k) POP();
    stk_->size = static_cast<uint32_t>(sp - stk_->data);
    tasks_.insert(tasks_.begin() + static_cast<ptrdiff_t>(current_) + 1, task_entry{ne, ts});
    ++current_;
  }
  LOAD();
  DISPATCH();
}

L_call_light: {
  // The arguments stay where they stand and become the callee's first frame slots; its other
  // slots follow, void, and its operands above them.
  argc = c->a;
  NEED(argc);
  STEP();
  block* callee = c->callee;
  line_ = c->line;
  if (live_count_ >= kMaxEnvironments) {
    raise(msg::too_many_environments);
    SAVE();
    return;
  }
  const uint32_t depth = (lf_ != nullptr ? lf_->depth : env_->depth) + 1;
  if (depth > kMaxCallDepth) {
    raise(msg::call_too_deep);
    SAVE();
    return;
  }
  const static_parent st =
      c->hops == 0xFFFF ? static_parent{root_, 0} : find_static(env_, lf_, stk_, c->hops, root_);
  const uint32_t fsz = callee->frame_size;
  if (fsz < argc) goto stack_fault;
  ROOM(fsz - argc + 1);  // and one for the result
  value* f = sp - argc;
  // Mostly a slot or two: stores, not a library call (the empty asm keeps the compiler from
  // making the loop a memset).
  for (value* p = sp; p < f + fsz; ++p) {
    asm("" : "+r"(p));
    new (p) value();
  }
  SAVE_PC();
  if (stk_->nlights == stk_->light_capacity) grow_lights(stk_);
  light_frame* nf = &stk_->lights[stk_->nlights++];
  nf->program = callee->program.data();
  nf->pc = nf->program;
  nf->blk = callee;
  nf->fbase = static_cast<uint32_t>(f - stk_->data);
  nf->obase = nf->fbase + fsz;
  nf->depth = depth;
  nf->result_wanted = c->sub != 0;
  nf->static_env = st.env;
  nf->static_light = st.light;
  ++live_count_;
  lf_ = nf;
  prog_ = nf->program;
  c = prog_;
  frame = f;
  base_ = f + fsz;
  sp = base_;
  DISPATCH();
}
L_leave: {
  if (lf_ == nullptr) goto stack_fault;
  const bool wanted = lf_->result_wanted;
  if (wanted) {
    if (c->a != 0xFFFFFFFFu) {
      result = std::move(frame[c->a]);
    } else {
      result = value();
    }
  }
  for (value* p = frame; p < sp; ++p) p->~value();
  sp = frame;
  --stk_->nlights;
  --live_count_;
  ACTIVATION();
  if (wanted) new (sp++) value(std::move(result));  // the call kept room for it
  DISPATCH();
}

L_negative:
  NEED(1);
  if (sp[-1].is_scalar_of(rt)) {
    sp[-1] = value(rt, -sp[-1].real_payload());
    NEXT();
  }
  fn = c->fn;
  argc = 1;
  wants = true;
  goto native_call;
L_not:
  NEED(1);
  if (sp[-1].is_scalar_of(bt)) {
    sp[-1] = value(bt, !sp[-1].boolean_payload());
    NEXT();
  }
  fn = c->fn;
  argc = 1;
  wants = true;
  goto native_call;
L_step:
  NEED(1);
  if (sp[-1].is_scalar_of(rt)) {
    sp[-1] = value(rt, sp[-1].real_payload() + (c->op == x_successor ? 1.0 : -1.0));
    NEXT();
  }
  fn = c->fn;
  argc = 1;
  wants = true;
  goto native_call;
L_compare:
  NEED(2);
  if (sp[-2].is_scalar_of(rt) && sp[-1].is_scalar_of(rt)) {
    int r = core::compare_reals(sp[-2].real_payload(), sp[-1].real_payload());
    --sp;
    sp[-1] = value(rt, static_cast<double>(r));
    NEXT();
  }
  fn = c->fn;
  argc = 2;
  wants = true;
  goto native_call;
L_order_test: {
  NEED(2);
  double r;
  if (sp[-2].is_scalar_of(rt) && sp[-1].is_scalar_of(rt)) {
    r = core::compare_reals(sp[-2].real_payload(), sp[-1].real_payload());
  } else {
    result = value();
    line_ = c->line;
    SAVE();
    if (!call_builtin(c->fn, &result, 2, sp - 2)) return;
    r = result.as_real();
  }
  if (c->op == x_ascent_test ? !(r > 0) : !(r < 0)) JUMP(c->a);
  NEXT();
}
L_element_ref:
  NEED(2);
  line_ = c->line;
  if (!core::check_index_write(this, sp[-2], sp[-1])) {
    SAVE();
    return;
  }
  NEXT();
L_store_through: {
  if (c->b == 1) {
    // The core's element store of a scalar: [array, index, value], the index checked whole
    // and inside this array by the element reference.
    NEED(3);
    value& array = sp[-3];
    const value& position = sp[-2];
    value& v = sp[-1];
    if (array.is_array() && position.is_scalar_of(rt) && !v.is_array()) {
      const uint32_t at = static_cast<uint32_t>(position.real_payload());
      if (at >= array.length_as_array()) goto stack_fault;
      if (!store_allowed(array.index_as_array(at), v)) goto type_change;
      value& target = VARS_AT(c->sub, c->hops)[c->a];
      if (target.is_array() && target.body() == array.body()) {
        if (target.reference_count() > 2 && !make_unique_guarded(target)) goto fail_at_word;
        target.element_for_write(at) = std::move(v);
      }
      POP();
      POP();
      POP();
      NEXT();
    }
  }
  if (c->b == 0) {
    // No variable to write into (never made by the parser): only the store rule applies.
    NEED(2);
    if (!store_allowed(sp[-2], sp[-1])) goto type_change;
    POP();
    POP();
    NEXT();
  }
  const bool host_ref = c->b == 2;
  NEED(host_ref ? 4 : 3);
  // A host's index! leaves [array, index, element handle, value]; the core's checks leave
  // [array, index, value].
  value& array = sp[host_ref ? -4 : -3];
  const value& position = sp[host_ref ? -3 : -2];
  value& v = sp[-1];
  uint32_t at = 0;
  bool write = true;
  if (host_ref) {
    // The host's handle is the element the store rule sees. The value goes into the variable's
    // array where that handle is its element (any scalar, or the element's own array body);
    // a handle to anything else is a copy, and a store into a copy changes no variable.
    const value& handle = sp[-2];
    if (!store_allowed(handle, v)) goto type_change;
    const double x = position.is_scalar_of(rt) ? position.real_payload() : position.as_real();
    const int32_t i = real_to_int32(x);
    write = array.is_array() && x == static_cast<double>(i) && i >= 0 &&
            static_cast<uint32_t>(i) < array.length_as_array();
    if (write) {
      at = static_cast<uint32_t>(i);
      const value& element = array.index_as_array(at);
      write = !handle.is_array() || (element.is_array() && element.body() == handle.body());
    }
  } else {
    at = static_cast<uint32_t>(real_to_int32(position.as_real()));
    if (!array.is_array() || at >= array.length_as_array()) goto stack_fault;
    if (!store_allowed(array.index_as_array(at), v)) goto type_change;
  }
  value& target = VARS_AT(c->sub, c->hops)[c->a];
  // The element is written into the variable's array. When the right-hand side shared that
  // array (copied it somewhere, or put it inside v), the variable first gets its own copy: no
  // copy ever changes and an array never contains itself.
  if (write && target.is_array() && target.body() == array.body()) {
    if (v.is_array() && v.depth() + 1 > kMaxArrayNesting) {
      line_ = c->line;
      raise(msg::array_nesting);
      SAVE();
      return;
    }
    if (target.reference_count() > 2 && !make_unique_guarded(target)) goto fail_at_word;
    target.element_for_write(at) = std::move(v);
    target.note_element_stored(target.index_as_array(at));
  }
  if (host_ref) POP();
  POP();
  POP();
  POP();
  NEXT();
}
L_grow_store: {
  NEED(2);
  value& target = VARS_AT(c->sub, c->hops)[c->a];
  // a = a ~ x: when the variable and the argument are the only holders of the array, the
  // variable lends it to the call (which then grows it in place) and gets the result back.
  if (target.is_array() && sp[-2].is_array() && target.body() == sp[-2].body() &&
      sp[-2].reference_count() == 2) {
    target = value();
  }
  result = value();
  line_ = c->line;
  SAVE();
  bool ok = call_builtin(c->fn, &result, 2, sp - 2);
  POP();
  POP();
  if (!ok) {
    SAVE();
    return;
  }
  if (!store_allowed(target, result)) {
    goto type_change;
  }
  target = std::move(result);
  NEXT();
}
L_fault:
  goto stack_fault;

// The operand forms: two reals the fast way, anything else through the generic form (which
// reads the same fields). A variable operand is in the top-level frame when its source bits
// say so.
#define LEFT_VAR (((c->hops & 2u) != 0 ? globals_ : frame) + c->a)
#define RIGHT_VAR (((c->hops & 8u) != 0 ? globals_ : frame) + c->b)
#define ARITH_FORM(LABEL, LEFT, RIGHT, NSTACK) ARITH_KIND_FORM(LABEL, LEFT, RIGHT, NSTACK, c->sub)
#define ARITH_KIND_FORM(LABEL, LEFT, RIGHT, NSTACK, KIND)                                 \
  LABEL : {                                                                               \
    if (NSTACK > 0) NEED(NSTACK);                                                         \
    const value* l = LEFT;                                                                \
    const value* r = RIGHT;                                                               \
    if (!l->is_scalar_of(rt) || !r->is_scalar_of(rt)) goto L_arith;                       \
    const double x = arith_reals(KIND, l->real_payload(), r->real_payload());             \
    const uint32_t dst = (c->hops >> kModeStoreShift) & 3u;                               \
    if (dst == 0) {                                                                       \
      if (NSTACK == 0) {                                                                  \
        ROOM(1);                                                                          \
        new (sp++) value(rt, x);                                                          \
      } else {                                                                            \
        sp -= NSTACK - 1; /* reals: nothing to release */                                 \
        sp[-1].set_real_scalar(rt, x);                                                    \
      }                                                                                   \
      NEXT();                                                                             \
    }                                                                                     \
    sp -= NSTACK;                                                                         \
    value& t = (dst == 1 ? frame : globals_)[c->c];                                        \
    if (!t.is_scalar_of(rt) && t.has_data()) goto type_change;                            \
    t.set_real_scalar(rt, x);                                                             \
    NEXT();                                                                               \
  }
#define CMP_FORM(LABEL, LEFT, RIGHT, NSTACK)                                              \
  LABEL : {                                                                               \
    if (NSTACK > 0) NEED(NSTACK);                                                         \
    const value* l = LEFT;                                                                \
    const value* r = RIGHT;                                                               \
    if (!l->is_scalar_of(rt) || !r->is_scalar_of(rt)) goto L_cmp;                         \
    const double p = l->real_payload();                                                   \
    const double q = r->real_payload();                                                   \
    /* compare gives -1, 0 or 1 (0 for a NaN): bit 8 + that + 1 of mode is the test */    \
    const uint32_t mode = c->hops;                                                        \
    const uint32_t at = 1u + static_cast<uint32_t>(p > q) - static_cast<uint32_t>(p < q); \
    const bool b = ((mode >> (kModeTestShift + at)) & 1u) != 0;                          \
    sp -= NSTACK;                                                                         \
    if (mode & kModeJumpIfFalse) {                                                        \
      if (!b) JUMP(c->c);                                                           \
    } else if (mode & kModeJumpIfTrue) {                                                  \
      if (b) JUMP(c->c);                                                            \
    } else {                                                                              \
      if (NSTACK == 0) ROOM(1);                                                           \
      new (sp++) value(bt, b);                                                            \
    }                                                                                     \
    NEXT();                                                                               \
  }
ARITH_FORM(L_arith_ss, sp - 2, sp - 1, 2)
ARITH_FORM(L_arith_sv, sp - 1, RIGHT_VAR, 1)
ARITH_FORM(L_arith_sk, sp - 1, c->constant, 1)
ARITH_FORM(L_arith_vv, LEFT_VAR, RIGHT_VAR, 0)
ARITH_FORM(L_arith_vk, LEFT_VAR, c->constant, 0)
ARITH_FORM(L_arith_kv, c->constant, RIGHT_VAR, 0)
#define ARITH_KINDS(K, N)                                          \
  ARITH_KIND_FORM(L_##N##_ss, sp - 2, sp - 1, 2, K)                \
  ARITH_KIND_FORM(L_##N##_sv, sp - 1, RIGHT_VAR, 1, K)             \
  ARITH_KIND_FORM(L_##N##_sk, sp - 1, c->constant, 1, K)           \
  ARITH_KIND_FORM(L_##N##_vv, LEFT_VAR, RIGHT_VAR, 0, K)           \
  ARITH_KIND_FORM(L_##N##_vk, LEFT_VAR, c->constant, 0, K)         \
  ARITH_KIND_FORM(L_##N##_kv, c->constant, RIGHT_VAR, 0, K)
ARITH_KINDS(0, add)
ARITH_KINDS(1, sub)
ARITH_KINDS(2, mul)
ARITH_KINDS(3, div)
#undef ARITH_KINDS
CMP_FORM(L_cmp_ss, sp - 2, sp - 1, 2)
CMP_FORM(L_cmp_sv, sp - 1, RIGHT_VAR, 1)
CMP_FORM(L_cmp_sk, sp - 1, c->constant, 1)
CMP_FORM(L_cmp_vv, LEFT_VAR, RIGHT_VAR, 0)
CMP_FORM(L_cmp_vk, LEFT_VAR, c->constant, 0)
CMP_FORM(L_cmp_kv, c->constant, RIGHT_VAR, 0)
L_index_vv: {
  // An element of an array variable at a real variable inside it; anything else the generic way.
  // The room comes first: growing the stack moves a frame that lives on it.
  ROOM(1);
  const value* l = LEFT_VAR;
  const value* r = RIGHT_VAR;
  uint32_t i;
  if (!l->is_array() || !r->is_scalar_of(rt) || !whole_index(r->real_payload(), l->length_as_array(), &i))
    goto L_index2;
  new (sp++) value(l->index_as_array(i));
  NEXT();
}
#undef ARITH_FORM
#undef ARITH_KIND_FORM
#undef CMP_FORM
#undef LEFT_VAR
#undef RIGHT_VAR

L_arith: {
  // Operands from the stack (left only, or both), the frame, the top-level frame or a constant;
  // reals take the fast way, anything else the built-in as the unfused words would call it.
  const uint32_t kind = (c->op >= x_arith_add && c->op <= x_arith_power)
                            ? static_cast<uint32_t>(c->op - x_arith_add) : c->sub;
  FUSED_OPERANDS();
  if (l->is_scalar_of(rt) && r->is_scalar_of(rt)) {
    double p = l->real_payload();
    double q = r->real_payload();
    const double x = arith_reals(kind, p, q);
    sp -= on_stack;  // reals need no release
    const uint32_t dst = mode >> kModeStoreShift;
    if (dst == 0) {
      ROOM(1);
      new (sp++) value(rt, x);
      NEXT();
    }
    value& t = dst == 1 ? frame[c->c] : globals_[c->c];
    if (t.is_scalar_of(rt) || !t.has_data()) {
      t = value(rt, x);
      NEXT();
    }
    goto type_change;
  }
  // The operands go onto the stack as the unfused words would have put them.
  SPILL_OPERANDS();
  static const native_function kArith[] = {core::add,    core::subtract,  core::multiply,
                                           core::divide, core::remainder, core::power};
  result = value();
  line_ = c->line;
  SAVE();
  bool ok = call_builtin(kArith[kind], &result, 2, sp - 2);
  POP();
  POP();
  if (!ok) {
    SAVE();
    return;
  }
  const uint32_t dst = mode >> kModeStoreShift;
  if (dst == 0) {
    ROOM(1);
    new (sp++) value(std::move(result));
    NEXT();
  }
  value& t = dst == 1 ? frame[c->c] : globals_[c->c];
  if (!store_allowed(t, result)) {
    goto type_change;
  }
  t = std::move(result);
  NEXT();
}
L_index2: {
  FUSED_OPERANDS();  // room for the result too
  uint32_t i;
  if (l->is_array() && r->is_scalar_of(rt) && whole_index(r->real_payload(), l->length_as_array(), &i)) {
    if (on_stack == 0) {
      new (sp++) value(l->index_as_array(i));
    } else {
      value e = l->index_as_array(i);
      sp -= on_stack;
      sp->~value();  // the array (an index real needs no release)
      new (sp++) value(std::move(e));
    }
    NEXT();
  }
  SPILL_OPERANDS();
  fn = core::index;
  argc = 2;
  wants = true;
  goto native_call;
}
L_cmp: {
  FUSED_OPERANDS();
  double x;
  if (l->is_scalar_of(rt) && r->is_scalar_of(rt)) {
    x = core::compare_reals(l->real_payload(), r->real_payload());
    sp -= on_stack;
  } else {
    SPILL_OPERANDS();
    result = value();
    line_ = c->line;
    SAVE();
    bool ok = call_builtin(core::compare, &result, 2, sp - 2);
    POP();
    POP();
    if (!ok) {
      SAVE();
      return;
    }
    x = result.as_real();
  }
  const bool b = apply_test(c->sub, x);
  if (mode & kModeJumpIfFalse) {
    if (!b) JUMP(c->c);
  } else if (mode & kModeJumpIfTrue) {
    if (b) JUMP(c->c);
  } else {
    ROOM(1);
    new (sp++) value(bt, b);
  }
  NEXT();
}
L_move: {
  const uint32_t src = c->hops & 3u;
  const value& v = src == src_local ? frame[c->a] : src == src_global ? globals_[c->a] : *c->constant;
  if (!v.has_data()) goto unassigned;
  value& t = (c->hops >> kModeStoreShift) == 1 ? frame[c->c] : globals_[c->c];
  if (!store_allowed(t, v)) {
    goto type_change;
  }
  t = v;
  NEXT();
}
L_enter: {
  NEED(2);
  double r;
  if (sp[-2].is_scalar_of(rt) && sp[-1].is_scalar_of(rt)) {
    r = core::compare_reals(sp[-2].real_payload(), sp[-1].real_payload());
  } else {
    result = value();
    line_ = c->line;
    SAVE();
    if (!call_builtin(core::compare, &result, 2, sp - 2)) return;
    r = result.as_real();
  }
  if (c->op == x_ascent_enter) {
    if (!(r > 0)) JUMP(c->a);
  } else {
    if (!(r < 0)) JUMP(c->a);
    if (sp[-1].is_scalar_of(rt)) {
      sp[-1] = value(rt, sp[-1].real_payload() - 1);
    } else {
      result = value();
      line_ = c->line;
      SAVE();
      if (!call_builtin(core::predecessor, &result, 1, sp - 1)) return;
      sp[-1] = std::move(result);
    }
  }
  frame[c->c] = sp[-1];
  NEXT();
}
L_step_back:
  NEED(1);
  if (sp[-1].is_scalar_of(rt)) {
    sp[-1] = value(rt, sp[-1].real_payload() + 1);
  } else {
    result = value();
    line_ = c->line;
    SAVE();
    if (!call_builtin(core::successor, &result, 1, sp - 1)) return;
    sp[-1] = std::move(result);
  }
  STEP();
  JUMP(c->a);

L_push_void:
  ROOM(1);
  new (sp++) value();
  NEXT();
L_concat_one_store: {
  // [a, placeholder, x]: the checks of append([], x), then of concatenate(a, [x]), in that order.
  NEED(3);
  value& a = sp[-3];
  value& x = sp[-1];
  {
    // The common case first: the variable and the stack hold the only references of a
    // non-empty array with room left, and x is a scalar of its element type: x goes in place.
    value& target = VARS_AT(c->sub, c->hops)[c->a];
    if (target.is_array() && target.body() == a.body() && a.reference_count() == 2 && x.has_data() &&
        !x.is_array() && a.length_as_array() > 0 && a.get_type()->element == x.get_type() &&
        target.push_scalar_in_room(x)) {
      POP();
      POP();
      POP();
      NEXT();
    }
  }
  line_ = c->line;
  if (!x.has_data()) {
    raise(msg::type_mismatch);
    SAVE();
    return;
  }
  if (!a.is_array()) {
    raise(msg::concatenate_not_array);
    SAVE();
    return;
  }
  type_data* element = x.get_type();
  if (a.length_as_array() > 0 && a.get_type()->element != element) {
    raise(msg::type_mismatch);
    SAVE();
    return;
  }
  value& target = VARS_AT(c->sub, c->hops)[c->a];
  if (target.is_array() && target.body() == a.body() && a.reference_count() == 2) target = value();
  try {
    if (a.reference_count() > 1) a.make_unique();
    if (!a.push_scalar_in_room(x)) a.push_element(x);
    if (a.length_as_array() == 1) a.body()->type = types_->get_array_type(element);
  } catch (const script_limit_error& err) {
    raise(limit_message(err));
    SAVE();
    return;
  }
  if (!store_allowed(target, a)) {
    POP();
    POP();
    goto type_change;
  }
  target = std::move(a);
  POP();
  POP();
  POP();
  NEXT();
}
L_element_ref2: {
  ROOM(2);
  const uint32_t as = c->hops & 3u;
  const uint32_t is = (c->hops >> 2) & 3u;
  value& a = (as == src_global ? globals_ : frame)[c->a];
  if (!a.has_data()) goto unassigned;
  if (a.is_array() && a.reference_count() > 1 && !make_unique_guarded(a)) goto fail_at_word;
  const value& i = is == src_constant ? *c->constant : (is == src_global ? globals_ : frame)[c->b];
  if (!i.has_data()) goto unassigned;
  uint32_t at;
  if (!a.is_array() || !i.is_scalar_of(rt) || !whole_index(i.real_payload(), a.length_as_array(), &at)) {
    line_ = c->line;
    if (!core::check_index_write(this, a, i)) {
      SAVE();
      return;
    }
  }
  new (sp++) value(a);
  new (sp++) value(i);
  NEXT();
}

L_ascent_next:
L_descent_next: {
  NEED(2);
  if (sp[-1].is_scalar_of(rt) && sp[-2].is_scalar_of(rt)) {
    // Real bounds: the counter is stepped, tested and copied into the loop variable in place
    // (compare of two reals is 1 exactly when the first is the greater).
    STEP();
    double x = sp[-1].real_payload();
    const double bound = sp[-2].real_payload();
    if (c->op == x_ascent_next) {
      x += 1;
      sp[-1].set_real_scalar(rt, x);
      if (!(bound > x)) NEXT();  // the loop is over: on past the back edge
    } else {
      if (!(bound < x)) NEXT();
      x -= 1;
      sp[-1].set_real_scalar(rt, x);
    }
    value& v = frame[c->c];
    if (v.is_array()) {
      v = value(rt, x);
    } else {
      v.set_real_scalar(rt, x);
    }
    JUMP(c->a);
  }
  if (c->op == x_ascent_next) {
    if (sp[-1].is_scalar_of(rt)) {
      sp[-1] = value(rt, sp[-1].real_payload() + 1);
    } else {
      line_ = c->line;
      SAVE();
      if (!call_builtin(core::successor, &result, 1, sp - 1)) return;
      sp[-1] = std::move(result);
    }
  }
  STEP();
  double r;
  if (sp[-2].is_scalar_of(rt) && sp[-1].is_scalar_of(rt)) {
    r = core::compare_reals(sp[-2].real_payload(), sp[-1].real_payload());
  } else {
    line_ = static_cast<int32_t>(c->b);
    SAVE();
    if (!call_builtin(core::compare, &result, 2, sp - 2)) return;
    r = result.as_real();
  }
  if (c->op == x_ascent_next) {
    if (!(r > 0)) NEXT();  // the loop is over: on past the back edge
  } else {
    if (!(r < 0)) NEXT();
    if (sp[-1].is_scalar_of(rt)) {
      sp[-1] = value(rt, sp[-1].real_payload() - 1);
    } else {
      line_ = static_cast<int32_t>(c->b);
      SAVE();
      if (!call_builtin(core::predecessor, &result, 1, sp - 1)) return;
      sp[-1] = std::move(result);
    }
  }
  frame[c->c] = sp[-1];
  JUMP(c->a);
}
L_count_next: {
  NEED(1);
  STEP();
  if (sp[-1].is_scalar_of(rt)) {
    const double r = sp[-1].real_payload();
    if (!(r > 0)) NEXT();
    sp[-1].set_real_scalar(rt, r - 1);
    JUMP(c->a);
  }
  const double r = sp[-1].as_real();
  if (!(r > 0)) NEXT();
  sp[-1].set_real(rt, r - 1);
  JUMP(c->a);
}

// v = v + a * b and v = v + a[b] of reals, a and b variables; anything else the generic way.
#define ACC_VARS()                                                                  \
  const uint32_t mode = c->hops;                                                    \
  value& t = (((mode >> 8) & 3u) == 1 ? frame : globals_)[c->c];                    \
  const value& l = ((mode & 3u) == src_global ? globals_ : frame)[c->a];            \
  const value& r = (((mode >> 2) & 3u) == src_global ? globals_ : frame)[c->b]
L_acc_add_mul: {
  ACC_VARS();
  if (!t.is_scalar_of(rt) || !l.is_scalar_of(rt) || !r.is_scalar_of(rt)) goto L_accumulate;
  t.set_real_scalar(rt, t.real_payload() + l.real_payload() * r.real_payload());
  NEXT();
}
L_acc_add_index: {
  ACC_VARS();
  uint32_t i;
  if (!t.is_scalar_of(rt) || !l.is_array() || !r.is_scalar_of(rt) ||
      !whole_index(r.real_payload(), l.length_as_array(), &i) || !l.index_as_array(i).is_scalar_of(rt))
    goto L_accumulate;
  t.set_real_scalar(rt, t.real_payload() + l.index_as_array(i).real_payload());
  NEXT();
}
#undef ACC_VARS
L_accumulate: {
  ROOM(3);
  const uint32_t mode = c->hops;
  value& t = ((mode >> 8) & 3u) == 1 ? frame[c->c] : globals_[c->c];
  if (!t.has_data()) goto unassigned;
  const uint32_t ls = mode & 3u;
  const uint32_t rs = (mode >> 2) & 3u;
  const uint32_t inner = (mode >> 4) & 7u;
  const value* l = ls == src_constant ? c->constant : (ls == src_global ? globals_ : frame) + c->a;
  const value* r = rs == src_constant ? c->constant : (rs == src_global ? globals_ : frame) + c->b;
  if (t.is_scalar_of(rt)) {
    if (inner == 6) {
      uint32_t i;
      if (l->is_array() && r->is_scalar_of(rt) &&
          whole_index(r->real_payload(), l->length_as_array(), &i)) {
        const value& e = l->index_as_array(i);
        if (e.is_scalar_of(rt)) {
          t.set_real_scalar(rt, arith_reals(c->sub, t.real_payload(), e.real_payload()));
          NEXT();
        }
      }
    } else if (l->is_scalar_of(rt) && r->is_scalar_of(rt)) {
      const double x = arith_reals(inner, l->real_payload(), r->real_payload());
      t.set_real_scalar(rt, arith_reals(c->sub, t.real_payload(), x));
      NEXT();
    }
  }
  // The words' own way: v, then the inner operation on its operands, then the outer one.
  if ((ls == src_local || ls == src_global) && !l->has_data()) goto unassigned;
  if ((rs == src_local || rs == src_global) && !r->has_data()) goto unassigned;
  new (sp++) value(t);
  new (sp++) value(*l);
  new (sp++) value(*r);
  line_ = c->line;
  SAVE();
  static const native_function kOps[] = {core::add,       core::subtract, core::multiply, core::divide,
                                         core::remainder, core::power,    core::index};
  bool ok = call_builtin(kOps[inner], &result, 2, sp - 2);
  POP();
  POP();
  if (!ok) {
    SAVE();
    return;
  }
  new (sp++) value(std::move(result));
  ok = call_builtin(kOps[c->sub], &result, 2, sp - 2);
  POP();
  POP();
  if (!ok) {
    SAVE();
    return;
  }
  if (!store_allowed(t, result)) {
    goto type_change;
  }
  t = std::move(result);
  NEXT();
}

native_call: {
  NEED(argc);
  line_ = c->line;
  SAVE();
  result = value();
  // The flag answers this call only: a call left suspended when the host called an event
  // instead of resuming runs again as a fresh call rather than repeating without end.
  repeat_call_ = false;
  call_builtin(fn, &result, argc, sp - argc);
  if (repeat_call_) {
    SAVE_AT(c);  // the same word calls the built-in again on resume, with the same arguments
    if (halted_) return;
    STEP();
    DISPATCH();
  }
  resuming_ = false;
  for (uint32_t k = 0; k < argc; ++k) POP();
  if (wants) {
    ROOM(1);
    new (sp++) value(std::move(result));
  } else {
    result = value();
  }
  if (halted_) {
    SAVE();
    return;
  }
  NEXT();
}

fail_at_word:  // a limit error already raised by a guarded call
  line_ = c->line;
  SAVE();
  return;
unassigned:
  line_ = c->line;
  raise(msg::unassigned_variable);
  SAVE();
  return;
type_change:
  line_ = c->line;
  raise(msg::type_change);
  SAVE();
  return;
stack_fault:
  line_ = c->line;
  raise(msg::stack_fault);
  SAVE();
  return;
step_stop:  // the error raised by check_steps
  line_ = c->line;
  SAVE();
  return;

#undef LOAD
#undef SAVE
#undef NEED
#undef ROOM
#undef POP
#undef JUMP
#undef STEP
#undef NEXT
#undef DISPATCH
#undef SAVE_AT
#undef SAVE_PC_AT
#undef VARS_AT
#undef ACTIVATION
#undef SAVE_PC
#undef FUSED_OPERANDS
#undef SPILL_OPERANDS
}

namespace {

bool unwind_regions(const block* b, value* vars, uint32_t pos, bool stop_at_loop,
                    uint32_t* loop_exit) {
  const std::vector<inline_region>& regions = b->regions;
  // Regions are recorded outer first, so the innermost one around pos is met first backwards.
  for (size_t k = regions.size(); k-- > 0;) {
    const inline_region& r = regions[k];
    if (pos < r.begin || pos >= r.end) continue;
    for (uint32_t i = 0; i < r.clear_count; ++i) vars[r.clear_from + i] = value();
    if (stop_at_loop && r.kind == bk_loop) {
      *loop_exit = r.loop_exit;
      return true;
    }
  }
  return false;
}

}  // namespace

}  // namespace kw
