/*
 * Checks the built-in tables that decide which names a script of each kind can use. The tests read
 * a table in three ways: its entries directly, for sizes, duplicates and shared functions; through
 * the compiler, for membership and argument counts; and by calling a constant's native function,
 * for its value. Two catalogue checks then require that no binding problem and no unbound name is
 * reported. The tests share no state of their own and can run in any order.
 */
#include "stg/host/builtin_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_catalog.h"

namespace {

using Kind = STGScriptKind;

// The total counts entries, not distinct names, so a name listed twice adds two. In each row it is
// the sum of the other two numbers, as in 181 + 141 = 322 for the spell kind; a new built-in
// therefore changes two numbers in the row of every kind that gets it.
TEST(BuiltinTable, SizesOfTheSixTables) {
  struct Case {
    Kind kind;
    int total, functions, constants;
  } cases[] = {
      {Kind::kSpell, 322, 181, 141}, {Kind::kEnemy, 418, 268, 150}, {Kind::kEvent, 117, 97, 20},
      {Kind::kPlayer, 351, 209, 142}, {Kind::kShot, 356, 213, 143}, {Kind::kStage, 368, 230, 138},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KindName(c.kind));
    const STGBuiltinTable& t = GetBuiltinTable(c.kind);
    EXPECT_EQ(static_cast<int>(t.entries.size()), c.total);
    EXPECT_EQ(t.functions, c.functions);
    EXPECT_EQ(t.constants, c.constants);
    // No name twice but the documented ones, each bound to one function.
    std::map<std::string, kw::native_function> seen;
    std::set<std::string> twice;
    for (const kw::builtin_entry& e : t.entries) {
      // emplace keeps the first entry of a name, so each repeat is compared with the function
      // bound first.
      auto [it, fresh] = seen.emplace(e.name, e.function);
      if (!fresh) {
        twice.insert(e.name);
        EXPECT_EQ(it->second, e.function) << e.name;
      }
    }
    std::set<std::string> documented;
    for (const DuplicateRow& d : DuplicateCatalog()) {
      if (d.kind == c.kind) documented.insert(d.name);
    }
    // Equal sets catch both directions: a repeat the catalogue doesn't list, and a catalogue row
    // whose name is no longer repeated. A name found three times still counts once here.
    EXPECT_EQ(twice, documented);
  }
}

// A built-in that means the same in several kinds is one function in all their tables, so that
// no kind's copy can drift from the others.
TEST(BuiltinTable, SharedBuiltInsAreOneFunctionInEveryKindThatHasThem) {
  // Gives the function of the first entry with that name, or nullptr if the kind lacks it.
  auto bound = [](Kind kind, const std::string& name) -> kw::native_function {
    for (const kw::builtin_entry& e : GetBuiltinTable(kind).entries) {
      if (e.name == name) return e.function;
    }
    return nullptr;
  };
  const std::vector<Kind> all = {Kind::kSpell, Kind::kEnemy, Kind::kEvent,
                                 Kind::kPlayer, Kind::kShot, Kind::kStage};
  struct Case {
    const char* name;
    std::vector<Kind> kinds;
  } cases[] = {
      {"CreateDebugWindow", all},
      {"GetCurrentScriptDirectory", all},
      {"SetRenderState", {Kind::kEnemy, Kind::kPlayer, Kind::kShot, Kind::kStage}},
      {"DeleteEnemyShot", {Kind::kSpell, Kind::kPlayer, Kind::kShot, Kind::kStage}},
      {"SetPlayerX", {Kind::kSpell, Kind::kEnemy, Kind::kShot, Kind::kStage}},
      {"SetPlayerY", {Kind::kSpell, Kind::kEnemy, Kind::kShot, Kind::kStage}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kw::native_function first = bound(c.kinds.front(), c.name);
    // Without this check, a name absent from every listed kind would pass, since nullptr equals
    // nullptr.
    ASSERT_NE(first, nullptr);
    for (Kind k : c.kinds) EXPECT_EQ(bound(k, c.name), first) << KindName(k);
  }
}

TEST(BuiltinTable, EveryBindingBindsARowOnce) {
  EXPECT_EQ(BuiltinBindingProblems(), std::vector<std::string>{});
}

// The compiler sees each kind's own names and argument counts.
TEST(BuiltinTable, MembershipAndArgumentCountsThroughTheCompiler) {
  struct Case {
    const char* name;
    int arguments;  // -1: not in the kind's table
    Kind kind;
  } cases[] = {
      {"OBJ_SPELL", 0, Kind::kSpell},     {"OBJ_SPELL", -1, Kind::kEnemy},
      {"OBJ_SPELL", -1, Kind::kShot},     {"ASTER", 0, Kind::kShot},
      {"ASTER", -1, Kind::kStage},        {"CORVE", -1, Kind::kEvent},
      {"CHILD", 0, Kind::kEnemy},         {"CHILD", -1, Kind::kStage},
      {"Slow", 1, Kind::kSpell},          {"Slow", 1, Kind::kStage},
      {"Slow", -1, Kind::kShot},          {"Slow", -1, Kind::kEvent},
      {"Retry", 0, Kind::kStage},         {"Retry", -1, Kind::kEnemy},
      {"SetViewTo", 3, Kind::kStage},     {"SaveCommonDataInReplayFile", 0, Kind::kEnemy},
      {"SaveCommonDataInReplayFile", -1, Kind::kPlayer},
      {"Collision_Obj_Obj", 2, Kind::kPlayer}, {"Collision_Obj_Obj", -1, Kind::kShot},
      {"CutIn", 3, Kind::kPlayer},        {"CutIn", 7, Kind::kEnemy},
      {"SetSpeed", 2, Kind::kSpell},      {"SetSpeed", 1, Kind::kShot},
      {"SetIntersectionCircle", 5, Kind::kSpell}, {"SetIntersectionCircle", 3, Kind::kPlayer},
      {"SetGraphicRect", 5, Kind::kEvent}, {"SetGraphicRect", 4, Kind::kStage},
      {"GetX", 0, Kind::kShot},           {"GetX", -1, Kind::kStage},
      {"CreateDebugWindow", 0, Kind::kEvent}, {"TEXT_AQUA", 0, Kind::kEvent},
      {"TEXT_AQUA", -1, Kind::kPlayer},   {"USER_PLAYER", 0, Kind::kEvent},
      {"NULL", -1, Kind::kEvent},         {"integral", 4, Kind::kShot},
      {"GetCommonDataDefaultEx", 3, Kind::kEvent}, {"DrawGraphic3D", 3, Kind::kStage},
  };
  kw::script_type_manager types;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + KindName(c.kind));
    // A name expected to be absent is compiled bare, as a name without arguments would be.
    int n = c.arguments < 0 ? 0 : c.arguments;
    // Builds a one-line script with `count` zeros as arguments: call(2) for SetSpeed gives "let v
    // = SetSpeed(0, 0);", and call(0) leaves the parentheses out.
    auto call = [&](int count) {
      std::string args;
      for (int i = 0; i < count; ++i) args += i == 0 ? "0" : ", 0";
      return "let v = " + std::string(c.name) + (count > 0 ? "(" + args + ")" : "") + ";";
    };
    auto right = CompileForKind(c.kind, &types, call(n));
    // One argument too many must be refused. The result is looked at just for names the kind has.
    auto wrong = CompileForKind(c.kind, &types, call(n + 1));
    if (c.arguments < 0) {
      ASSERT_TRUE(right->get_error());
      // Error messages are compared in code page 932, hence the conversion of the expected text.
      EXPECT_EQ(right->get_error_message(), c.name + cp932::Lit("は未定義の識別子です"));
    } else {
      EXPECT_FALSE(right->get_error()) << cp932::ToUtf8(right->get_error_message());
      ASSERT_TRUE(wrong->get_error());
      EXPECT_EQ(wrong->get_error_message(), c.name + cp932::Lit("の引数の数が違います"));
    }
  }
}

