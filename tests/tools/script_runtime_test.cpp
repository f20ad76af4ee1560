// The library's script runtime through a machine of our own: values and their conversions,
// the operator table, common data and the client table with its error reports.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp932.h"
#include "tools/nexo/script_client.h"
#include "tools/nexo/script_common_data.h"
#include "tools/nexo/script_value.h"

namespace {

using cp932::Lit;
using V = nexo::ScriptValue;

// A client with its machine, engine, random numbers and common data, and calls by row name.
class Runtime {
 public:
  // The client and machine point at each other: the machine takes the client's address here, and
  // the client's pointers back can only be set in the body, once the machine exists. They are raw
  // addresses of members of this object, so a Runtime must stay where it was built; a copy's
  // client would still point into the original.
  Runtime() : engine(new nexo::ScriptEngine), machine(engine, &client), random(5489) {
    // The source shares the engine and gets an empty source map; the error report test fills in
    // the map and the text later.
    source = nexo::RefCountPtr<nexo::ScriptSource>(new nexo::ScriptSource);
    source->engine = engine;
    source->source_map = nexo::RefCountPtr<nexo::ScriptSourceMap>(new nexo::ScriptSourceMap);
    client.main_source = source;
    client.machine = &machine;
    client.random = &random;
    client.common_data = &data;
  }
  nexo::ScriptTypeManager& Types() { return engine->GetTypeManager(); }
  // Each helper takes its type from this engine's own type manager, so types can be compared by
  // pointer with what the functions return.
  V Real(double v) { return V(Types().GetRealType(), v); }
  V Char(char16_t c) { return V(Types().GetCharType(), c); }
  V Bool(bool b) { return V(Types().GetBooleanType(), b); }
  V Str(const std::string& s) { return V(Types().GetStringType(), nexo::ScriptToWide(s)); }
  // The type is set before any element is added, so Reals({}) is an empty array of reals and not a
  // void value. Several tests depend on that difference.
  V Reals(std::initializer_list<double> values) {
    V out;
    out.SetType(Types().GetArrayType(Types().GetRealType()));
    for (double d : values) out.Append(Real(d));
    return out;
  }
  // Finds the row by name, in the operator table first and then in the client table, and calls its
  // function directly, with no script compiled. The arguments come by value, but a copied value
  // shares its body, so a function that writes in place, such as index!, still reaches the
  // caller's array.
  V Call(const char* name, std::vector<V> args) {
    for (const auto* table : {nexo::ScriptOperatorTable, nexo::ScriptClientFunctionTable}) {
      int n = table == nexo::ScriptOperatorTable ? nexo::kScriptOperatorCount : nexo::kScriptClientFunctionCount;
      for (int i = 0; i < n; ++i) {
        if (std::string(table[i].name) != name) continue;
        // A wrong argument count fails the test without stopping it, and the function still runs
        // with the arguments it was given.
        EXPECT_EQ(table[i].arguments, static_cast<int32_t>(args.size())) << name;
        V result;
        table[i].function(&result, &machine, static_cast<int32_t>(args.size()), args.data());
        // The result is returned even when the function raised an error on the machine; the caller
        // learns of that through TakeError.
        return result;
      }
    }
    ADD_FAILURE() << "no row " << name;
    return V();
  }
  std::string Text(const V& v) { return nexo::ScriptToMultiByte(v.AsString()); }
  // The error message raised since the last call, and clears it.
  std::string TakeError() {
    // The message must be taken before the next line, which replaces the machine that holds it.
    std::string m = machine.IsError() ? machine.GetErrorMessage() : "";
    // The new machine is assigned into the same member, so client.machine stays valid. Other state
    // of the old machine goes too: a test that wants IsStopped has to ask before it calls
    // TakeError.
    machine = nexo::ScriptMachine(engine, &client);
    return m;
  }

