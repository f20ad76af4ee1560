#include "script/kw_lower.h"

#include <algorithm>

#include "script/kw_core_builtins.h"

namespace kw {

namespace {

struct var_location {
  var_scope scope;
  uint16_t hops;
  uint32_t index;
  bool valid;
};

// Where a variable (level, slot) seen from block b lives: lexical scoping makes the environment
// that the code words' dynamic search finds the one reached over static links, one per block
// with an environment of its own between b and the declaring block.
var_location locate(const block* b, const block* main, int32_t level, int32_t slot) {
  uint32_t hops = 0;
  const block* x = b;
  while (x != nullptr && x->level > level) {
    if (!x->inlined) ++hops;
    x = x->parent;
  }
  if (x == nullptr || x->level != level || slot < 0) return {vs_local, 0, 0, false};
  uint32_t index = x->frame_base + static_cast<uint32_t>(slot);
  if (x->light && static_cast<size_t>(slot) < x->slot_map.size()) index = x->slot_map[slot];
  if (hops == 0) return {vs_local, 0, index, true};
  if (x == main) return {vs_global, 0, index, true};
  return {vs_outer, static_cast<uint16_t>(hops), index, true};
}

// Static links from the environment running block b to the one holding the callee's enclosing
// block; 0xFFFF stands for the top-level environment.
uint16_t static_hops(const block* b, const block* callee, const block* main) {
  const block* target = callee->parent;
  if (target == main) return 0xFFFF;
  uint32_t hops = 0;
  for (const block* x = b; x != nullptr; x = x->parent) {
    if (x == target) return static_cast<uint16_t>(hops);
    if (!x->inlined) ++hops;
  }
  return 0xFFFF;
}

size_t skip_target(const std::vector<code>& w, size_t i) {
  int depth = 0;
  for (size_t j = i + 1; j < w.size(); ++j) {
    opcode op = w[j].op;
    if (op == op_group_open) {
      ++depth;
    } else if (op == op_group_close) {
      if (depth == 0) return j;
      --depth;
    } else if (op == op_skip_to_close && depth == 0) {
      return j + 1;
    }
  }
  return w.size();
}

size_t close_target(const std::vector<code>& w, size_t i) {
  int depth = 0;
  for (size_t j = i + 1; j < w.size(); ++j) {
    opcode op = w[j].op;
    if (op == op_group_open) {
      ++depth;
    } else if (op == op_group_close) {
      if (depth == 0) return j;
      --depth;
    }
  }
  return w.size();
}

// Leaving a loop: just past the next back jump of the same block.
size_t exit_target(const std::vector<code>& w, size_t i) {
  for (size_t j = i + 1; j < w.size(); ++j) {
    if (w[j].op == op_jump_back) return j + 1;
  }
  return w.size();
}

bool is_test(opcode op) { return op >= op_test_equal && op <= op_test_not_equal; }

class lowering {
 public:
  lowering(block* real, const block* main, bool fold) : real_(real), main_(main), fold_(fold) {}

  void run() {
    real_->program.clear();
    real_->regions.clear();
    real_->frame_base = 0;
    real_->frame_size = static_cast<uint32_t>(real_->slot_count);
    real_->param_skip = 0;
    real_->param_slots.clear();
    // The calls move the arguments straight into the parameters' slots when the block begins
    // with one store per parameter into distinct slots (always, unless a name repeats).
    uint32_t n = static_cast<uint32_t>(real_->arguments);
    if (n > 0 && real_->codes.size() >= n) {
      bool direct = true;
      for (uint32_t k = 0; k < n && direct; ++k) {
        const code& c = real_->codes[k];
        if (c.op != op_store || c.level != real_->level || c.slot < 0) direct = false;
        for (uint32_t j = 0; j < k && direct; ++j) {
          if (real_->codes[j].slot == c.slot) direct = false;
        }
        if (direct) real_->param_slots.push_back(static_cast<uint32_t>(c.slot));
      }
      if (direct) {
        real_->param_skip = n;
      } else {
        real_->param_slots.clear();
      }
    }
    lower_block(real_, 0, real_->param_skip);
    xcode end{};
    end.op = x_end;
    end.line = real_->codes.empty() ? 0 : real_->codes.back().line;
    if (real_->light) {
      end.op = x_leave;
      end.a = real_->kind == bk_function && !real_->slot_map.empty() ? real_->slot_map[0] : 0xFFFFFFFFu;
    }
    real_->program.push_back(end);
    shortcut_exits();
    choose_forms();
    relative_targets();
  }

