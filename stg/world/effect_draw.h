// What the engine's own effects share: the draw-state calls, the texture found by name at each
// draw, grey and alpha-weighted colours, and the particles of the charge and cut-in bursts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSTGEffectBatch;
class CTextureData;

namespace effect_draw {

// Blend modes and texture filters of the graphics object.
constexpr int kAlpha = 1;
constexpr int kAdd = 2;
constexpr int kInverseMultiply = 4;
constexpr int kPoint = 5;
constexpr int kLinear = 6;
constexpr uint32_t kColorKey = 0xFF000000;

void Blend(int mode);
void Filter(int mode);
// The texture of that name, or null (a missing asset draws as nothing; the list is not asked to
// log a miss every frame).
CTextureData* Texture(const std::string& name);
// The list takes the texture under `name`, or, while another texture holds that name, under
// "name#2", "name#3", ... (the first free one): two live effects of one kind then each keep and
// draw their own. The name it took; empty without a list or texture (the texture then deleted).
std::string AddOwnTexture(const std::string& name, CTextureData* texture);
// Alpha 255 and red, green and blue all g (0 .. 255).
uint32_t Grey(int32_t g);
// Alpha `alpha`, the colour's red, green and blue (0xAARRGGBB, alpha not read) each times
// `weight` (0 .. 1), truncated.
uint32_t Weighted(uint32_t colour, float weight, uint32_t alpha = 255);
uint32_t Argb(int32_t a, int32_t r, int32_t g, int32_t b);

// One particle of a burst: polar around a centre (charge effects) or free (cut-in burst).
struct Particle {
  float x = 0, y = 0;
  float distance = 0, distanceSpeed = 0;
  float speed = 0;
  float alpha = 0, alphaStep = 0;
  float scale = 0, scaleStep = 0;
  float direction = 0;
  float angleX = 0, angleY = 0, angleZ = 0;
  float spin = 0;
  uint32_t colour = 0xFFFFFFFFu;
  int32_t src[4] = {0, 0, 0, 0};
};
// One frame of every particle: a polar one moves its distance, a free one along its direction
// at its speed; the draw angle z turns by the spin; alpha and scale take their steps. A
// particle whose alpha leaves 0..1 or whose scale falls below 0 is removed; the rest keep
// their order (the order they are drawn in).
void StepParticles(std::vector<Particle>& particles, bool polar);
// The effect manager's layer batch, or a closed one of its own without a manager.
CSTGEffectBatch& LayerBatch();
// Additive and linear, the quad of t->DrawSprite through the layer batch; nothing when t is
// null (the texture is missing).
void Sprite(CTextureData* t, const int32_t (&cell)[4], float x, float y, float scale,
            float angle1, float angle2, float angle3, uint32_t diffuse);
// Additive, linear, "img\Effect.png": each particle at (x, y) with its scale, angles
// (x, y, z + 90) and its colour weighted by its alpha, through the layer batch as the sprite
// batch would draw them.
void DrawParticles(const std::vector<Particle>& particles, bool polar, float centre_x,
                   float centre_y);

}  // namespace effect_draw
