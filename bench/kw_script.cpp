// The compiling engine against Lua 5.4 on the same programs, side by side in one run: recursive
// calls, nested numeric loops, array building and indexing, string concatenation and many
// yielding tasks; and the memory of one array of a million reals.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <malloc.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "script/kw_engine.h"
#include "script/kw_machine.h"

namespace {

struct program {
  const char* kw;   // top level, and an event "Main" when the program has one
  const char* lua;
};

const program kFib = {
    "function fib(n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); }\n"
    "let r = fib(24);\n",
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "local r = fib(24)\n"};

const program kLoops = {
    "let s = 0;\n"
    "ascent(i in 0 .. 300) { ascent(j in 0 .. 300) { s = s + i * j; } }\n"
    "let k = 0; loop(90000) { k = k + 0.5; }\n",
    "local s = 0\n"
    "for i = 0, 299 do for j = 0, 299 do s = s + i * j end end\n"
    "local k = 0 for n = 1, 90000 do k = k + 0.5 end\n"};

const program kArrays = {
    "let a = [];\n"
    "ascent(i in 0 .. 20000) { a = a ~ [i * 0.5]; }\n"
    "let s = 0;\n"
    "ascent(i in 0 .. length(a)) { s = s + a[i]; }\n"
    "ascent(i in 0 .. length(a)) { a[i] = a[i] * 2; }\n",
    "local a = {}\n"
    "for i = 0, 19999 do a[#a + 1] = i * 0.5 end\n"
    "local s = 0\n"
    "for i = 1, #a do s = s + a[i] end\n"
    "for i = 1, #a do a[i] = a[i] * 2 end\n"};

const program kStrings = {
    "let s = \"\";\n"
    "ascent(i in 0 .. 4000) { s = s ~ \"ab\"; }\n"
    "let t = \"\";\n"
    "ascent(i in 0 .. 400) { t = \"<\" ~ s[i .. i + 8] ~ \">\"; }\n",
    "local s = \"\"\n"
    "for i = 0, 3999 do s = s .. \"ab\" end\n"
    "local t = \"\"\n"
    "for i = 0, 399 do t = \"<\" .. s:sub(i + 1, i + 8) .. \">\" end\n"};

const program kTasks = {
    "let count = 0;\n"
    "task worker() { loop(100) { count = count + 1; yield; } }\n"
    "@Main { loop(200) { worker(); } loop(101) { yield; } }\n",
    "local count = 0\n"
    "local function worker() for i = 1, 100 do count = count + 1 coroutine.yield() end end\n"
    "local cos = {}\n"
    "for i = 1, 200 do local co = coroutine.create(worker) coroutine.resume(co) cos[#cos + 1] = co end\n"
    "for r = 1, 101 do for i = #cos, 1, -1 do local co = cos[i]\n"
    "  if coroutine.status(co) ~= \"dead\" then coroutine.resume(co) end end end\n"};

void run_kw(benchmark::State& state, const program& p) {
  kw::script_type_manager types;
  kw::script_engine engine(&types, p.kw, 0, nullptr);
  if (engine.get_error()) {
    state.SkipWithError(("compile error: " + engine.get_error_message()).c_str());
    return;
  }
  for (auto _ : state) {
    kw::script_machine machine(&engine);
    machine.run();
    machine.call("Main");
    if (machine.get_error()) {
      state.SkipWithError(("run-time error: " + machine.get_error_message()).c_str());
      return;
    }
  }
}

void run_lua(benchmark::State& state, const program& p) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, p.lua) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
  }
  lua_close(L);
}

#define KW_PAIR(name, prog)                                           \
  void BM_KW_##name(benchmark::State& s) { run_kw(s, prog); }         \
  void BM_Lua_##name(benchmark::State& s) { run_lua(s, prog); }       \
  BENCHMARK(BM_KW_##name)->Unit(benchmark::kMicrosecond);             \
  BENCHMARK(BM_Lua_##name)->Unit(benchmark::kMicrosecond)

KW_PAIR(Fib, kFib);
KW_PAIR(NestedLoops, kLoops);
KW_PAIR(ArrayBuildIndex, kArrays);
KW_PAIR(StringConcat, kStrings);
KW_PAIR(ManyTasks, kTasks);

size_t heap_in_use() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// One array of a million reals, built by a script: the array's storage and the growth of the heap
// in use while the machine holds it.
void BM_KW_MillionRealsMemory(benchmark::State& state) {
  kw::script_type_manager types;
  kw::script_engine engine(&types, "let a = []; loop(1000000) { a = a ~ [1.5]; }", 0, nullptr);
  for (auto _ : state) {
    size_t before = heap_in_use();
    size_t elements_before = kw::get_live_array_elements();
    kw::script_machine machine(&engine);
    machine.run();
    size_t after = heap_in_use();
    state.counters["storage_MB"] =
        double(kw::get_live_array_elements() - elements_before) * sizeof(kw::value) / 1e6;
    state.counters["heap_growth_MB"] = double(after - before) / 1e6;
    if (machine.get_error()) state.SkipWithError(machine.get_error_message().c_str());
  }
}
BENCHMARK(BM_KW_MillionRealsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
