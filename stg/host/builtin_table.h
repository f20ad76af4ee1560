// The six kinds' tables of built-ins, made once each from the catalog (stg/host/builtin_catalog.h)
// and the bound implementations, with the outer scope every compile of the kind shares.
//
// Binding: what a name does is written beside the objects it touches, as rows
//   const BuiltinBinding kEnemyShotRows[] = {
//       {"CreateShot01", K("en"), &CreateShot01},
//       {"SetGraphicScale", K("en"), &SetGraphicExpansion},  // one function, two names
//   };
//   extern const BuiltinBindingList kEnemyShotBuiltins = QV_BINDING_LIST(kEnemyShotRows);
// and joins the tables by one line "QV_BUILTIN_BINDINGS(kEnemyShotBuiltins)" in
// stg/host/builtin_bindings.inc. Every name of the catalog is bound for each kind that holds it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "script/kw_engine.h"
#include "stg/host/script_kind.h"

struct BuiltinBinding {
  const char* name;
  KindMask kinds;  // the kinds whose rows of that name it implements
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

// The names of the kind's catalog rows that no binding row binds, in catalog order (none in a
// sound build).
std::vector<std::string> UnboundBuiltins(STGScriptKind kind);
// Binding rows that bind nothing (no catalog row of that name for one of their kinds) and
// names bound twice for one kind, as texts; empty when the bindings are sound.
std::vector<std::string> BuiltinBindingProblems();

