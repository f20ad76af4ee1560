// The script host: compiling a block against a kind's shared outer scope (against entering the
// kind's table at every compile), what a built-in call costs in time and heap allocations from a
// KW loop, and a thousand script effect objects whose four vertices are set again every frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "script/kw_engine.h"
#include "script/kw_machine.h"
#include "stg/host/builtin_table.h"
#include "stg/host/script_effects.h"
#include "stg/host/script_kw_base.h"
#include "stg/play/stg_system.h"
#include "stg/world/obj_effect.h"
#include "stg/world/stg_task_effect.h"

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

// 100,000 calls of one built-in from a KW loop: time per loop step and heap allocations per call
// (those of the bare loop taken off); loop_ns_per_step is the bare loop's own time per step.
void CallFromLoop(benchmark::State& state, const char* call) {
  CSTGSystem play;  // the common data and the play's generator
  CSTGTaskEffect fx;
  auto* object = new CSTGObjEffect;  // id 0xA0001 (655361)
  fx.AddEffect(object, 0);
  object->CreateVertex(4);
  play.m_commonData.GetDefaultArea().SetValue(
      "k", kw::value(play.m_scriptTypeManager.get_real_type(), 1.0));
  auto body = [](const char* expression) {
    return std::string("let i = 0; loop(100000) { ") + expression + "; i = i + 1; }";
  };
  auto engine = CompileForKind(STGScriptKind::kStage, &play.m_scriptTypeManager, body(call));
  auto bare = CompileForKind(STGScriptKind::kStage, &play.m_scriptTypeManager, body("let v = i"));
  if (engine->get_error()) {
    state.SkipWithError(engine->get_error_message().c_str());
    return;
  }
  auto run = [](kw::script_engine& e) {
    kw::script_machine m(&e);
    m.run();
    return !m.get_error();
  };
  uint64_t allocations = 0;
  double bare_ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto t0 = std::chrono::steady_clock::now();
    run(*bare);
    bare_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    uint64_t before_bare = g_allocations.load();
    run(*bare);
    uint64_t bare_allocations = g_allocations.load() - before_bare;
    state.ResumeTiming();
    uint64_t before = g_allocations.load();
    if (!run(*engine)) state.SkipWithError("run-time error");
    allocations += g_allocations.load() - before - bare_allocations;
  }
  const double calls = 100000.0 * static_cast<double>(state.iterations());
  state.counters["allocs_per_call"] = static_cast<double>(allocations) / calls;
  state.counters["loop_ns_per_step"] = bare_ns / calls;
  state.SetItemsProcessed(static_cast<int64_t>(calls));
}

BENCHMARK_CAPTURE(CallFromLoop, cos, "cos(i)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CallFromLoop, atan2, "atan2(i, 3)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CallFromLoop, int, "int(i * 0.5)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CallFromLoop, rand, "rand(0, 1)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CallFromLoop, prand_int, "prand_int(0, 10)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CallFromLoop, GetCommonData, "GetCommonData(\"k\")")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CallFromLoop, ObjEffect_SetVertexXY, "ObjEffect_SetVertexXY(655361, 1, i, i)")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CallFromLoop, loop_only, "let v = i")->Unit(benchmark::kMillisecond);

// 1,000 effect objects of four vertices, each set again every frame (position, texture
// coordinates, colour) and the objects worked: one frame per iteration.
class Owner : public CSTGScriptKWBase {
  ScriptHost ErrorHost() const override { return ScriptHost::kKwEnemy; }
};

void EffectObjectsRebuiltEveryFrame(benchmark::State& state) {
  CSTGTaskEffect fx;
  Owner host;
  std::vector<CSTGObjEffect*> objects;
  for (int i = 0; i < 1000; ++i) {
    int32_t id = CreateOwnedEffectObject(host, OBJ_EFFECT);
    auto* o = static_cast<CSTGObjEffect*>(fx.GetEffect(id));
    o->CreateVertex(4);
    o->m_speed = 1;
    objects.push_back(o);
  }
  float t = 0;
  for (auto _ : state) {
    t += 1;
    for (CSTGObjEffect* o : objects) {
      for (int v = 0; v < 4; ++v) {
        o->SetVertexXY(v, t + v, t - v);
        o->SetVertexUV(v, v * 16, v * 16);
        o->SetVertexColor(v, 255, v * 60, 128, 255);
      }
    }
    for (int n = 0; n < CSTGTaskEffect::kWorkLayers; ++n) fx.WorkLayer(n);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(EffectObjectsRebuiltEveryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
