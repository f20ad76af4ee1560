// Script engine of the compiling engine: one compiled KW script (its blocks, top-level block and
// events), the built-in table row every script kind uses, and the helpers that combine tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/kw_code.h"
#include "script/kw_value.h"

namespace kw {

// One row of a table of built-in functions.
struct builtin_entry {
  const char* name;  // the name scripts use
  native_function function;
  int32_t arguments;  // exact argument count of every call
};

enum block_kind : int32_t {
  bk_plain = 0,      // top level, if, else, case, others, local
  bk_loop = 1,       // loop, times, while, ascent and descent bodies
  bk_sub = 2,        // sub or event
  bk_function = 3,   // function or built-in
  bk_task = 4,
};

struct block {
  int32_t level = 0;
  int32_t arguments = 0;
  std::string name;
  native_function func = nullptr;
  std::vector<code> codes;
  int32_t kind = bk_plain;

  // Compiler facts the machine's program is lowered from.
  block* parent = nullptr;      // the block the text of this one stands in (none: top level,
                                // built-ins)
  int32_t slot_count = 0;       // variable slots its declaration pre-pass numbered
  bool contains_task = false;   // a task is declared in this block or any block inside it

  // The machine's program; set for blocks that run in an environment of their own.
  std::vector<xcode> program;
  std::vector<inline_region> regions;
  uint32_t frame_size = 0;      // frame slots of its environment (its own and folded blocks')
  uint32_t frame_base = 0;      // first frame slot of this block in its host's frame
  uint32_t param_skip = 0;      // parameter stores the calls do themselves (0 or arguments)
  std::vector<uint32_t> param_slots;  // frame slot of each parameter, first parameter first
  bool inlined = false;         // folded into its enclosing block's program
  // A routine no task can outlive: its frame lives on the value stack of the task that calls
  // it, with its parameters first (slot_map gives each of its own slots' frame index).
  bool light = false;
  std::vector<uint32_t> slot_map;
};

class script_engine;

// One event of one engine, looked up once by name and then called by handle: hosts that start
// an event every frame ("MainLoop") skip the name lookup. Empty when the script has no such
// event; a handle is only good for machines running the engine it came from.
class event_handle {
 public:
  event_handle() = default;
  explicit operator bool() const { return event_ != nullptr; }
  const script_engine* get_engine() const { return engine_; }
  block* get_block() const { return event_; }

 private:
  friend class script_engine;
  event_handle(const script_engine* engine, block* event) : engine_(engine), event_(event) {}
  const script_engine* engine_ = nullptr;
  block* event_ = nullptr;
};

// The outermost scope of one script kind: the core built-ins followed by a host table, entered
// once (a later row of a name replaces an earlier one; rows without a name or a function are
// left out). Built once per kind and shared by every compile against it, which then skips
// entering some four hundred names; the engine it gives is the one the table itself gives.
// Engines compiled against it keep it alive.
class builtin_scope {
 public:
  builtin_scope(int host_count, const builtin_entry* host_table);
  builtin_scope(const builtin_scope&) = delete;
  builtin_scope& operator=(const builtin_scope&) = delete;

  // The built-in's routine block entered under the name, or null.
  block* find(const std::string& name) const {
    auto it = names_.find(name);
    return it != names_.end() ? it->second : nullptr;
  }
  size_t size() const { return names_.size(); }

 private:
  std::vector<std::unique_ptr<block>> blocks_;
  std::unordered_map<std::string, block*> names_;
};

class script_engine {
 public:
  // Compiles the text with the core built-ins followed by the host table. Never throws: the
  // result is read from get_error, get_error_message and get_error_line.
  script_engine(script_type_manager* type_manager, const std::string& source, int host_count,
                const builtin_entry* host_table);
  // The same against a scope built once for the table.
  script_engine(script_type_manager* type_manager, const std::string& source,
                std::shared_ptr<const builtin_scope> scope);
  script_engine(const script_engine&) = delete;
  script_engine& operator=(const script_engine&) = delete;
  virtual ~script_engine();

  block* new_block(int32_t level, int32_t kind);

  bool get_error() const { return error_; }
  const std::string& get_error_message() const { return error_message_; }
  int32_t get_error_line() const { return error_line_; }

  script_type_manager* get_type_manager() const { return type_manager_; }
  block* get_main_block() const { return main_block_; }
  const std::map<std::string, block*>& get_events() const { return events_; }
  // The event of that name, or an empty handle.
  event_handle find_event(const std::string& name) const;
  const std::vector<std::unique_ptr<block>>& get_blocks() const { return blocks_; }
  // Set when a break outside the loops of its routine may pass a task's environment: tasks then
  // keep their starter's environment alive, which such a break walks into.
  bool has_escaping_break() const { return escaping_break_; }

 private:
  script_type_manager* type_manager_;
  // The built-in blocks the code calls live here.
  std::shared_ptr<const builtin_scope> scope_;
  std::vector<std::unique_ptr<block>> blocks_;
  block* main_block_;
  std::map<std::string, block*> events_;
  bool error_ = false;
  std::string error_message_;
  int32_t error_line_ = 0;
  bool escaping_break_ = false;
};

// The core table: the 28 built-ins every KW script sees before its host's table.
const builtin_entry* core_builtins();
size_t core_builtin_count();

// Combines a script kind's tables in order (shared built-ins, then the kind's own); a later row
// with the name of an earlier one replaces it when the engine registers them.
class builtin_list {
 public:
  builtin_list& add(const builtin_entry* table, size_t count) {
    rows_.insert(rows_.end(), table, table + count);
    return *this;
  }
  template <size_t N>
  builtin_list& add(const builtin_entry (&table)[N]) {
    return add(table, N);
  }
  int count() const { return static_cast<int>(rows_.size()); }
  const builtin_entry* data() const { return rows_.data(); }

 private:
  std::vector<builtin_entry> rows_;
};

}  // namespace kw