 private:
  // Jump targets as distances from the jumping instruction (the machine needs no program base
  // to jump).
  void relative_targets() {
    std::vector<xcode>& code = prog();
    for (size_t p = 0; p < code.size(); ++p) {
      xcode& x = code[p];
      uint32_t* field = nullptr;
      switch (x.op) {
        case x_skip_if_true:
        case x_skip_if_false:
        case x_jump:
        case x_count_down:
        case x_exit_unless_positive:
        case x_exit_unless_negative:
        case x_exit_unless_true:
        case x_jump_back:
        case x_ascent_test:
        case x_descent_test:
        case x_ascent_enter:
        case x_descent_enter:
        case x_step_back:
        case x_ascent_next:
        case x_descent_next:
        case x_count_next:
          field = &x.a;
          break;
        case x_break:
        case x_return:
          if (x.sub != 0) field = &x.a;
          break;
        case x_cmp:
        case x_cmp_ss:
        case x_cmp_sv:
        case x_cmp_sk:
        case x_cmp_vv:
        case x_cmp_vk:
        case x_cmp_kv:
          if ((x.hops & (kModeJumpIfFalse | kModeJumpIfTrue)) != 0) field = &x.c;
          break;
        default:
          break;
      }
      if (field != nullptr) {
        *field = static_cast<uint32_t>(static_cast<int64_t>(*field) - static_cast<int64_t>(p));
      }
    }
  }

  // The operand form of each fused arithmetic and comparison (see kw_code.h).
  void choose_forms() {
    static const uint8_t kTestMask[] = {2, 4, 6, 1, 3, 5};  // equal .. not equal
    for (xcode& x : prog()) {
      if (x.op == x_accumulate && x.sub == 0) {
        const uint32_t ls = x.hops & 3u;
        const uint32_t rs = (x.hops >> 2) & 3u;
        const uint32_t inner = (x.hops >> 4) & 7u;
        const bool vars = (ls == src_local || ls == src_global) && (rs == src_local || rs == src_global);
        if (vars && inner == 2) x.op = x_acc_add_mul;
        if (vars && inner == 6) x.op = x_acc_add_index;
        continue;
      }
      const bool arith = x.op >= x_arith_add && x.op <= x_arith_power;
      if (!arith && x.op != x_cmp && x.op != x_index2) continue;
      const uint32_t ls = x.hops & 3u;
      const uint32_t rs = (x.hops >> 2) & 3u;
      const bool lv = ls == src_local || ls == src_global;
      const bool rv = rs == src_local || rs == src_global;
      if (x.op == x_index2) {
        if (lv && rv) x.op = x_index_vv;
        continue;
      }
      int shape = -1;  // ss, sv, sk, vv, vk, kv
      if (ls == src_stack && rs == src_stack) shape = 0;
      else if (ls == src_stack && rv) shape = 1;
      else if (ls == src_stack && rs == src_constant) shape = 2;
      else if (lv && rv) shape = 3;
      else if (lv && rs == src_constant) shape = 4;
      else if (ls == src_constant && rv) shape = 5;
      if (shape < 0) continue;
      if (arith) {
        const int kind = x.op - x_arith_add;
        x.sub = static_cast<uint8_t>(kind);
        x.op = static_cast<xop>(kind < 4 ? x_add_ss + 6 * kind + shape : x_arith_ss + shape);
      } else {
        x.hops = static_cast<uint16_t>(x.hops | (kTestMask[x.sub % 6] << kModeTestShift));
        x.op = static_cast<xop>(x_cmp_ss + shape);
      }
    }
  }

  // Returns of a routine end its environment at once (the folded blocks they leave declare no
  // task, so their slots are never read again); breaks inside a loop folded into this program
  // clear the slots of the blocks they leave and jump to the loop's exit.
  void shortcut_exits() {
    const uint32_t end = static_cast<uint32_t>(prog().size() - 1);
    const bool routine = real_->kind == bk_sub || real_->kind == bk_function || real_->kind == bk_task;
    for (uint32_t p = 0; p < end; ++p) {
      xcode& x = prog()[p];
      if (x.op == x_return && routine && real_->light) {
        const int32_t line = x.line;
        x = prog()[end];  // the routine's own end, in place (its line kept)
        x.line = line;
      } else if (x.op == x_return && routine) {
        x.sub = 1;
        x.a = end;
      } else if (x.op == x_break) {
        const std::vector<inline_region>& regions = real_->regions;
        uint32_t top = 0;
        bool inner = true;
        for (size_t k = regions.size(); k-- > 0;) {
          const inline_region& r = regions[k];
          if (p < r.begin || p >= r.end) continue;
          if (inner) {
            top = r.clear_from + r.clear_count;
            inner = false;
          }
          if (r.kind == bk_loop) {
            x.sub = 1;
            x.a = r.loop_exit;
            x.b = r.clear_from;
            x.c = std::max(top, r.clear_from);
            break;
          }
        }
      }
    }
  }

