#include "stg/host/builtin_table.h"

#include <array>
#include <cstdlib>
#include <map>
#include <utility>

#include "base/text_util.h"
#include "platform/cp932.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_catalog.h"

#define QV_BUILTIN_BINDINGS(list) extern const BuiltinBindingList list;
#include "stg/host/builtin_bindings.inc"
#undef QV_BUILTIN_BINDINGS

namespace {

namespace texts {
const char* const kUnbound = "%sはまだ使えない組み込み関数です";
}

const BuiltinBindingList* const kBindingLists[] = {
#define QV_BUILTIN_BINDINGS(list) &list,
#include "stg/host/builtin_bindings.inc"
#undef QV_BUILTIN_BINDINGS
    nullptr,
};

// One stand-in per catalog row, so that a call can name the built-in it stands for.
constexpr size_t kMaxCatalogRows = 640;

template <size_t I>
kw::value* Unbound(kw::value* result, kw::script_machine* machine, int, kw::value*) {
  machine->raise_error(UnboundBuiltinMessage(BuiltinCatalog()[I].name));
  *result = kw::value();
  return result;
}

template <size_t... I>
constexpr std::array<kw::native_function, sizeof...(I)> UnboundFunctions(std::index_sequence<I...>) {
  return {&Unbound<I>...};
}
constexpr auto kUnboundFunctions = UnboundFunctions(std::make_index_sequence<kMaxCatalogRows>());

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
  auto catalog = BuiltinCatalog();
  // A catalog larger than the stand-ins is a build mistake that every table would show.
  if (catalog.size() > kMaxCatalogRows) std::abort();
  STGBuiltinTable t;
  for (size_t i = 0; i < catalog.size(); ++i) {
    const BuiltinRow& r = catalog[i];
    if (!HasKind(r.kinds, kind)) continue;
    kw::native_function f = BoundFunction(kind, r.name);
    t.entries.push_back({r.name, f != nullptr ? f : kUnboundFunctions[i], r.arguments});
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

std::string UnboundBuiltinMessage(const std::string& name) {
  return FillText(texts::kUnbound, {name});
}