  // Members are built in the order of their declaration, whatever the constructor's list says. The
  // engine and the client must stand above the machine, whose constructor uses both.
  nexo::RefCountPtr<nexo::ScriptEngine> engine;
  nexo::ScriptClient client;
  nexo::ScriptMachine machine;
  nexo::RandomProvider random;
  nexo::ScriptCommonDataManager data;
  nexo::RefCountPtr<nexo::ScriptSource> source;
};

TEST(ScriptTypes, TheFourBasicTypesComeFirstAndArrayTypesAreFoundAgain) {
  nexo::ScriptTypeManager t;
  // A string is nothing but an array of chars: asking for that array type gives the very
  // descriptor of the string type, not an equal second one.
  EXPECT_EQ(t.GetArrayType(t.GetCharType()), t.GetStringType());
  nexo::ScriptTypeData* reals = t.GetArrayType(t.GetRealType());
  EXPECT_EQ(t.GetArrayType(t.GetRealType()), reals);
  EXPECT_NE(reals, t.GetStringType());
  EXPECT_EQ(nexo::g_processTypeManager.GetStringType()->element, nexo::g_processTypeManager.GetCharType());
}

TEST(ScriptValues, ConvertByTheirKinds) {
  Runtime r;
  // A descriptor whose kind, 7, the conversions do not know: its row below expects zero values and
  // an error text, not a crash.
  nexo::ScriptTypeData broken{7, nullptr};
  // Each row gives one value and what all four conversions make of it. Real to char cuts the
  // fraction and keeps the low 16 bits: -2.7 becomes -2, which is 0xFFFE. An array or string is
  // true when it has elements, whatever they say, so "abc" is true although its real value is 0.
  struct Case {
    const char* what;
    V value;
    double real;
    bool boolean;
    char16_t character;
    std::string text;
  } cases[] = {
      {"void", V(), 0, false, 0, "(VOID)"},
      {"real 3", r.Real(3), 3, true, 3, "3.000000"},
      {"real -2.7", r.Real(-2.7), -2.7, true, static_cast<char16_t>(0xFFFE), "-2.700000"},
      {"NaN", r.Real(NAN), NAN, true, 0, "nan"},
      {"char A", r.Char(u'A'), 65, true, u'A', "A"},
      {"true", r.Bool(true), 1, true, u'1', "true"},
      {"false", r.Bool(false), 0, false, u'0', "false"},
      {"string 12.5", r.Str("12.5"), 12.5, true, 0, "12.5"},
      {"string abc", r.Str("abc"), 0, true, 0, "abc"},
      {"empty string", r.Str(""), 0, false, 0, ""},
      {"reals", r.Reals({1, 2}), 0, true, 0, "[1.000000,2.000000]"},
      {"no reals", r.Reals({}), 0, false, 0, "[]"},
      {"broken descriptor", V(&broken, 1.0), 0, false, 0, "(INTERNAL-ERROR)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // NaN equals nothing, itself included, so the equality check below would fail even for the
    // right result.
    if (std::isnan(c.real)) {
      EXPECT_TRUE(std::isnan(c.value.AsReal()));
    } else {
      EXPECT_EQ(c.value.AsReal(), c.real);
    }
    EXPECT_EQ(c.value.AsBoolean(), c.boolean);
    EXPECT_EQ(c.value.AsChar(), c.character);
    EXPECT_EQ(r.Text(c.value), c.text);
  }
  // 1e300 has 301 digits before the point; the point and six decimals add the other 7.
  EXPECT_EQ(r.Text(r.Real(1e300)).size(), 301u + 7u);  // no fixed buffer cuts it
  V bad(r.Types().GetStringType(), std::u16string(u"a\u012Cb"));  // an element of 300
  EXPECT_EQ(r.Text(bad), "(BAD-DATA)");
  // The length is passed so that the zero byte is part of the input; the conversion then ends at
  // that byte and drops the b.
  EXPECT_EQ(nexo::ScriptToWide(std::string("a\0b", 3)), u"a");
}

TEST(ScriptValues, CopiesShareUntilOneChangesAndArraysGrowByDoubling) {
  Runtime r;
  V a = r.Reals({1});
  V b = a;
  EXPECT_EQ(a.GetReferenceCount(), 2);
  // Gives b a body of its own, which leaves a as the only holder of the old one; only the outer
  // array is copied.
  b.Unique();
  EXPECT_NE(a.Body(), b.Body());
  EXPECT_EQ(a.GetReferenceCount(), 1);
  EXPECT_EQ(a.GetElement(0).Body(), b.GetElement(0).Body());  // elements stay shared
  std::vector<uint32_t> capacities;
  V grow;
  for (int i = 0; i < 9; ++i) {
    grow.Append(r.Real(i));
    capacities.push_back(grow.Body()->capacity);
  }
  // The first append makes room for 4. The fifth finds that full and doubles it to 8, the ninth
  // doubles it to 16.
  EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 4, 4, 4, 8, 8, 8, 8, 16}));
  V joined = r.Reals({1});
  // Source and target are the same value, so the one original element must be added once, even
  // though the array grows while it is being read.
  joined.Concatenate(joined);  // itself
  EXPECT_EQ(r.Text(joined), "[1.000000,1.000000]");
}