// The value a constant of the kind's table gives.
double ConstantValue(Kind kind, const std::string& name, kw::native_function* function = nullptr) {
  // The machine is there to be handed to the native function; no script runs on it. The call
  // passes no arguments, so `name` must be a built-in that takes none.
  kw::script_type_manager types;
  kw::script_engine engine(&types, "", 0, nullptr);
  kw::script_machine machine(&engine);
  for (const kw::builtin_entry& e : GetBuiltinTable(kind).entries) {
    if (name != e.name) continue;
    kw::value v;
    e.function(&v, &machine, 0, nullptr);
    if (function != nullptr) *function = e.function;
    return v.as_real();
  }
  // Marks the test failed but lets it go on; `*function` is left as the caller set it.
  ADD_FAILURE() << name << " not in the table";
  return 0;
}

// These values are read from the enemy kind's table. WHITE23 works out as -65536 + 72 + 6 =
// -65458.
TEST(BuiltinTable, ConstantValues) {
  struct Case {
    const char* name;
    double value;
  } cases[] = {
      {"RED01", -65536}, {"GREEN01", -65535}, {"RED02", -65528}, {"ORANGE32", -65441},
      {"WHITE23", -65536 + 8 * 9 + 6}, {"NULL", 2147483647}, {"USER_PLAYER", -1},
      {"CHILD", 258}, {"VK_USER", 13}, {"ALL", 256}, {"SHOT", 257}, {"IDRENA_B", 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConstantValue(Kind::kEnemy, c.name), c.value);
  }
  // One function per value.
  kw::native_function first = nullptr;
  // Names with unrelated meanings that all give 1 must share one function pointer; the first one
  // found becomes the reference for the rest.
  for (const char* name : {"KEY_PUSH", "OBJ_ENEMY", "ALPHA", "VK_RIGHT", "SORAN_B"}) {
    kw::native_function f = nullptr;
    EXPECT_EQ(ConstantValue(Kind::kShot, name, &f), 1.0) << name;
    if (first == nullptr) first = f;
    EXPECT_EQ(f, first) << name;
  }
}

// Ids from -65536 to -65441 move up by one, and the cases sit on both edges of that range: -65441
// becomes -65440, while -65440 and -65537 stay as they are.
TEST(BuiltinTable, ShotGraphicIds) {
  struct Case {
    int32_t in, out;
  } cases[] = {{-65537, -65537}, {-65536, -65535}, {-65441, -65440}, {-65440, -65440},
               {2147483647, 2147483647}, {5, 5}};
  for (const Case& c : cases) EXPECT_EQ(ToShotGraphicId(c.in), c.out) << c.in;
}

// Every name of every kind's table is bound to its implementation.
TEST(BuiltinTable, NoKindHasAnUnboundName) {
  for (Kind kind : kAllScriptKinds) {
    // Joining the names into one string makes a failure show every unbound name of the kind at
    // once.
    std::string line;
    for (const std::string& name : UnboundBuiltins(kind)) line += " " + name;
    EXPECT_EQ(line, "") << "unbound in " << KindName(kind);
  }
}

}  // namespace