  struct fixup {
    size_t at;         // program index of the instruction, or region index
    size_t target;     // code word index in the block
    bool region_exit;  // fixes a region's loop exit
    bool field_c = false;  // the target goes to the fused form's c, not a
  };

  xcode& emit(xop op, int32_t line) {
    xcode x{};
    x.op = op;
    x.line = line;
    real_->program.push_back(x);
    labels_.push_back(label_next_);
    label_next_ = false;
    return real_->program.back();
  }

  // ---- fused forms ----

  std::vector<xcode>& prog() { return real_->program; }

  // The last instruction as an operand source, when it is a push of a variable of this frame or
  // the top level, or of a constant, emitted on this line.
  bool operand_of(const xcode& x, int32_t line, uint8_t* source) const {
    if (x.line != line) return false;
    switch (x.op) {
      case x_push_local:
        *source = src_local;
        return true;
      case x_push_global:
        *source = src_global;
        return true;
      case x_push_constant:
        *source = src_constant;
        return true;
      default:
        return false;
    }
  }

  void drop_tail(size_t count) {
    for (size_t k = 0; k < count; ++k) {
      prog().pop_back();
      labels_.pop_back();
    }
  }

  // Folds the operand pushes before a binary operation into it: returns the fused instruction or
  // null when nothing could be folded.
  xcode* fuse_operands(xop op, uint8_t kind, int32_t line) {
    size_t n = prog().size();
    uint8_t right;
    if (label_next_ || n == 0 || !operand_of(prog()[n - 1], line, &right)) return nullptr;
    // A jump may land on the left push (it then runs the fused form) but not on the right one.
    uint8_t left = src_stack;
    size_t first = n - 1;
    if (n >= 2 && labels_[n - 1] == 0 && operand_of(prog()[n - 2], line, &left) &&
        !(left == src_constant && right == src_constant)) {
      first = n - 2;
    } else {
      left = src_stack;
    }
    xcode l = prog()[first];
    xcode r = prog()[n - 1];
    bool label = labels_[first] != 0;
    drop_tail(n - first);
    label_next_ = label;
    xcode& x = emit(op, line);
    x.sub = kind;
    x.hops = static_cast<uint16_t>(left | (right << 2));
    if (left != src_stack) {
      if (left == src_constant) x.constant = l.constant; else x.a = l.a;
    }
    if (right == src_constant) x.constant = r.constant; else x.b = r.a;
    return &x;
  }

  // A store right after a fused arithmetic result or a push becomes part of it.
  bool fuse_store(xop store, uint32_t index, int32_t line) {
    if (label_next_ || prog().empty()) return false;
    xcode& last = prog().back();
    uint16_t dst = store == x_store_local ? 1 : 2;
    if (last.op >= x_arith_add && last.op <= x_arith_power && last.line == line &&
        (last.hops >> kModeStoreShift) == 0) {
      if (fuse_accumulate(dst, index, line)) return true;
      last.hops = static_cast<uint16_t>(last.hops | (dst << kModeStoreShift));
      last.c = index;
      return true;
    }
    uint8_t source;
    if (operand_of(last, line, &source)) {
      last.hops = static_cast<uint16_t>(source | (dst << kModeStoreShift));
      last.op = x_move;
      last.c = index;
      return true;
    }
    return false;
  }

  // v = v op (x op2 y), or v = v op a[i], with x, y, a and i variables or constants: the middle
  // part reads no variable it could change, so v may be read after it (its never-stored check
  // still comes first).
  bool fuse_accumulate(uint16_t dst, uint32_t index, int32_t line) {
    size_t n = prog().size();
    if (n < 3 || labels_[n - 1] != 0 || labels_[n - 2] != 0) return false;
    const xcode& outer = prog()[n - 1];
    const xcode& inner = prog()[n - 2];
    const xcode& push = prog()[n - 3];
    if ((outer.hops & 0xF) != 0) return false;  // both operands of the outer operation on the stack
    bool arith = inner.op >= x_arith_add && inner.op <= x_arith_power;
    if (!arith && inner.op != x_index2) return false;
    if (inner.line != line || push.line != line || (inner.hops >> kModeStoreShift) != 0) return false;
    if ((inner.hops & 3u) == src_stack || ((inner.hops >> 2) & 3u) == src_stack) return false;
    xop var = dst == 1 ? x_push_local : x_push_global;
    if (push.op != var || push.a != index) return false;
    xcode x = inner;
    uint16_t kind = arith ? static_cast<uint16_t>(inner.op - x_arith_add) : 6;
    x.op = x_accumulate;
    x.sub = static_cast<uint8_t>(outer.op - x_arith_add);
    x.hops = static_cast<uint16_t>((inner.hops & 0xF) | (kind << 4) | (dst << 8));
    x.c = index;
    bool label = labels_[n - 3] != 0;
    drop_tail(3);
    label_next_ = label;
    emit(x_accumulate, line) = x;
    return true;
  }