TEST(ScriptOperators, ArithmeticAndRemainders) {
  Runtime r;
  // The result of remainder takes the divisor's sign: -7 by 3 gives 2, and 7 by -3 gives -2. With
  // a negative operand an exact division gives the divisor itself and not 0, as in -4 by 2, which
  // gives 2. modc follows the dividend as C does, so -7 by 3 gives -1.
  struct Case {
    const char* op;
    double a, b, result;
  } cases[] = {
      {"remainder", 7, 3, 1},   {"remainder", -7, 3, 2}, {"remainder", 7, -3, -2},
      {"remainder", -4, 2, 2},  {"remainder", 0, -3, -3}, {"remainder", -7, -3, -1},
      {"modc", -7, 3, -1},      {"add", 2, 3, 5},         {"subtract", 2, 3, -1},
      {"multiply", 2, 3, 6},    {"divide", 1, 4, 0.25},   {"power", 2, 10, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.a) + " " + std::to_string(c.b));
    EXPECT_EQ(r.Call(c.op, {r.Real(c.a), r.Real(c.b)}).AsReal(), c.result);
  }
  // round sends halves upwards, as floor(x + 0.5) does: 2.5 gives 3 but -2.5 gives -2, where
  // std::round would give -3. trunc and truncate both cut towards zero, while floor takes -1.1
  // down to -2.
  struct One {
    const char* op;
    double x, result;
  } ones[] = {{"round", 2.5, 3},    {"round", -2.5, -2}, {"trunc", -2.7, -2}, {"truncate", 2.7, 2},
              {"ceil", 1.1, 2},     {"floor", -1.1, -2}, {"absolute", -3, 3}, {"negative", 4, -4}};
  for (const One& o : ones) EXPECT_EQ(r.Call(o.op, {r.Real(o.x)}).AsReal(), o.result) << o.op << o.x;
  EXPECT_EQ(r.Call("pi", {}).AsReal(), 3.141592653589793);
  EXPECT_TRUE(r.Call("true", {}).AsBoolean());
  EXPECT_TRUE(r.Call("not", {r.Real(0)}).AsBoolean());
  EXPECT_EQ(r.Call("length", {r.Str("abc")}).AsReal(), 3);
  EXPECT_EQ(r.Call("length", {V()}).AsReal(), 0);
  // Division by zero is no script error: it gives infinity, and the empty message checked next
  // covers every call of this test.
  EXPECT_TRUE(std::isinf(r.Call("divide", {r.Real(1), r.Real(0)}).AsReal()));
  EXPECT_EQ(r.TakeError(), "");
}

TEST(ScriptOperators, StepsWrapCharsAndRefuseArrays) {
  Runtime r;
  // One below char 0 wraps to the highest 16-bit code, and the result is still a char, not a real
  // of -1.
  V c = r.Call("predecessor", {r.Char(0)});
  EXPECT_EQ(c.AsChar(), 0xFFFF);
  EXPECT_EQ(c.GetType(), r.Types().GetCharType());
  EXPECT_FALSE(r.Call("predecessor", {r.Bool(true)}).AsBoolean());
  EXPECT_TRUE(r.Call("successor", {r.Bool(false)}).AsBoolean());
  EXPECT_EQ(r.Call("successor", {r.Real(1.5)}).AsReal(), 2.5);
  // A string is an array, so it is refused even with a single char. The call gives void and leaves
  // its message on the machine.
  EXPECT_TRUE(r.Call("successor", {r.Str("a")}).IsVoid());
  EXPECT_EQ(r.TakeError(), Lit("この型の値にsuccessorは使えません"));
  r.Call("predecessor", {r.Reals({})});
  EXPECT_EQ(r.TakeError(), Lit("この型の値にpredecessorは使えません"));
  EXPECT_TRUE(r.Call("successor", {V()}).IsVoid());
  EXPECT_NE(r.TakeError(), "");
}

