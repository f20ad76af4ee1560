// The engine's own sparks and charge particles, a frame's Work and drawing: 2,000 and 10,000
// live graze sparks (one effect each), and the same numbers of particles in charge effects (a
// burst of 500 each), all in one effect layer and so drawn through its batch, on the recording
// device (the engine's own time and the draw calls it issues) and on the real GL device under
// Xvfb (llvmpipe). The counters "draws" give the draw calls of one frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/game_random.h"
#include "base/mersenne_twister.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/gfx_recording_device.h"
#include "stg/world/effect_explosions.h"
#include "stg/world/stg_task_effect.h"

namespace {

struct Scene {
  explicit Scene(bool gl) {
    if (!gl) {
      CDirectGraphics::SetDeviceFactory([this](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
        auto d = std::make_unique<gfx::RecordingDevice>(p);
        recording = d.get();
        return std::unique_ptr<gfx::Device>(std::move(d));
      });
    }
    graphics = std::make_unique<CDirectGraphics>();
    ok = graphics->Initialize("bench", 0, 640, 480) == 1;
    CDirectGraphics::SetDeviceFactory(nullptr);
    if (!ok) return;
    list = std::make_unique<CTextureList>(graphics.get(), 0);
    auto* t = new CTextureData(graphics.get());
    t->CreateTexture(256, 256, gfx::kFmtA8R8G8B8);
    std::vector<uint32_t> texels(256 * 256, 0xFFFFFFFFu);
    t->GetTexture()->Upload(texels.data());
    list->AddTexture(CSTGTaskEffect::kEffectTexture, t);
    graphics->SetViewport(0, 0, 640, 480);
    random = std::make_unique<MersenneTwister>(1);
    SetGameRandom(random.get());
    effects = std::make_unique<CSTGTaskEffect>();
  }
  ~Scene() {
    effects.reset();
    SetGameRandom(nullptr);
    list.reset();
    graphics.reset();
  }
  // Sparks that never run out: each is put back to its start once it would end.
  void Sparks(int count) {
    for (int i = 0; i < count; ++i) {
      auto* s = new CSTGGrazes(32.0f + (i * 37) % 384, 16.0f + (i * 53) % 448);
      s->m_frameCounter = i % 20;
      effects->AddEffect(s, 0);
      sparks.push_back(s);
    }
  }
  void RenewSparks() {
    for (CSTGGrazes* s : sparks) {
      if (s->m_frameCounter >= 20) {
        s->m_frameCounter = 0;
        s->m_scale = 0.5f;
      }
    }
  }
  // Charge effects of 500 live particles each, kept at their count.
  void Charges(int particles) {
    for (int i = 0; i < particles / 500; ++i) {
      auto* c = new CSTGEnemyConcentration01(nullptr, 0, 0xFF80C0FFu);
      c->m_frameCounter = 1 << 20;  // past its end frame: no new streaks, no end
      c->m_x = 224;
      c->m_y = 200;
      for (int k = 0; k < 500; ++k) {
        effect_draw::Particle p;
        p.direction = static_cast<float>(k % 360);
        p.distance = 200.0f;
        p.alpha = 0.5f;
        p.scale = 4.0f;
        p.src[0] = 1, p.src[1] = 85, p.src[2] = 18, p.src[3] = 113;
        c->m_particles.push_back(p);
      }
      effects->AddEffect(c, 0);
      charges.push_back(c);
    }
  }
  void Frame() {
    for (int l = 0; l < CSTGTaskEffect::kWorkLayers; ++l) effects->WorkLayer(l);
    for (int l = 0; l < CSTGTaskEffect::kDrawLayers; ++l) effects->RenderLayer(l);
    RenewSparks();
    for (CSTGEnemyConcentration01* c : charges) {
      // The particles stay live: no steps, and the frame stays short of the end.
      for (auto& p : c->m_particles) p.alphaStep = p.scaleStep = p.distanceSpeed = 0;
      c->m_frameCounter = 1 << 20;
    }
    if (recording != nullptr) {
      draws = recording->draws.size();
      recording->draws.clear();
      recording->calls.clear();
    } else {
      graphics->GetDevice()->ReadBackBuffer({0, 0, 1, 1});
    }
  }

  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> list;
  std::unique_ptr<MersenneTwister> random;
  std::unique_ptr<CSTGTaskEffect> effects;
  std::vector<CSTGGrazes*> sparks;
  std::vector<CSTGEnemyConcentration01*> charges;
  gfx::RecordingDevice* recording = nullptr;
  size_t draws = 0;
  bool ok = false;
};

void Run(benchmark::State& state, bool gl, bool sparks) {
  Scene scene(gl);
  if (!scene.ok) {
    state.SkipWithError("no graphics device");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  if (sparks) {
    scene.Sparks(count);
  } else {
    scene.Charges(count);
  }
  size_t draws = 0;
  for (auto _ : state) {
    scene.Frame();
    draws = scene.draws;
  }
  if (!gl) state.counters["draws"] = static_cast<double>(draws);
}

void BM_SparksRecording(benchmark::State& s) { Run(s, false, true); }
void BM_ChargeParticlesRecording(benchmark::State& s) { Run(s, false, false); }
void BM_SparksGl(benchmark::State& s) { Run(s, true, true); }
void BM_ChargeParticlesGl(benchmark::State& s) { Run(s, true, false); }

BENCHMARK(BM_SparksRecording)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChargeParticlesRecording)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparksGl)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChargeParticlesGl)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