  // A conditional jump right after a fused comparison becomes part of it.
  bool fuse_branch(bool jump_if_true, size_t target, std::vector<fixup>& fixes) {
    if (label_next_ || prog().empty()) return false;
    xcode& last = prog().back();
    if (last.op != x_cmp || (last.hops & (kModeJumpIfFalse | kModeJumpIfTrue)) != 0) return false;
    last.hops = static_cast<uint16_t>(last.hops | (jump_if_true ? kModeJumpIfTrue : kModeJumpIfFalse));
    fixes.push_back({prog().size() - 1, target, false, true});
    return true;
  }

  void emit_variable(const block* b, const code& c, xop local, xop outer, xop global) {
    var_location loc = locate(b, main_, c.level, c.slot);
    if (!loc.valid) {
      emit(x_fault, c.line);
      return;
    }
    xcode& x = emit(loc.scope == vs_local ? local : (loc.scope == vs_outer ? outer : global), c.line);
    x.hops = loc.hops;
    x.a = loc.index;
  }

  uint32_t here() const { return static_cast<uint32_t>(real_->program.size()); }

  void lower_block(block* b, uint32_t base, size_t start) {
    const std::vector<code>& w = b->codes;
    const size_t n = w.size();
    std::vector<uint32_t> pos(n + 1, here());
    std::vector<fixup> fixes;
    // The element store's index! so far: 0 none, 1 the core's checks, 2 a host's index!.
    int element_ref = 0;
    // Words some jump lands on: no fused form may swallow them.
    std::vector<uint8_t> target(n + 1, 0);
    for (size_t i = start; i < n; ++i) {
      switch (w[i].op) {
        case op_skip_if_true:
        case op_skip_if_false:
          target[skip_target(w, i)] = 1;
          break;
        case op_skip_to_close:
          target[close_target(w, i)] = 1;
          break;
        case op_exit_unless_positive:
        case op_exit_unless_negative:
        case op_exit_unless_true:
        case op_count_down:
        case op_call:
          target[exit_target(w, i)] = 1;
          break;
        case op_jump_back:
          if (w[i].level >= 0 && static_cast<size_t>(w[i].level) < n) target[w[i].level] = 1;
          break;
        default:
          break;
      }
    }
    const std::vector<uint8_t>* outer_target = target_;
    target_ = &target;
    for (size_t i = start; i < n; ++i) {
      pos[i] = here();
      if (target[i]) label_next_ = true;
      const code& c = w[i];
      switch (c.op) {
        case op_store: {
          var_location loc = locate(b, main_, c.level, c.slot);
          if (loc.valid && loc.scope != vs_outer &&
              fuse_store(loc.scope == vs_local ? x_store_local : x_store_global, loc.index, c.line))
            break;
          emit_variable(b, c, x_store_local, x_store_outer, x_store_global);
          break;
        }
        case op_push_variable:
          emit_variable(b, c, x_push_local, x_push_outer, x_push_global);
          break;
        case op_push_variable_unique:
          emit_variable(b, c, x_push_unique_local, x_push_unique_outer, x_push_unique_global);
          break;
        case op_store_through: {
          xcode& x = emit(x_store_through, c.line);
          if (element_ref != 0) {
            var_location loc = locate(b, main_, c.level, c.slot);
            if (loc.valid) {
              x.sub = loc.scope;
              x.hops = loc.hops;
              x.a = loc.index;
              x.b = static_cast<uint32_t>(element_ref);
            }
          }
          element_ref = 0;
          break;
        }
        case op_break:
          emit(x_break, c.line);
          break;
        case op_return:
          emit(x_return, c.line);
          break;
        case op_yield:
          emit(x_yield, c.line);
          break;
        case op_group_open:
        case op_group_close:
          break;  // no effect: the skips' targets are resolved here
        case op_skip_if_true:
        case op_skip_if_false:
          if (fuse_branch(c.op == op_skip_if_true, skip_target(w, i), fixes)) break;
          fixes.push_back({here(), skip_target(w, i), false});
          emit(c.op == op_skip_if_true ? x_skip_if_true : x_skip_if_false, c.line);
          break;
        case op_skip_to_close:
          fixes.push_back({here(), close_target(w, i), false});
          emit(x_jump, c.line);
          break;
        case op_test_equal:
        case op_test_greater:
        case op_test_greater_equal:
        case op_test_less:
        case op_test_less_equal:
        case op_test_not_equal:
          emit(x_test, c.line).sub = static_cast<uint8_t>(c.op - op_test_equal);
          break;
        case op_dup:
          emit(x_dup, c.line);
          break;
        case op_dup_pair:
          if (i + 2 < n && w[i + 1].op == op_call_value && w[i + 1].sub->func == core::compare &&
              w[i + 1].slot == 2 &&
              (w[i + 2].op == op_exit_unless_positive || w[i + 2].op == op_exit_unless_negative)) {
            fixes.push_back({here(), exit_target(w, i + 2), false});
            xcode& x = emit(w[i + 2].op == op_exit_unless_positive ? x_ascent_test : x_descent_test,
                            w[i + 1].line);
            x.fn = core::compare;
            pos[i + 1] = pos[i + 2] = pos[i];
            i += 2;
          } else {
            emit(x_dup_pair, c.line);
          }
          break;
        case op_exit_unless_positive:
        case op_exit_unless_negative:
        case op_exit_unless_true:
        case op_count_down: {
          if (c.op == op_exit_unless_true && fuse_branch(false, exit_target(w, i), fixes)) break;
          fixes.push_back({here(), exit_target(w, i), false});
          xop op = c.op == op_exit_unless_positive   ? x_exit_unless_positive
                   : c.op == op_exit_unless_negative ? x_exit_unless_negative
                   : c.op == op_exit_unless_true     ? x_exit_unless_true
                                                     : x_count_down;
          emit(op, c.line);
          break;
        }
        case op_jump_back: {
          size_t back = static_cast<size_t>(std::max(c.level, 0));
          uint32_t to = back < n ? pos[std::max(back, start)] : here();
          // A copy: emitting may move the program.
          xcode head_word{};
          const xcode* head = nullptr;
          if (to < prog().size()) {
            head_word = prog()[to];
            head = &head_word;
          }
          if (!label_next_ && !prog().empty() && prog().back().op == x_successor) {
            xcode& x = prog().back();
            x.a = to;
            x.op = x_step_back;
            if (head != nullptr && head->op == x_ascent_enter) {
              x.op = x_ascent_next;
              x.a = to + 1;
              x.b = static_cast<uint32_t>(head->line);
              x.c = head->c;
            }
            break;
          }
          xcode& x = emit(x_jump_back, c.line);
          x.a = to;
          if (head != nullptr && head->op == x_descent_enter) {
            x.op = x_descent_next;
            x.a = to + 1;
            x.b = static_cast<uint32_t>(head->line);
            x.c = head->c;
          } else if (head != nullptr && head->op == x_count_down) {
            x.op = x_count_next;
            x.a = to + 1;
          }
          break;
        }
        case op_pop:
          emit(x_pop, c.line);
          break;
        case op_swap:
          emit(x_swap, c.line);
          break;
        case op_push_constant:
          emit(x_push_constant, c.line).constant = &c.constant;
          break;
        case op_call:
        case op_call_value:
          i = lower_call(b, base, w, i, pos, fixes, &element_ref);
          break;
      }
    }
    pos[n] = here();
    if (target[n]) label_next_ = true;
    target_ = outer_target;
    for (const fixup& f : fixes) {
      uint32_t to = pos[std::min(f.target, n)];
      if (f.region_exit) {
        real_->regions[f.at].loop_exit = to;
      } else if (f.field_c) {
        real_->program[f.at].c = to;
      } else {
        real_->program[f.at].a = to;
      }
    }
  }

