// The W-script interpreter: preparing a 5,000-line script, and running its main body once (one
// frame of a script whose whole body runs every frame).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "script/wscript_base.h"

namespace {

constexpr int kLines = 5000;
// The script declares v0 to v99, and MakeScript takes both operand indices modulo this count, so a
// body statement never names an undeclared variable.
constexpr int kVariables = 100;

class BenchHost : public CWScriptBase {
 public:
  BenchHost() {
    // The counts match the generated calls: SetShot is written with three arguments, GetX with
    // none.
    RegisterCommand("SetShot", 3);
    RegisterFunction("GetX", 0);
  }
  int ExecuteCommand(const std::string& name, const std::vector<std::string>& arguments) override {
    if (name == "SetShot") {
      // Arguments arrive as expression text, so the cost of evaluating them is part of the
      // measured frame.
      for (const std::string& a : arguments) sink += Evaluate(a);
      return 1;
    }
    return ExecuteCommonCommand(name, arguments);
  }
  double CallFunction(const std::string& name, const std::vector<std::string>& arguments) override {
    if (name == "GetX") return 192.0;
    return CallCommonFunction(name, arguments);
  }
  // Sums the evaluated arguments; the run benchmark reads it at the end so that the work has a
  // visible result.
  double sink = 0;
};

// Declarations, a few subs and functions, then a main body of ordinary statements: assignments
// with math, conditions, short loops, commands and calls, one per line.
std::string MakeScript() {
  std::string s;
  int line = 0;
  for (int v = 0; v < kVariables; ++v, ++line) s += "real v" + std::to_string(v) + " = 0;\r\n";
  s += "sub Bump { v1 = v1 + 1; if (v1 > 1000) { v1 = 0; } }\r\n";
  s += "function Aim(real ax, real ay) { v2 = atan2(ay - GetX, ax - 224); }\r\n";
  s += "@Initialize { v0 = 1; }\r\n";
  s += "@MainLoop {\r\n";
  // Five covers the four lines just added and the closing brace still to come. The body therefore
  // starts at 105 and gets 4,894 statements.
  line += 5;
  for (int i = 0; line < kLines - 1; ++i, ++line) {
    const std::string a = "v" + std::to_string(i % kVariables);
    // For i = 1 this pairs v1 with v10. The indices differ by 6i + 3, which is odd and so no
    // multiple of 100: a and b are never the same variable.
    const std::string b = "v" + std::to_string((i * 7 + 3) % kVariables);
    switch (i % 8) {
      case 0: s += "  " + a + " = " + b + " * 0.5 + sin(" + b + " * 3) * 2;\r\n"; break;
      case 1: s += "  if (" + a + " > 100 && " + b + " < 50) { " + a + " = 0; } else { " + a + " += 1; }\r\n"; break;
      case 2: s += "  " + a + "++;\r\n"; break;
      case 3: s += "  loop(3) { " + a + " = " + a + " + int(" + b + " / 3); }\r\n"; break;
      case 4: s += "  SetShot(GetX, " + a + " * 2, (" + b + " + 1) % 360);\r\n"; break;
      case 5: s += "  Bump;\r\n"; break;
      case 6: s += "  Aim(" + a + ", " + b + ");\r\n"; break;
      default: s += "  " + a + " = (" + a + " + " + b + ") / 2 - cos(" + a + ");\r\n"; break;
    }
  }
  s += "}\r\n";
  return s;
}

void BM_PrepareScript(benchmark::State& state) {
  const std::string text = MakeScript();
  for (auto _ : state) {
    // A new host each time keeps one load from reusing another's state; its construction and
    // command registration are timed too.
    BenchHost host;
    host.Reset();
    benchmark::DoNotOptimize(host.LoadFromMemory(text.data(), text.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_PrepareScript)->Unit(benchmark::kMillisecond);

void BM_RunMainBodyOneFrame(benchmark::State& state) {
  const std::string text = MakeScript();
  BenchHost host;
  host.Reset();
  // Loading must succeed before @Initialize runs, and that runs once, outside the timed loop.
  if (!host.LoadFromMemory(text.data(), text.size()) || !host.RunInitialize(0)) {
    state.SkipWithError("script did not load");
    return;
  }
  for (auto _ : state) {
    // The same host serves every iteration, so the script's variables carry over from frame to
    // frame.
    if (host.RunMainLoop() != 1) {
      state.SkipWithError("main loop stopped");
      return;
    }
  }
  benchmark::DoNotOptimize(host.sink);
}
BENCHMARK(BM_RunMainBodyOneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
