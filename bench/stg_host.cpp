// The script host: compiling a block against a kind's shared outer scope (against entering the
// kind's table at every compile), and what a built-in call costs in time and heap allocations.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "script/kw_engine.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_table.h"

// Every heap allocation of the process is counted, so a benchmark can report them per call.
namespace {
std::atomic<uint64_t> g_allocations{0};
}
void* operator new(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

const char* const kEmptyShotBlock = "";
const char* const kShotEvents = "@Initialize { } @MainLoop { } @DrawLoop { } @Finalize { }";

void CompileShared(benchmark::State& state, const char* text) {
  kw::script_type_manager types;
  GetBuiltinTable(STGScriptKind::kShot);  // the table and its scope are made once, beforehand
  for (auto _ : state) {
    auto engine = CompileForKind(STGScriptKind::kShot, &types, text);
    benchmark::DoNotOptimize(engine.get());
  }
}

void CompilePerCompile(benchmark::State& state, const char* text) {
  kw::script_type_manager types;
  const STGBuiltinTable& table = GetBuiltinTable(STGScriptKind::kShot);
  for (auto _ : state) {
    kw::script_engine engine(&types, text, static_cast<int>(table.entries.size()),
                             table.entries.data());
    benchmark::DoNotOptimize(&engine);
  }
}

BENCHMARK_CAPTURE(CompileShared, empty_shot_block, kEmptyShotBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileShared, shot_events, kShotEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompilePerCompile, empty_shot_block, kEmptyShotBlock)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompilePerCompile, shot_events, kShotEvents)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