  // Returns the index of the last code word it consumed.
  size_t lower_call(block* b, uint32_t base, const std::vector<code>& w, size_t i,
                    std::vector<uint32_t>& pos, std::vector<fixup>& fixes, int* element_ref) {
    const code& c = w[i];
    block* callee = c.sub;
    const uint32_t argc = static_cast<uint32_t>(std::max(c.slot, 0));
    const bool wants = c.op == op_call_value;
    if (callee->func != nullptr) {
      native_function fn = callee->func;
      if (wants && c.level > 0 && static_cast<size_t>(c.level - 1) < i) {
        // a = a ~ [x]: no one-element array is made, x goes onto the variable's array.
        const size_t start = static_cast<size_t>(c.level - 1);
        const uint32_t at = pos[start];
        if (w[start].op == op_push_constant && w[start].slot == 1 && fn == core::append &&
            i + 2 < w.size() && !(*target_)[i + 1] && !(*target_)[i + 2] &&
            w[i + 1].op == op_call_value && w[i + 1].sub->func == core::concatenate &&
            w[i + 1].slot == 2 && w[i + 2].op == op_store && w[i + 1].line == c.line &&
            w[i + 2].line == c.line && at < prog().size() && prog()[at].op == x_push_constant &&
            prog()[at].constant == &w[start].constant) {
          var_location loc = locate(b, main_, w[i + 2].level, w[i + 2].slot);
          if (loc.valid) {
            prog()[at].op = x_push_void;
            xcode& x = emit(x_concat_one_store, c.line);
            x.sub = loc.scope;
            x.hops = loc.hops;
            x.a = loc.index;
            pos[i + 1] = pos[i + 2] = pos[i];
            return i + 2;
          }
        }
      }
      if (wants && fn == core::index_write && argc == 2) {
        // The variable's unique push and the index push fold into the checks of index!.
        size_t m = prog().size();
        uint8_t is;
        if (!label_next_ && m >= 2 && labels_[m - 1] == 0 && operand_of(prog()[m - 1], c.line, &is) &&
            (prog()[m - 2].op == x_push_unique_local || prog()[m - 2].op == x_push_unique_global) &&
            prog()[m - 2].line == c.line) {
          xcode array = prog()[m - 2];
          xcode position = prog()[m - 1];
          bool label = labels_[m - 2] != 0;
          drop_tail(2);
          label_next_ = label;
          xcode& x = emit(x_element_ref2, c.line);
          x.hops = static_cast<uint16_t>((array.op == x_push_unique_local ? src_local : src_global) | (is << 2));
          x.a = array.a;
          if (is == src_constant) x.constant = position.constant; else x.b = position.a;
          *element_ref = 1;
          return i;
        }
      }
      if (wants) {
        // The arithmetic operators take the fused family (a following store can then join it).
        static const native_function kArith[] = {core::add,    core::subtract,  core::multiply,
                                                 core::divide, core::remainder, core::power};
        for (int k = 0; k < 6 && argc == 2; ++k) {
          if (fn != kArith[k]) continue;
          xop op = static_cast<xop>(x_arith_add + k);
          if (fuse_operands(op, 0, c.line) == nullptr) emit(op, c.line);
          return i;
        }
        if (fn == core::index && argc == 2) {
          if (fuse_operands(x_index2, 0, c.line) == nullptr) emit(x_index2, c.line);
          return i;
        }
        if (fn == core::compare && argc == 2 && i + 1 < w.size() && is_test(w[i + 1].op)) {
          uint8_t test = static_cast<uint8_t>(w[i + 1].op - op_test_equal);
          pos[i + 1] = pos[i];
          if (fuse_operands(x_cmp, test, c.line) == nullptr) {
            xcode& x = emit(x_cmp, c.line);
            x.sub = test;
          }
          return i + 1;
        }
        xop fast = x_call_native;
        if (fn == core::negative) fast = x_negative;
        else if (fn == core::logical_not) fast = x_not;
        else if (fn == core::successor) fast = x_successor;
        else if (fn == core::predecessor) fast = x_predecessor;
        else if (fn == core::compare) fast = x_compare;
        else if (fn == core::index_write) fast = x_element_ref;
        else if (fn == core::append) fast = x_append_store;
        else if (fn == core::concatenate) fast = x_concat_store;
        if (fast == x_append_store || fast == x_concat_store) {
          if (i + 1 < w.size() && w[i + 1].op == op_store) {
            var_location loc = locate(b, main_, w[i + 1].level, w[i + 1].slot);
            if (loc.valid) {
              xcode& x = emit(fast, c.line);
              x.fn = fn;
              x.sub = loc.scope;
              x.hops = loc.hops;
              x.a = loc.index;
              pos[i + 1] = pos[i];
              return i + 1;
            }
          }
          fast = x_call_native;
        }
        if (fast == x_element_ref) *element_ref = 1;
        if (fast != x_call_native && argc == (fast == x_negative || fast == x_not ||
                                               fast == x_successor || fast == x_predecessor
                                                   ? 1u
                                                   : 2u)) {
          emit(fast, c.line).fn = fn;
          return i;
        }
      }
      if (wants && argc == 2 && fn != core::index_write && callee->name == "index!") {
        // A host's index!: the array and the index stay below its element handle, so that the
        // store can put the value into the variable's array.
        emit(x_dup_pair, c.line);
        *element_ref = 2;
      }
      xcode& x = emit(x_call_native, c.line);
      x.fn = fn;
      x.a = argc;
      x.sub = wants ? 1 : 0;
      return i;
    }
    if (callee->kind == bk_task) {
      xcode& x = emit(x_call_task, c.line);
      x.callee = callee;
      x.a = argc;
      x.hops = static_hops(b, callee, main_);
      return i;
    }
    if (!wants && fold_ && foldable(b, callee, argc, w, i, pos)) {
      fold(b, base, callee, argc, w, i, fixes);
      return i;
    }
    xcode& x = emit(callee->light ? x_call_light : x_call_script, c.line);
    x.callee = callee;
    x.a = argc;
    x.sub = wants ? 1 : 0;
    x.hops = static_hops(b, callee, main_);
    return i;
  }

