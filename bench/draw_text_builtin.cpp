// The scripts' DrawText on the real GL device (a window under Xvfb): a frame of 20 calls, the
// texts a stage or boss script draws every frame (score, lives, a caption, a timer), through the
// play's text cache and, for comparison, rendered afresh as the text service alone does. The
// counter gives microseconds per call. Goal: the cached frame far under a millisecond.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "directx/direct_graphics.h"
#include "directx/text_texture.h"
#include "stg/host/text_draw_cache.h"

namespace {

constexpr int kCallsPerFrame = 20;

struct Scene {
  Scene() {
    graphics = std::make_unique<CDirectGraphics>();
    ok = graphics->Initialize("bench", 0, 640, 480) == 1;
    if (!ok) return;
    graphics->SetViewport(0, 0, 640, 480);
    graphics->SetBlendMode(1);
    text = std::make_unique<CTextTexture>(graphics.get());
    text->SetColors(1, 64, 64, 255, 255, 255, 255);
    for (int i = 0; i < kCallsPerFrame; ++i) {
      const char* kinds[] = {"Score 0012345", "Lives 3", "Spell: Winter Lattice", "Time "};
      texts.push_back(kinds[i % 4] + (i % 4 == 3 ? std::to_string(i) : std::string()));
    }
  }
  ~Scene() {
    cache.reset();
    text.reset();
    graphics.reset();
  }
  void Finish() { graphics->GetDevice()->ReadBackBuffer({0, 0, 1, 1}); }

  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextTexture> text;
  std::unique_ptr<TextDrawCache> cache = std::make_unique<TextDrawCache>();
  std::vector<std::string> texts;
  bool ok = false;
};

Scene* g_scene = nullptr;
Scene& TheScene() {
  if (g_scene == nullptr) g_scene = new Scene;
  return *g_scene;
}

void Frame(benchmark::State& state, bool cached) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < kCallsPerFrame; ++i) {
      const int32_t y = 20 + 20 * i;
      if (cached) {
        s.cache->DrawText(*s.text, s.texts[i], 40, y, 16, 0xC0FFFFFFu, 1, 1, 0, 0);
      } else {
        s.text->DrawText(s.texts[i], 40, y, 16, 0xC0FFFFFFu, 1, 1, 0, 0);
      }
    }
    s.Finish();
  }
  // Seconds per DrawText call (printed with an SI prefix: "4.1u" is 4.1 us).
  state.counters["per_call"] = benchmark::Counter(
      kCallsPerFrame, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DrawText20PerFrameCached(benchmark::State& state) { Frame(state, true); }
void BM_DrawText20PerFrameUncached(benchmark::State& state) { Frame(state, false); }
BENCHMARK(BM_DrawText20PerFrameCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawText20PerFrameUncached)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
