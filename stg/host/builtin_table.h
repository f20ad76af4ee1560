// The six kinds' tables of built-ins, made once each from the bound rows and the catalog's
// constants (stg/host/builtin_catalog.h), with the outer scope every compile of the kind shares.
//
// A built-in is declared once, beside the objects it touches, by one row that gives its name,
// its argument count, the kinds whose tables hold it and its function:
//   const BuiltinBinding kEnemyShotRows[] = {
//       {"CreateShot01", 6, K("en"), &CreateShot01},
//       {"SetGraphicScale", 2, K("en"), &SetGraphicExpansion},  // one function, two names
//   };
//   extern const BuiltinBindingList kEnemyShotBuiltins = QV_BINDING_LIST(kEnemyShotRows);
// A file of rows joins the tables by one line "QV_BUILTIN_BINDINGS(kEnemyShotBuiltins)" in
// stg/host/builtin_bindings.inc. A name may stand in several rows with disjoint kinds: there it
// is a different built-in per kind (its own argument count, its own function).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/kw_engine.h"
#include "stg/host/script_kind.h"

struct BuiltinBinding {
  const char* name;
  int32_t arguments;  // every call has exactly this many
  KindMask kinds;     // the kinds whose tables hold it
  kw::native_function function;
};

struct BuiltinBindingList {
  const BuiltinBinding* rows;
  size_t count;
};
#define QV_BINDING_LIST(rows) BuiltinBindingList{rows, sizeof(rows) / sizeof((rows)[0])}

struct STGBuiltinTable {
  // The kind's functions, then its constants.
  std::vector<kw::builtin_entry> entries;
  int functions = 0;
  int constants = 0;
  // The outer scope of every compile of the kind.
  std::shared_ptr<const kw::builtin_scope> scope;
};

// The kind's table, made on first use.
const STGBuiltinTable& GetBuiltinTable(STGScriptKind kind);

// Compiles a text with the kind's table (for the shot kind, this is CompileShotScript); never
// throws (read the engine's error fields).
std::shared_ptr<kw::script_engine> CompileForKind(STGScriptKind kind, kw::script_type_manager* types,
                                                  const std::string& source);

// The names of the kind's rows that have no function, in table order (none in a sound build).
std::vector<std::string> UnboundBuiltins(STGScriptKind kind);
// Rows that no table holds (no kind, or a negative argument count) and names declared twice
// for one kind, as texts; empty when the rows are sound.
std::vector<std::string> BuiltinBindingProblems();