  bool foldable(const block* b, const block* callee, uint32_t argc, const std::vector<code>& w,
                size_t i, const std::vector<uint32_t>& pos) const {
    if (callee->parent != b || callee == main_) return false;
    if (callee->kind != bk_plain && callee->kind != bk_loop) return false;
    // A task declared inside may outlive one pass of the block and keep that pass's variables.
    if (callee->contains_task) return false;
    if (argc == 0) return true;
    // A loop variable: the word before is the dup of the counter, the body's first word stores it.
    return argc == 1 && callee->kind == bk_loop && i > 0 && w[i - 1].op == op_dup &&
           pos[i - 1] + 1 == here() && !callee->codes.empty() &&
           callee->codes[0].op == op_store && callee->codes[0].level == callee->level &&
           callee->codes[0].slot >= 0;
  }

  void fold(block* b, uint32_t base, block* callee, uint32_t argc, const std::vector<code>& w,
            size_t i, std::vector<fixup>& fixes) {
    callee->inlined = true;
    const uint32_t cbase = base + static_cast<uint32_t>(b->slot_count);
    callee->frame_base = cbase;
    real_->frame_size = std::max(real_->frame_size, cbase + static_cast<uint32_t>(callee->slot_count));
    uint32_t clear_from = cbase;
    if (argc == 1) {
      // The counter's dup and the body's parameter store become one copy into the fresh slot.
      const code& store = callee->codes[0];
      uint32_t slot = cbase + static_cast<uint32_t>(store.slot);
      xcode& x = real_->program.back();
      x.op = x_copy_to_local;
      x.a = slot;
      if (store.slot == 0) clear_from = cbase + 1;
      size_t m = prog().size();
      if (m >= 2 && prog()[m - 2].op == x_ascent_test && labels_[m - 1] == 0) {
        drop_tail(1);
        prog().back().op = x_ascent_enter;
        prog().back().c = slot;
      } else if (m >= 3 && prog()[m - 3].op == x_descent_test && prog()[m - 2].op == x_predecessor &&
                 labels_[m - 2] == 0 && labels_[m - 1] == 0) {
        drop_tail(2);
        prog().back().op = x_descent_enter;
        prog().back().c = slot;
      }
    }
    size_t region = real_->regions.size();
    real_->regions.push_back(inline_region{});
    uint32_t begin = here();
    label_next_ = true;  // nothing fuses across the region's edges
    lower_block(callee, cbase, argc);
    label_next_ = true;
    uint32_t slots_end = cbase + static_cast<uint32_t>(callee->slot_count);
    uint32_t clear_count = slots_end > clear_from ? slots_end - clear_from : 0;
    if (clear_count > 0) {
      xcode& x = emit(x_clear, w[i].line);
      x.a = clear_from;
      x.b = clear_count;
    }
    inline_region& r = real_->regions[region];
    r.begin = begin;
    r.end = here();
    r.kind = callee->kind;
    r.clear_from = clear_from;
    r.clear_count = clear_count;
    r.loop_exit = here();
    if (callee->kind == bk_loop) fixes.push_back({region, exit_target(w, i), true});
  }