TEST(ScriptOperators, ArraysAddElementByElement) {
  Runtime r;
  EXPECT_TRUE(r.Call("add", {r.Reals({}), r.Reals({})}).IsVoid());  // kept: not an empty array
  EXPECT_EQ(r.TakeError(), "");
  r.Call("add", {r.Reals({1, 2}), r.Reals({1})});
  EXPECT_EQ(r.TakeError(), Lit("長さが一致しません"));
  // Both arrays have one element, so only the element types can cause this error.
  r.Call("subtract", {r.Reals({1}), r.Str("a")});
  EXPECT_EQ(r.TakeError(), Lit("型が一致しません"));
  V sum = r.Call("add", {r.Str("a"), r.Str("b")});
  EXPECT_EQ(sum.GetType(), r.Types().GetStringType());  // typed with b's type
  ASSERT_EQ(sum.GetLength(), 1u);
  // The char codes are added, 97 + 98 = 195. Adding strings does not join them; concatenate does
  // that.
  EXPECT_EQ(sum.GetElement(0).AsReal(), 195);
  EXPECT_EQ(r.Text(r.Call("subtract", {r.Reals({5, 7}), r.Reals({1, 2})})), "[4.000000,5.000000]");
  // When only one side is an array, both are taken as numbers: the text "2" counts as 2.
  EXPECT_EQ(r.Call("add", {r.Real(1), r.Str("2")}).AsReal(), 3);
}

TEST(ScriptOperators, IndexSliceEraseAppendConcatenate) {
  Runtime r;
  V abc = r.Str("abc");
  // The fraction check comes before the range check. NaN fails the first, while 1e300 is a whole
  // number and fails only the second. For "abc" index 3 is already outside, yet 3 is a valid end
  // of a slice, since the end is exclusive; 4 is not.
  struct Err {
    const char* op;
    std::vector<V> args;
    const char* message;
  } errors[] = {
      {"index_", {abc, r.Real(1.5)}, "小数点以下があります"},
      {"index_", {abc, r.Real(3)}, "配列のサイズを超えています"},
      {"index_", {abc, r.Real(-1)}, "配列のサイズを超えています"},
      {"index_", {abc, r.Real(NAN)}, "小数点以下があります"},
      {"index_", {abc, r.Real(1e300)}, "配列のサイズを超えています"},
      {"index_", {r.Real(1), r.Real(0)}, "配列以外にindexを使いました"},
      {"index_", {V(), r.Real(0)}, "配列以外にindexを使いました"},
      {"index!", {r.Real(1), r.Real(0)}, "配列以外にindex!を使いました"},
      {"slice", {abc, r.Real(0.5), r.Real(1)}, "開始位置に小数点以下があります"},
      {"slice", {abc, r.Real(0), r.Real(1.5)}, "終端位置に小数点以下があります"},
      {"slice", {abc, r.Real(2), r.Real(1)}, "配列のサイズを超えています"},
      {"slice", {abc, r.Real(0), r.Real(4)}, "配列のサイズを超えています"},
      {"slice", {r.Bool(true), r.Real(0), r.Real(0)}, "配列以外にsliceを使いました"},
      {"erase", {abc, r.Real(0.5)}, "削除位置に小数点以下があります"},
      {"erase", {abc, r.Real(3)}, "配列のサイズを超えています"},
      {"erase", {r.Real(0), r.Real(0)}, "配列以外にeraseを使いました"},
      {"append", {r.Real(0), r.Real(0)}, "配列以外にappendを使いました"},
      {"append", {abc, r.Real(1)}, "型が一致しません"},
      {"concatenate", {abc, r.Real(1)}, "配列以外にconcatenateを使いました"},
      {"concatenate", {abc, r.Reals({1})}, "型が一致しません"},
      {"compare", {r.Real(1), r.Char(u'a')}, "型が違う値同士を比較しようとしました"},
  };
  // TakeError gives each row a fresh machine, so a message left by one row cannot satisfy the
  // next.
  for (const Err& e : errors) {
    SCOPED_TRACE(e.op);
    std::vector<V> args = e.args;
    EXPECT_TRUE(r.Call(e.op, args).IsVoid());
    EXPECT_EQ(r.TakeError(), Lit(e.message));
  }
  EXPECT_EQ(r.Call("index_", {abc, r.Real(1)}).AsChar(), u'b');
  // Equal start and end are allowed and give an empty array that keeps the type of its source.
  V empty = r.Call("slice", {abc, r.Real(2), r.Real(2)});
  EXPECT_EQ(empty.GetLength(), 0u);
  EXPECT_EQ(empty.GetType(), abc.GetType());
  EXPECT_EQ(r.Text(r.Call("slice", {abc, r.Real(0), r.Real(3)})), "abc");
  EXPECT_EQ(r.Text(r.Call("erase", {abc, r.Real(1)})), "ac");
  EXPECT_EQ(r.Text(abc), "abc");  // arguments never change
  // An empty array has no elements that fix its type, so it takes the type of what is appended:
  // empty reals plus a char become a string.
  V appended = r.Call("append", {r.Reals({}), r.Char(u'x')});
  EXPECT_EQ(appended.GetType(), r.Types().GetStringType());
  EXPECT_EQ(r.Text(appended), "x");
  EXPECT_EQ(r.Text(r.Call("concatenate", {r.Str(""), r.Str("de")})), "de");
  // The same freedom holds here: empty reals join with a string, while the table above refuses the
  // join once a real is in the array.
  EXPECT_EQ(r.Call("concatenate", {r.Reals({}), r.Str("de")}).GetType(), r.Types().GetStringType());
  EXPECT_EQ(r.TakeError(), "");
}

