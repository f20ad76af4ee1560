// The text service on the real GL device (a window under Xvfb) with its fonts already open: one
// DrawText of the frames-per-second line (drawn every frame), a digit texture made and freed,
// and a script description wrapped into its 320-pixel box. Goal: the fps line well under 1 ms.
// Also a font opened at a size not open yet (a script drawing many sizes) and its first text
// measured: the face's file opened, sized to its cell, its baseline placed from the glyphs'
// depths, and the first glyphs of that size loaded.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "directx/direct_graphics.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "platform/cp932.h"
#include "platform/txt.h"

namespace {

struct Scene {
  Scene() {
    graphics = std::make_unique<CDirectGraphics>();
    ok = graphics->Initialize("bench", 0, 640, 480) == 1;
    if (!ok) return;
    graphics->SetViewport(0, 0, 640, 480);
    graphics->SetBlendMode(1);
    text = std::make_unique<CTextTexture>(graphics.get());
    text->SetColors(1, 64, 64, 255, 255, 255, 255);
  }
  ~Scene() {
    text.reset();
    graphics.reset();
  }
  void Finish() { graphics->GetDevice()->ReadBackBuffer({0, 0, 1, 1}); }

  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextTexture> text;
  bool ok = false;
};

Scene* g_scene = nullptr;
Scene& TheScene() {
  if (g_scene == nullptr) g_scene = new Scene;
  return *g_scene;
}

void BM_DrawFpsLine(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  for (auto _ : state) {
    s.text->DrawText("59.98fps", 560, 460, 16, 0xFFFFFFFFu, 1, 1, 0, 0);
    s.Finish();
  }
}
BENCHMARK(BM_DrawFpsLine)->Unit(benchmark::kMicrosecond);

void BM_DigitTexture(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  for (auto _ : state) delete s.text->CreateTexture("7", 32, 1, 0, 0, 0);
}
BENCHMARK(BM_DigitTexture)->Unit(benchmark::kMicrosecond);

void BM_WrappedDescription(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  const std::string description = cp932::FromUtf8(
      "これはスクリプトの説明文です。長い文章は枠の幅で折り返されます。"
      "Words wrap at spaces too, and the boss fires three rings of bullets.");
  for (auto _ : state) {
    delete s.text->CreateTextureWrapped(description, 0, 0, 320, 240, 18, 1, 0, 0, 0);
  }
}
BENCHMARK(BM_WrappedDescription)->Unit(benchmark::kMicrosecond);

void BM_OpenFontAtANewSize(benchmark::State& state) {
  // More sizes than stay open, so every Get opens its font.
  constexpr int kSizes = 150;
  int size = 0;
  for (auto _ : state) {
    txt::FontSpec spec;
    spec.face = txt::kFaceGothic;
    spec.height = 8 + size;
    size = (size + 1) % kSizes;
    // Its first use: a text measured (the face's first glyphs at this size).
    benchmark::DoNotOptimize(txt::SystemFonts().Get(spec, nullptr).Width("Ag_"));
  }
}
BENCHMARK(BM_OpenFontAtANewSize)->Unit(benchmark::kMicrosecond);

}  // namespace

// The scene goes before the window system does.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  delete g_scene;
  benchmark::Shutdown();
  return 0;
}
