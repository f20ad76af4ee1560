// The compiling engine against Lua 5.4 on the same programs, side by side in one run: recursive
// calls, nested numeric loops, array building and indexing, string concatenation and many
// yielding tasks; and the memory of one array of a million reals.
//
// BM_Ratio_* run the two engines in turn on one program and report the median CPU time of each
// and their ratio (KW / Lua): on a busy machine both see the same load. Loops are measured
// against Lua with integer and with float counters (KW numbers are all doubles).
//
// For profilers: bench_kw_script --run=<kw|lua|luaf>:<fib|loops|arrays|strings|tasks> [count]
// runs one program count times (default 1) and exits, e.g. under valgrind --tool=callgrind.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "script/kw_engine.h"
#include "script/kw_machine.h"

namespace {

struct program {
  const char* kw;   // top level, and an event "Main" when the program has one
  const char* lua;
  const char* lua_float = nullptr;  // the same with float numbers, where Lua would use integers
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
    "local k = 0 for n = 1, 90000 do k = k + 0.5 end\n",
    "local s = 0.0\n"
    "for i = 0.0, 299.0 do for j = 0.0, 299.0 do s = s + i * j end end\n"
    "local k = 0.0 for n = 1.0, 90000.0 do k = k + 0.5 end\n"};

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

// One engine set up for one program; run() runs it once and tells whether it went without error.
class kw_runner {
 public:
  explicit kw_runner(const char* source) : engine_(&types_, source, 0, nullptr) {}
  std::string compile_error() const {
    return engine_.get_error() ? "compile error: " + engine_.get_error_message() : "";
  }
  std::string run() {
    kw::script_machine machine(&engine_);
    machine.run();
    machine.call("Main");
    return machine.get_error() ? "run-time error: " + machine.get_error_message() : "";
  }

 private:
  kw::script_type_manager types_;
  kw::script_engine engine_;
};

class lua_runner {
 public:
  explicit lua_runner(const char* source) : L_(luaL_newstate()) {
    luaL_openlibs(L_);
    if (luaL_loadstring(L_, source) != LUA_OK) error_ = lua_tostring(L_, -1);
  }
  ~lua_runner() { lua_close(L_); }
  lua_runner(const lua_runner&) = delete;
  lua_runner& operator=(const lua_runner&) = delete;
  std::string compile_error() const { return error_; }
  std::string run() {
    lua_pushvalue(L_, -1);
    if (lua_pcall(L_, 0, 0, 0) != LUA_OK) {
      std::string e = lua_tostring(L_, -1);
      lua_pop(L_, 1);
      return e;
    }
    return "";
  }

 private:
  lua_State* L_;
  std::string error_;
};

void run_kw(benchmark::State& state, const program& p) {
  kw_runner kw(p.kw);
  if (!kw.compile_error().empty()) {
    state.SkipWithError(kw.compile_error().c_str());
    return;
  }
  for (auto _ : state) {
    std::string e = kw.run();
    if (!e.empty()) {
      state.SkipWithError(e.c_str());
      return;
    }
  }
}

void run_lua(benchmark::State& state, const program& p) {
  lua_runner lua(p.lua);
  if (!lua.compile_error().empty()) {
    state.SkipWithError(lua.compile_error().c_str());
    return;
  }
  for (auto _ : state) {
    std::string e = lua.run();
    if (!e.empty()) {
      state.SkipWithError(e.c_str());
      return;
    }
  }
}

double thread_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Both engines in turn, each run timed on its own: medians and their ratio.
void run_ratio(benchmark::State& state, const program& p) {
  kw_runner kw(p.kw);
  lua_runner lua(p.lua);
  lua_runner luaf(p.lua_float != nullptr ? p.lua_float : p.lua);
  for (const std::string& e : {kw.compile_error(), lua.compile_error(), luaf.compile_error()}) {
    if (!e.empty()) {
      state.SkipWithError(e.c_str());
      return;
    }
  }
  std::vector<double> tk, tl, tf;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      double t0 = thread_cpu_seconds();
      std::string e = kw.run();
      double t1 = thread_cpu_seconds();
      if (e.empty()) e = lua.run();
      double t2 = thread_cpu_seconds();
      if (e.empty() && p.lua_float != nullptr) e = luaf.run();
      double t3 = thread_cpu_seconds();
      if (!e.empty()) {
        state.SkipWithError(e.c_str());
        return;
      }
      tk.push_back(t1 - t0);
      tl.push_back(t2 - t1);
      tf.push_back(t3 - t2);
    }
  }
  const double k = median(tk), l = median(tl);
  state.counters["kw_ms"] = k * 1e3;
  state.counters["lua_ms"] = l * 1e3;
  state.counters["kw_per_lua"] = l > 0 ? k / l : 0.0;
  if (p.lua_float != nullptr) {
    const double f = median(tf);
    state.counters["luaf_ms"] = f * 1e3;
    state.counters["kw_per_luaf"] = f > 0 ? k / f : 0.0;
  }
}

#define KW_PAIR(name, prog)                                           \
  void BM_KW_##name(benchmark::State& s) { run_kw(s, prog); }         \
  void BM_Lua_##name(benchmark::State& s) { run_lua(s, prog); }       \
  void BM_Ratio_##name(benchmark::State& s) { run_ratio(s, prog); }   \
  BENCHMARK(BM_KW_##name)->Unit(benchmark::kMicrosecond);             \
  BENCHMARK(BM_Lua_##name)->Unit(benchmark::kMicrosecond);            \
  BENCHMARK(BM_Ratio_##name)->Unit(benchmark::kMillisecond)->Iterations(7)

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

// --run=<engine>:<program> [count]: one program, for profilers.
int run_once(const char* spec, int count) {
  struct named {
    const char* name;
    const program* p;
  };
  const named programs[] = {{"fib", &kFib},           {"loops", &kLoops}, {"arrays", &kArrays},
                            {"strings", &kStrings}, {"tasks", &kTasks}};
  std::string s = spec;
  size_t colon = s.find(':');
  if (colon == std::string::npos) return 2;
  std::string engine = s.substr(0, colon), name = s.substr(colon + 1);
  for (const named& n : programs) {
    if (name != n.name) continue;
    std::string e;
    if (engine == "kw") {
      kw_runner r(n.p->kw);
      e = r.compile_error();
      for (int i = 0; i < count && e.empty(); ++i) e = r.run();
    } else if (engine == "lua" || engine == "luaf") {
      const char* src = engine == "luaf" && n.p->lua_float != nullptr ? n.p->lua_float : n.p->lua;
      lua_runner r(src);
      e = r.compile_error();
      for (int i = 0; i < count && e.empty(); ++i) e = r.run();
    } else {
      return 2;
    }
    if (!e.empty()) std::fprintf(stderr, "%s\n", e.c_str());
    return e.empty() ? 0 : 1;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strncmp(argv[1], "--run=", 6) == 0)
    return run_once(argv[1] + 6, argc >= 3 ? std::max(1, std::atoi(argv[2])) : 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