TEST(ScriptOperators, IndexForWritingCopiesASharedElementForTheArrayAlone) {
  Runtime r;
  V inner = r.Reals({1});
  V outer;
  outer.SetTypeAndAppend(r.Types().GetArrayType(inner.GetType()), inner);
  V elsewhere = outer.GetElement(0);  // another holder of the element's body
  const nexo::ScriptValueBody* before = elsewhere.Body();
  // The element has other holders, so index! must copy it before handing it out for writing. The
  // copy is put into the array's own body, which outer shares with the argument, and so outer sees
  // it.
  V slot = r.Call("index!", {outer, r.Real(0)});
  EXPECT_NE(outer.GetElement(0).Body(), before);
  EXPECT_EQ(elsewhere.Body(), before);
  // The slot shares its body with the array's element, so a write through the slot lands in the
  // array.
  EXPECT_EQ(slot.Body(), outer.GetElement(0).Body());
}

TEST(ScriptOperators, CompareOrdersByValueAndStringsByCodes) {
  Runtime r;
  // The first differing code decides, so "b" comes after "abc" although it is shorter; length
  // counts only when one string begins the other. NaN is neither less than nor equal to 1, which
  // leaves the result 1.
  struct Case {
    V a, b;
    double result;
  } cases[] = {
      {r.Str("abc"), r.Str("abd"), -1}, {r.Str("ab"), r.Str("abc"), -1}, {r.Str("abc"), r.Str("abc"), 0},
      {r.Str("b"), r.Str("abc"), 1},    {r.Real(2), r.Real(1), 1},       {r.Real(NAN), r.Real(1), 1},
      {r.Bool(false), r.Bool(true), -1}, {r.Char(u'z'), r.Char(u'a'), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(r.Call("compare", {c.a, c.b}).AsReal(), c.result) << r.Text(c.a);
  // Two voids have the same type and are still refused: there is nothing in them to order.
  r.Call("compare", {V(), V()});
  EXPECT_NE(r.TakeError(), "");
  r.Call("assert", {r.Bool(false), r.Str("it failed")});
  EXPECT_EQ(r.TakeError(), "it failed");
  r.Call("assert", {r.Bool(true), r.Str("no")});
  EXPECT_EQ(r.TakeError(), "");
}

TEST(ScriptCommonData, MissingAreasDoNothingAndGettersHandTheFallbackItselfBack) {
  Runtime r;
  V fallback = r.Str("fallback");
  // Comparing bodies is stricter than comparing texts: it shows that the fallback itself came
  // back, not an equal copy.
  EXPECT_EQ(r.Call("GetCommonData", {r.Str("k"), fallback}).Body(), fallback.Body());
  r.Call("SetCommonData", {r.Str("k"), r.Real(1)});  // no default area yet
  EXPECT_EQ(r.Call("GetCommonData", {r.Str("k"), fallback}).Body(), fallback.Body());
  // The empty name is the default area, the one GetCommonData and SetCommonData use. The next
  // check shows that an area that exists but lacks the key also gives the fallback.
  r.Call("CreateCommonDataArea", {r.Str("")});
  EXPECT_EQ(r.Call("GetCommonData", {r.Str("k"), fallback}).Body(), fallback.Body());
  V stored = r.Reals({1});
  r.Call("SetCommonData", {r.Str("k"), stored});
  // ElementSlot writes into the body as it is, so the value must first be separated from the body
  // the store may share; otherwise the 9 could show up in the stored data.
  stored.Unique();  // the script changes its own copy
  stored.ElementSlot(0) = r.Real(9);
  EXPECT_EQ(r.Text(r.Call("GetCommonData", {r.Str("k"), fallback})), "[1.000000]");
  r.Call("SetAreaCommonData", {r.Str("A"), r.Str("x"), r.Real(1)});  // area A missing
  EXPECT_FALSE(r.Call("IsCommonDataAreaExists", {r.Str("A")}).AsBoolean());
  r.Call("CreateCommonDataArea", {r.Str("A")});
  r.Call("SetAreaCommonData", {r.Str("A"), r.Str("b"), r.Real(1)});
  r.Call("SetAreaCommonData", {r.Str("A"), r.Str("B"), r.Real(2)});
  r.Call("SetAreaCommonData", {r.Str("A"), r.Str("a"), r.Real(3)});
  // Keys come sorted by char code, not in the order they were set (b, B, a): B is 66, a is 97, b
  // is 98.
  EXPECT_EQ(r.Text(r.Call("GetCommonDataValueKeyList", {r.Str("A")})), "[B,a,b]");
  // The empty entry before the comma is the name of the default area, which sorts first.
  EXPECT_EQ(r.Text(r.Call("GetCommonDataAreaKeyList", {})), "[,A]");
  // A missing source must not leave an empty target area behind.
  r.Call("CopyCommonDataArea", {r.Str("C"), r.Str("missing")});
  EXPECT_FALSE(r.Call("IsCommonDataAreaExists", {r.Str("C")}).AsBoolean());
  r.Call("CopyCommonDataArea", {r.Str("C"), r.Str("A")});
  EXPECT_EQ(r.Call("GetAreaCommonData", {r.Str("C"), r.Str("B"), fallback}).AsReal(), 2);
  r.Call("CopyCommonDataArea", {r.Str("C"), r.Str("C")});  // onto itself: the values stay
  EXPECT_EQ(r.Call("GetAreaCommonData", {r.Str("C"), r.Str("B"), fallback}).AsReal(), 2);
  r.Call("DeleteAreaCommonData", {r.Str("C"), r.Str("B")});
  EXPECT_EQ(r.Call("GetAreaCommonData", {r.Str("C"), r.Str("B"), fallback}).Body(), fallback.Body());
  r.Call("CreateCommonDataArea", {r.Str("A")});  // emptied by replacement
  EXPECT_TRUE(r.Call("IsCommonDataAreaExists", {r.Str("A")}).AsBoolean());
  V missing = r.Call("GetCommonDataValueKeyList", {r.Str("nowhere")});
  V empty = r.Call("GetCommonDataValueKeyList", {r.Str("A")});
  EXPECT_EQ(missing.GetType(), r.Types().GetStringType());  // kept: an empty string
  EXPECT_EQ(empty.GetType(), missing.GetType());
  EXPECT_EQ(empty.GetLength(), 0u);
  EXPECT_EQ(r.TakeError(), "");
}

TEST(ScriptClient, NumbersAndTextsTurnIntoEachOther) {
  Runtime r;
  // In rtos the zeros before the point set the width of the whole number: five of them pad 3.14 to
  // five characters, "03.14", and three change nothing. vtos with d cuts the fraction and wraps to
  // 32 bits: 3000000000 - 4294967296 = -1294967296. SplitString drops the empty piece between two
  // commas.
  struct Case {
    const char* row;
    std::vector<V> args;
    std::string text;
  } cases[] = {
      {"rtos", {r.Str("000.00"), r.Real(3.14159)}, "3.14"},
      {"rtos", {r.Str("00000.00"), r.Real(3.14159)}, "03.14"},
      {"rtos", {r.Str("###.#"), r.Real(3.14159)}, "   3"},
      {"rtos", {r.Str("1.2.3"), r.Real(1)}, "error format"},
      {"rtos", {r.Str("abc"), r.Real(1)}, ""},
      {"rtos", {r.Str(Lit("表0")), r.Real(1)}, "error format"},
      {"vtos", {r.Str("05d"), r.Real(42.9)}, "00042"},
      {"vtos", {r.Str("10s"), r.Bool(true)}, "      true"},
      {"vtos", {r.Str("5.2f"), r.Real(2)}, " 2.00"},
      {"vtos", {r.Str("-3d"), r.Real(7)}, "7  "},
      {"vtos", {r.Str("s"), r.Real(7)}, "error format"},
      {"vtos", {r.Str("f"), r.Real(7)}, "error format"},
      {"vtos", {r.Str("5.2x"), r.Real(7)}, "error format"},
      {"vtos", {r.Str(""), r.Real(7)}, ""},
      // Texts that would make the format read arguments that were never given.
      {"vtos", {r.Str("5sd"), r.Str("ab")}, "   abd"},
      {"vtos", {r.Str("5s5d"), r.Str("ab")}, "   ab5d"},
      {"vtos", {r.Str("5d%s"), r.Real(7)}, "error format"},
      {"vtos", {r.Str("5ld"), r.Real(7)}, "error format"},
      {"vtos", {r.Str("5nd"), r.Real(7)}, "error format"},
      {"vtos", {r.Str("5*d"), r.Real(7)}, "error format"},
      {"vtos", {r.Str("3d"), r.Real(3e9)}, "-1294967296"},
      {"IntToString", {r.Real(-2.7)}, "-2"},
      {"itoa", {r.Real(NAN)}, "0"},
      {"rtoa", {r.Real(1.5)}, "1.500000"},
      {"ToString", {r.Reals({1})}, "[1.000000]"},
      {"TrimString", {r.Str("  a b\t")}, "a b"},
      {"SplitString", {r.Str("a,b,,c"), r.Str(",")}, "[a,b,c]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " " + r.Text(c.args[0]));
    EXPECT_EQ(r.Text(r.Call(c.row, c.args)), c.text);
  }
  // Unlike vtos with d, atoi stops at the highest 32-bit value instead of wrapping.
  EXPECT_EQ(r.Call("atoi", {r.Str("99999999999")}).AsReal(), 2147483647);
  // The longest leading part that reads as a number counts, "2.5e1", and the x after it is
  // ignored.
  EXPECT_EQ(r.Call("ator", {r.Str("2.5e1x")}).AsReal(), 25);
  // Angles are in degrees in both directions, and the way through radians is why these checks
  // allow a tiny error.
  EXPECT_NEAR(r.Call("cos", {r.Real(60)}).AsReal(), 0.5, 1e-15);
  EXPECT_NEAR(r.Call("atan2", {r.Real(1), r.Real(1)}).AsReal(), 45, 1e-12);
  EXPECT_NEAR(r.Call("atan2", {r.Real(1), r.Real(0)}).AsReal(), 90, 1e-12);  // x is the y coordinate
  EXPECT_EQ(r.Call("min", {r.Real(2), r.Real(1)}).AsReal(), 1);
  EXPECT_EQ(r.Call("max", {r.Real(2), r.Real(1)}).AsReal(), 2);
  EXPECT_EQ(r.Call("NULL", {}).AsReal(), 0);
  EXPECT_EQ(r.Text(r.Call("SplitString", {r.Str(",,"), r.Str(",")})), "");  // an empty string
  // The time differs with each run, so only its shape is checked: 14 digits and nothing else.
  std::string now = r.Text(r.Call("GetCurrentDateTimeS", {}));
  EXPECT_TRUE(std::regex_match(now, std::regex("^[0-9]{14}$"))) << now;
}

TEST(ScriptClient, ArgumentsIndexByTruncationAndResultsAreKept) {
  Runtime r;
  r.client.arguments = {r.Real(10), r.Real(11)};
  // The fraction is cut towards zero before the range check, so -0.5 is index 0 and valid, while
  // -1 below is not.
  EXPECT_EQ(r.Call("GetScriptArgument", {r.Real(-0.5)}).AsReal(), 10);
  EXPECT_EQ(r.Call("GetScriptArgument", {r.Real(1.9)}).AsReal(), 11);
  EXPECT_EQ(r.Call("GetScriptArgumentCount", {}).AsReal(), 2);
  // This error arrives as a C++ exception and not as a message on the machine, so the loop catches
  // it instead of calling TakeError; a call that returns is a failure.
  for (double bad : {-1.0, 2.0, static_cast<double>(NAN), 1e300}) {
    try {
      r.Call("GetScriptArgument", {r.Real(bad)});
      ADD_FAILURE() << bad;
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), Lit("スクリプト引数のインデックスが不正です"));
    }
  }
  r.Call("SetScriptResult", {r.Str("done")});
  EXPECT_EQ(r.Text(r.client.result), "done");
}

TEST(ScriptClient, RandomNumbersOffTheMainThreadRaiseTheErrorAndStillComeBack) {
  Runtime r;
  // Makes the test's own thread count as the main one, so the first call to rand passes without an
  // error.
  r.client.main_thread_id = nexo::CurrentThreadId();
  double v = r.Call("rand", {r.Real(1), r.Real(2)}).AsReal();
  EXPECT_GE(v, 1);
  EXPECT_EQ(r.TakeError(), "");
  // The join comes before v and the machine are read, so the two threads never use them at the
  // same time.
  std::thread([&] { v = r.Call("rand", {r.Real(3), r.Real(4)}).AsReal(); }).join();
  EXPECT_GE(v, 3);
  EXPECT_LE(v, 4);
  // Must be asked before TakeError, which replaces the stopped machine with a new one.
  EXPECT_TRUE(r.machine.IsStopped());
  EXPECT_EQ(r.TakeError(), Lit("メインスレッド以外では実行できません。"));
}

TEST(ScriptClient, AnErrorReportNamesTheFileTheLineAndShowsTheSource) {
  Runtime r;
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  r.source->text = text;
  r.source->path = "/s/main.txt";
  r.source->source_map->Add({1, 9, 1, 9, "/s/main.txt"});
  r.source->source_map->Add({10, 20, 38, 48, "/s/inc/inc.txt"});
  r.machine.SetCurrentLine(12);
  try {
    r.client.RaiseError("bad");
    FAIL();
  } catch (const nexo::ScriptException& e) {
    // The excerpt starts at the failing line and holds 127 bytes, so it runs on over the lines
    // that follow.
    std::string excerpt = text.substr(text.find("line 12"), 127);
    EXPECT_EQ(e.what(), "bad\r\n/s/inc/inc.txt \r\ninc.txt 40" + Lit("行目") + "\r\n\r\n" + Lit("↓") + "\r\n" +
                            excerpt + "\r\n" + Lit("～～～"));
  }
  EXPECT_TRUE(r.client.error_raised);
  EXPECT_EQ(r.client.GetSourceExcerpt(0), "");
  EXPECT_EQ(r.client.GetSourceExcerpt(30), "line 30");  // the last byte (\n) is left out
  r.source->text = "ab\n\x95";                          // a lead byte that ends the text
  EXPECT_EQ(r.client.GetSourceExcerpt(3), "");
  EXPECT_EQ(r.client.GetSourceExcerpt(99), "");
  r.machine.SetCurrentLine(25);  // past every range: the last entry answers
  EXPECT_EQ(r.Text(r.Call("GetCurrentScriptDirectory", {})), "/s/inc/");
  // The main directory comes from the path of the main source, so unlike the current script's
  // directory it does not follow the current line.
  EXPECT_EQ(r.Text(r.Call("GetMainScriptDirectory", {})), "/s/");
  nexo::ScriptSourceMap empty;
  // A map without entries has no last one to fall back on and answers with an empty path.
  EXPECT_EQ(empty.GetEntry(5).path, "");
  EXPECT_THROW(r.Call("RaiseError", {r.Str("x")}), nexo::ScriptException);
}

}  // namespace
