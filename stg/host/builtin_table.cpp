/*
 * Gathers the binding rows of all lists and turns them into one table per script kind, which
 * compiles then use through its scope. Rows pass through ForEachRow, whether to fill a table, to
 * check the declarations or to name rows without a function. The tables and the list of problems
 * are each made once and kept in static storage.
 */
#include "stg/host/builtin_table.h"

#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "stg/host/builtin_catalog.h"

// The same list of names is included twice: here each name becomes a declaration, and in
// kBindingLists its address.
#define QV_BUILTIN_BINDINGS(list) extern const BuiltinBindingList list;
#include "stg/host/builtin_bindings.inc"
#undef QV_BUILTIN_BINDINGS

namespace {

// The closing nullptr keeps the array valid even with no lists; ForEachRow skips it.
const BuiltinBindingList* const kBindingLists[] = {
#define QV_BUILTIN_BINDINGS(list) &list,
#include "stg/host/builtin_bindings.inc"
#undef QV_BUILTIN_BINDINGS
    nullptr,
};

// Every row of every list, in the lists' order.
template <typename Visit>
void ForEachRow(Visit visit) {
  for (const BuiltinBindingList* list : kBindingLists) {
    if (list == nullptr) continue;
    for (size_t i = 0; i < list->count; ++i) visit(list->rows[i]);
  }
}

std::vector<std::string> FindProblems() {
  std::vector<std::string> problems;
  // The kind is part of the key because one name may stand in several rows, as long as their kinds
  // do not overlap.
  std::set<std::pair<int, std::string>> declared;  // kind, name
  ForEachRow([&](const BuiltinBinding& b) {
    if (b.kinds == 0) problems.push_back(std::string(b.name) + " is in no kind's table");
    if (b.arguments < 0) problems.push_back(std::string(b.name) + " has a negative argument count");
    for (STGScriptKind k : kAllScriptKinds) {
      if (!HasKind(b.kinds, k)) continue;
      if (!declared.emplace(static_cast<int>(k), b.name).second) {
        problems.push_back(std::string(b.name) + " (" + KindName(k) + ") is declared twice");
      }
    }
  });
  return problems;
}

STGBuiltinTable MakeTable(STGScriptKind kind) {
  STGBuiltinTable t;
  ForEachRow([&](const BuiltinBinding& b) {
    if (!HasKind(b.kinds, kind)) return;
    // A row without its function is a build mistake that the table test names.
    if (b.function == nullptr) std::abort();
    t.entries.push_back({b.name, b.function, b.arguments});
  });
  // The names a table holds twice: the same row once more.
  auto again = [&t, kind](bool constants) {
    for (const DuplicateRow& d : DuplicateCatalog()) {
      if (d.kind != kind) continue;
      size_t from = constants ? static_cast<size_t>(t.functions) : 0;
      // Taken before anything is appended, so the search covers just the entries that stood there
      // at the start.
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
  // Set again now that the doubled functions are in. This is the index where the constants begin,
  // and the second search starts from it.
  t.functions = static_cast<int>(t.entries.size());
  for (const ConstantRow& c : ConstantCatalog()) {
    if (HasKind(c.kinds, kind)) t.entries.push_back({c.name, c.function, 0});
  }
  again(true);
  t.constants = static_cast<int>(t.entries.size()) - t.functions;
  // Comes last because the scope is given the address and count of the finished entries, doubled
  // names included.
  t.scope = std::make_shared<const kw::builtin_scope>(static_cast<int>(t.entries.size()),
                                                       t.entries.data());
  return t;
}

}  // namespace

const STGBuiltinTable& GetBuiltinTable(STGScriptKind kind) {
  // The first call for any kind makes the tables of all kinds, so a row without its function
  // aborts even if the kind asked for does not hold it.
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

// Reads the rows and not the table, since MakeTable would abort before such a row could be named.
std::vector<std::string> UnboundBuiltins(STGScriptKind kind) {
  std::vector<std::string> out;
  ForEachRow([&](const BuiltinBinding& b) {
    if (HasKind(b.kinds, kind) && b.function == nullptr) out.push_back(b.name);
  });
  return out;
}

std::vector<std::string> BuiltinBindingProblems() {
  static const std::vector<std::string> problems = FindProblems();
  return problems;
}
