// The sprite batch on the real GL device (a window under Xvfb): the engine's own CPU time to
// queue and submit a frame of 16 x 16 sprites (the Add calls, then Draw up to and including the
// GL calls, with the driver told to rasterize nothing), and apart from it the same frame with
// the driver's rasterizing and the wait for it. Goal: 30,000 sprites in under 4 ms of the
// engine's own time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "directx/direct_graphics.h"
#include "directx/sprite_list.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"

namespace {

struct Scene {
  Scene() {
    graphics = std::make_unique<CDirectGraphics>();
    ok = graphics->Initialize("bench", 0, 640, 480) == 1;
    if (!ok) return;
    list = std::make_unique<CTextureList>(graphics.get(), 1);
    auto* t = new CTextureData(graphics.get());
    t->CreateTexture(256, 256, gfx::kFmtA8R8G8B8);
    std::vector<uint32_t> texels(256 * 256, 0xFFFFFFFFu);
    t->GetTexture()->Upload(texels.data());
    list->AddTexture("img\\bullet.png", t);
    graphics->SetViewport(0, 0, 640, 480);
    graphics->SetBlendMode(1);
    graphics->SetTextureFilter(6);
    sprites = std::make_unique<CSpriteList>(graphics.get());
    sprites->SetTextureName("img\\bullet.png");
  }
  ~Scene() {
    sprites.reset();
    list.reset();
    graphics.reset();
  }
  // One frame's bullets: spread over the play field, each turned its own way.
  void Queue(int count) {
    for (int i = 0; i < count; ++i) {
      float x = 32.0f + static_cast<float>((i * 37) % 384);
      float y = 16.0f + static_cast<float>((i * 53) % 448);
      sprites->AddSprite(16, 0, 32, 16, x, y, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f,
                         static_cast<float>(i % 360), 0xC0FFFFFFu, 0x00FFFFFFu);
    }
  }
  void Finish() { graphics->GetDevice()->ReadBackBuffer({0, 0, 1, 1}); }

  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> list;
  std::unique_ptr<CSpriteList> sprites;
  bool ok = false;
};

Scene* g_scene = nullptr;
Scene& TheScene() {
  if (g_scene == nullptr) g_scene = new Scene;
  return *g_scene;
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The engine's own time. The software rasterizer sets up and bins every triangle inside the
// draw call itself, so rasterizing is switched off in the driver for this measurement.
void BM_QueueAndSubmit(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  s.graphics->GetDevice()->SetRasterizerDiscard(true);
  double queue = 0, submit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.Finish();
    state.ResumeTiming();
    auto t0 = Clock::now();
    s.Queue(count);
    auto t1 = Clock::now();
    s.sprites->Draw();
    auto t2 = Clock::now();
    queue += Ms(t1 - t0);
    submit += Ms(t2 - t1);
  }
  s.graphics->GetDevice()->SetRasterizerDiscard(false);
  state.counters["queue_ms"] = benchmark::Counter(queue, benchmark::Counter::kAvgIterations);
  state.counters["submit_ms"] = benchmark::Counter(submit, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_QueueAndSubmit)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same frame with the driver's rasterizing inside the clock.
void BM_QueueSubmitAndRaster(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    s.Queue(count);
    s.sprites->Draw();
    s.Finish();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_QueueSubmitAndRaster)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Immediate sprites, one draw call each with a blend change every other sprite (menus, the
// heads-up display, effects): the engine's own time, rasterizing switched off as above.
void BM_ImmediateSprites(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  CTextureData* t = s.list->FindTexture("img\\bullet.png");
  s.graphics->GetDevice()->SetRasterizerDiscard(true);
  for (auto _ : state) {
    state.PauseTiming();
    s.Finish();
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) {
      s.graphics->SetBlendMode(1 + (i & 1));
      t->DrawSprite(16, 0, 32, 16, 32.0f + static_cast<float>(i % 384),
                    16.0f + static_cast<float>(i % 448), 0.0f, 1.0f, 1.0f, 0.0f, 0.0f,
                    static_cast<float>(i % 360), 0xFFFFFFFFu, 0x00FFFFFFu);
    }
  }
  s.graphics->GetDevice()->SetRasterizerDiscard(false);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ImmediateSprites)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

// The scene goes before the window system does.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  delete g_scene;
  benchmark::Shutdown();
  return 0;
}