  block* real_;
  const block* main_;
  bool fold_;
  const std::vector<uint8_t>* target_ = nullptr;  // the words jumps land on, of the block lowered
  std::vector<uint8_t> labels_;  // per program index: some jump lands there
  bool label_next_ = false;      // the next emitted instruction is a jump target
};

bool g_folding = true;

}  // namespace

void set_block_folding(bool enabled) { g_folding = enabled; }

std::string describe_program(const block& b) {
  static const char* const kNames[] = {
      "end", "push_local", "push_outer", "push_global", "push_unique_local", "push_unique_outer",
      "push_unique_global", "store_local", "store_outer", "store_global", "copy_to_local", "clear",
      "push_constant", "pop", "dup", "dup_pair", "swap", "skip_if_true", "skip_if_false", "jump",
      "test", "count_down", "exit_unless_positive", "exit_unless_negative", "exit_unless_true",
      "jump_back", "break", "return", "yield", "call_native", "call_script", "call_task",
      "negative", "not", "successor", "predecessor", "compare", "ascent_test", "descent_test",
      "element_ref", "store_through", "append_store", "concat_store", "fault", "arith_add",
      "arith_subtract", "arith_multiply", "arith_divide", "arith_remainder", "arith_power",
      "index2", "cmp", "move", "ascent_enter", "descent_enter", "step_back", "push_void",
      "concat_one_store", "element_ref2", "ascent_next", "descent_next", "count_next",
      "accumulate", "call_light", "leave", "arith_ss", "arith_sv", "arith_sk", "arith_vv",
      "arith_vk", "arith_kv", "cmp_ss", "cmp_sv", "cmp_sk", "cmp_vv", "cmp_vk", "cmp_kv",
      "add_ss", "add_sv", "add_sk", "add_vv", "add_vk", "add_kv", "sub_ss", "sub_sv", "sub_sk",
      "sub_vv", "sub_vk", "sub_kv", "mul_ss", "mul_sv", "mul_sk", "mul_vv", "mul_vk", "mul_kv",
      "div_ss", "div_sv", "div_sk", "div_vv", "div_vk", "div_kv", "acc_add_mul", "acc_add_index",
      "index_vv"};
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == x_index_vv + 1,
                "one name per instruction");
  std::string out;
  for (size_t i = 0; i < b.program.size(); ++i) {
    const xcode& x = b.program[i];
    out += std::to_string(i) + " " + kNames[x.op] + " sub=" + std::to_string(x.sub) +
           " hops=" + std::to_string(x.hops) + " a=" + std::to_string(x.a) +
           " b=" + std::to_string(x.b) + " c=" + std::to_string(x.c) + "\n";
  }
  return out;
}

