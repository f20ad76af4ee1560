/*
 * Gives the effects their common drawing helpers: texture lookup and naming, colour packing, and
 * the stepping and drawing of particle bursts. An effect keeps its own particle vector, passes it
 * to StepParticles once a frame and to DrawParticles at each draw, with the same polar flag both
 * times. Quads go to the batch LayerBatch returns, so they may reach the screen only when that
 * batch is flushed, whereas Blend and Filter act on the graphics object at once.
 */
#include "stg/world/effect_draw.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/real_to_int.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "stg/host/stg_play_state.h"
#include "stg/world/effect_batch.h"
#include "stg/world/stg_object_base.h"
#include "stg/world/stg_task_effect.h"

namespace effect_draw {

void Blend(int mode) {
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetBlendMode(mode);
}

void Filter(int mode) {
  if (g_pDirectGraphics != nullptr) g_pDirectGraphics->SetTextureFilter(mode);
}

CTextureData* Texture(const std::string& name) {
  return g_pTextureList != nullptr ? g_pTextureList->LookupTexture(name) : nullptr;
}

// Takes ownership of the texture on every path: it is handed to the list or deleted here. The
// caller has to keep the returned name, since that may not be the one it asked for.
std::string AddOwnTexture(const std::string& name, CTextureData* texture) {
  if (texture == nullptr) return std::string();
  if (g_pTextureList == nullptr) {
    delete texture;
    return std::string();
  }
  std::string taken = name;
  // With "name" and "name#2" both held, the loop stops at "name#3".
  for (int n = 2; g_pTextureList->HasTexture(taken) == 1; ++n) taken = name + "#" + std::to_string(n);
  g_pTextureList->AddTexture(taken, texture);
  return taken;
}

// Each channel keeps only its low 8 bits and is not clamped: 256 becomes 0 and -1 becomes 255, so
// callers must stay within 0..255.
uint32_t Argb(int32_t a, int32_t r, int32_t g, int32_t b) {
  return (static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(r & 0xFF) << 16) |
         (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}

uint32_t Grey(int32_t g) { return Argb(255, g, g, g); }

// At weight 0.5 the colour 0xFFFF8040 gives 0xFF7F4020: 127.5 is cut to 127, and 128 and 64 are
// halved. Under the additive blend a darker colour is a fainter sprite, which is how bursts fade.
uint32_t Weighted(uint32_t colour, float weight, uint32_t alpha) {
  const int32_t r = RealToInt(static_cast<float>((colour >> 16) & 0xFF) * weight);
  const int32_t g = RealToInt(static_cast<float>((colour >> 8) & 0xFF) * weight);
  const int32_t b = RealToInt(static_cast<float>(colour & 0xFF) * weight);
  return Argb(static_cast<int32_t>(alpha), r, g, b);
}

void StepParticles(std::vector<Particle>& particles, bool polar) {
  size_t kept = 0;
  for (size_t i = 0; i < particles.size(); ++i) {
    Particle p = particles[i];
    if (polar) {
      p.distance += p.distanceSpeed;
    } else {
      const double a = p.direction * kDegreesToRadians;
      p.x = static_cast<float>(p.x + std::cos(a) * p.speed);
      p.y = static_cast<float>(p.y + std::sin(a) * p.speed);
    }
    p.angleZ += p.spin;
    p.alpha += p.alphaStep;
    p.scale += p.scaleStep;
    if (p.alpha < 0.0f || p.alpha > 1.0f || p.scale < 0.0f) continue;
    // Survivors are moved down in place. kept never passes i, so no particle is overwritten before
    // it has been read.
    particles[kept++] = p;
  }
  particles.resize(kept);
}

CSTGEffectBatch& LayerBatch() {
  // Stands in without a manager. It stays closed between calls, so a lone sprite is drawn at once.
  static CSTGEffectBatch closed;
  return g_pSTGTaskEffect != nullptr ? g_pSTGTaskEffect->Batch() : closed;
}

void Sprite(CTextureData* t, const int32_t (&cell)[4], float x, float y, float scale,
            float angle1, float angle2, float angle3, uint32_t diffuse) {
  LayerBatch().AddSprite(t, kAdd, kLinear, cell[0], cell[1], cell[2], cell[3], x, y, 0.5f, scale,
                         scale, angle1, angle2, angle3, diffuse, 0xFFFFFFFFu);
}

void DrawParticles(const std::vector<Particle>& particles, bool polar, float centre_x,
                   float centre_y) {
  if (particles.empty() || g_pDirectGraphics == nullptr) return;
  CTextureData* t = Texture(CSTGTaskEffect::kEffectTexture);
  if (t == nullptr) return;
  // A burst drawn outside a layer walk is still one draw.
  CSTGEffectBatch& batch = LayerBatch();
  // A batch the layer walk opened is left open, so its run can go on past this burst; only one
  // opened here is closed again.
  const bool was_open = batch.IsOpen();
  batch.Open();
  for (const Particle& p : particles) {
    float x = p.x;
    float y = p.y;
    if (polar) {
      // A polar particle gets its position only here, so the whole burst moves along with the
      // centre it is given.
      const double a = p.direction * kDegreesToRadians;
      x = static_cast<float>(centre_x + std::cos(a) * p.distance);
      y = static_cast<float>(centre_y + std::sin(a) * p.distance);
    }
    batch.AddBatchSprite(t, kAdd, kLinear, p.src[0], p.src[1], p.src[2], p.src[3], x, y, 0.5f,
                         p.scale, p.scale, p.angleX, p.angleY, p.angleZ + 90.0f,
                         Weighted(p.colour, p.alpha), 0xFFFFFFFFu);
  }
  if (!was_open) batch.Close();
}

}  // namespace effect_draw
