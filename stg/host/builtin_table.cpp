#include "stg/host/builtin_table.h"

#include <array>
#include <cstdlib>
#include <map>
#include <utility>

#include "stg/host/builtin_catalog.h"

#define QV_BUILTIN_BINDINGS(list) extern const BuiltinBindingList list;
#include "stg/host/builtin_bindings.inc"
#undef QV_BUILTIN_BINDINGS

namespace {

const BuiltinBindingList* const kBindingLists[] = {
#define QV_BUILTIN_BINDINGS(list) &list,
#include "stg/host/builtin_bindings.inc"
#undef QV_BUILTIN_BINDINGS
    nullptr,
};

using BindingKey = std::pair<int, std::string>;  // kind, name

struct Bindings {
  std::map<BindingKey, kw::native_function> bound;
  std::vector<std::string> problems;
  Bindings() {
    for (const BuiltinBindingList* list : kBindingLists) {
      if (list == nullptr) continue;
      for (size_t i = 0; i < list->count; ++i) {
        const BuiltinBinding& b = list->rows[i];
        for (STGScriptKind k : kAllScriptKinds) {
          if (!HasKind(b.kinds, k)) continue;
          bool in_catalog = false;
          for (const BuiltinRow& r : BuiltinCatalog()) {
            if (HasKind(r.kinds, k) && b.name == std::string(r.name)) in_catalog = true;
          }
          std::string where = std::string(b.name) + " (" + KindName(k) + ")";
          if (!in_catalog) problems.push_back(where + " is no built-in of that kind");
          if (!bound.emplace(BindingKey{static_cast<int>(k), b.name}, b.function).second) {
            problems.push_back(where + " is bound twice");
          }
        }
      }
    }
  }
};

const Bindings& GetBindings() {
  static const Bindings bindings;
  return bindings;
}

kw::native_function BoundFunction(STGScriptKind kind, const char* name) {
  const auto& bound = GetBindings().bound;
  auto it = bound.find(BindingKey{static_cast<int>(kind), name});
  return it != bound.end() ? it->second : nullptr;
}

STGBuiltinTable MakeTable(STGScriptKind kind) {
  STGBuiltinTable t;
  for (const BuiltinRow& r : BuiltinCatalog()) {
    if (!HasKind(r.kinds, kind)) continue;
    kw::native_function f = BoundFunction(kind, r.name);
    // Every name of the catalog is bound: one that is not is a build mistake that the
    // binding test names.
    if (f == nullptr) std::abort();
    t.entries.push_back({r.name, f, r.arguments});
  }
  // The names a table holds twice: the same row once more.
  auto again = [&t, kind](bool constants) {
    for (const DuplicateRow& d : DuplicateCatalog()) {
      if (d.kind != kind) continue;
      size_t from = constants ? static_cast<size_t>(t.functions) : 0;
      size_t to = t.entries.size();
      for (size_t i = from; i < to; ++i) {
        if (std::string(t.entries[i].name) == d.name) {
          t.entries.push_back(t.entries[i]);
          break;
        }
      }
    }
  };
  t.functions = static_cast<int>(t.entries.size());
  again(false);
  t.functions = static_cast<int>(t.entries.size());
  for (const ConstantRow& c : ConstantCatalog()) {
    if (HasKind(c.kinds, kind)) t.entries.push_back({c.name, c.function, 0});
  }
  again(true);
  t.constants = static_cast<int>(t.entries.size()) - t.functions;
  t.scope = std::make_shared<const kw::builtin_scope>(static_cast<int>(t.entries.size()),
                                                       t.entries.data());
  return t;
}

}  // namespace

const STGBuiltinTable& GetBuiltinTable(STGScriptKind kind) {
  static const std::array<STGBuiltinTable, kScriptKindCount> tables = [] {
    std::array<STGBuiltinTable, kScriptKindCount> all;
    for (STGScriptKind k : kAllScriptKinds) all[static_cast<int>(k)] = MakeTable(k);
    return all;
  }();
  return tables[static_cast<int>(kind)];
}

std::shared_ptr<kw::script_engine> CompileForKind(STGScriptKind kind, kw::script_type_manager* types,
                                                  const std::string& source) {
  return std::make_shared<kw::script_engine>(types, source, GetBuiltinTable(kind).scope);
}

std::vector<std::string> UnboundBuiltins(STGScriptKind kind) {
  std::vector<std::string> out;
  for (const BuiltinRow& r : BuiltinCatalog()) {
    if (HasKind(r.kinds, kind) && BoundFunction(kind, r.name) == nullptr) out.push_back(r.name);
  }
  return out;
}

std::vector<std::string> BuiltinBindingProblems() { return GetBindings().problems; }