namespace {

// The nearest enclosing block with an activation of its own.
block* host_of(block* b) {
  block* x = b->parent;
  while (x != nullptr && x->inlined) x = x->parent;
  return x;
}

// Marks the routines whose frames can live on the value stack of the task that calls them: a
// function or sub (not an event, which the host calls) that declares no task, whose statement
// blocks are all folded into its program and whose breaks and returns all end inside it. A
// routine declared inside another shares the other's lightness only downwards: a routine that
// needs an environment makes the routines around it need one too, so that the static link of
// every environment is an environment.
bool mark_light_routines(script_engine& engine) {
  const std::vector<std::unique_ptr<block>>& blocks = engine.get_blocks();
  const block* main = engine.get_main_block();
  std::vector<const block*> events;
  for (const auto& e : engine.get_events()) events.push_back(e.second);
  bool any = false;
  for (const auto& owned : blocks) {
    block* b = owned.get();
    b->light = false;
    if (b->func != nullptr || b->inlined || b == main) continue;
    if (b->kind != bk_sub && b->kind != bk_function) continue;
    if (b->contains_task) continue;
    if (std::find(events.begin(), events.end(), b) != events.end()) continue;
    if (b->param_skip != static_cast<uint32_t>(b->arguments)) continue;
    bool ok = true;
    for (const xcode& x : b->program) {
      if ((x.op == x_break || x.op == x_return) && x.sub == 0) ok = false;
    }
    b->light = ok;
  }
  // Any block with an environment of its own (a statement block too) makes its host heavy.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& owned : blocks) {
      block* b = owned.get();
      if (b->func != nullptr || b->inlined || b == main || b->light) continue;
      block* h = host_of(b);
      if (h != nullptr && h->light) {
        h->light = false;
        changed = true;
      }
    }
  }
  for (const auto& owned : blocks) {
    block* b = owned.get();
    b->slot_map.clear();
    if (!b->light) continue;
    any = true;
    // Parameters first, where the caller's arguments stand; then the other slots in order.
    const uint32_t n = static_cast<uint32_t>(b->slot_count);
    b->slot_map.assign(n, 0xFFFFFFFFu);
    uint32_t next = 0;
    for (uint32_t s : b->param_slots) {
      if (s < n) b->slot_map[s] = next++;
    }
    for (uint32_t s = 0; s < n; ++s) {
      if (b->slot_map[s] == 0xFFFFFFFFu) b->slot_map[s] = next++;
    }
  }
  return any;
}

}  // namespace

void lower_programs(script_engine& engine, bool fold_blocks) {
  const block* main = engine.get_main_block();
  fold_blocks = fold_blocks && g_folding;
  // Creation order puts every block after the block its text stands in, so a block's folding and
  // frame layout are settled before the blocks inside it are lowered.
  auto lower_all = [&] {
    for (const auto& owned : engine.get_blocks()) {
      block* b = owned.get();
      if (b->func != nullptr || b->inlined) continue;
      lowering(b, main, fold_blocks).run();
    }
  };
  for (const auto& owned : engine.get_blocks()) owned->light = false;
  lower_all();
  // Which routines are light is read from the first lowering; the second then calls them and
  // lays out their frames so (the folding decisions are the same both times).
  if (fold_blocks && mark_light_routines(engine)) lower_all();
}

}  // namespace kw
