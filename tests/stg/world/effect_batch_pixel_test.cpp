// The effect manager's layer batch read back from the GL device: batched sparks, explosions and
// charge particles give exactly the pixels of drawing every quad at once, a batched layer draws
// over the layer below it, and an effect drawing by itself between batched ones covers the
// quads before it and not those after.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/real_to_int.h"
#include "directx/direct_graphics.h"
#include "directx/sprite_list.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "stg/world/boss_fixture.h"
#include "stg/world/effect_explosions.h"
#include "stg/world/enemy_base.h"
#include "stg/world/stg_object_base.h"

namespace {

using boss_test::GlBossFixture;

// A plain quad drawn by itself, alpha-blended, in one colour: it hides what lies under it.
class Cover : public CSTGEffectBase {
 public:
  Cover(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
      : m_rect{left, top, right, bottom}, m_colour(colour) {}
  void Render() override {
    CTextureData* t = effect_draw::Texture("Cover");
    if (t == nullptr) return;
    effect_draw::Blend(effect_draw::kAlpha);
    effect_draw::Filter(effect_draw::kPoint);
    t->DrawRect(0, 0, 16, 16, m_rect[0], m_rect[1], m_rect[2], m_rect[3], m_colour, 0xFFFFFFFFu);
  }
  int32_t m_rect[4];
  uint32_t m_colour;
};

class EffectBatchPixels : public GlBossFixture {
 protected:
  void SetUp() override {
    GlBossFixture::SetUp();
    // A picture that changes from texel to texel, so a quad a texel or a pixel off shows.
    list->DeleteTexture(CSTGTaskEffect::kEffectTexture);
    auto* t = new CTextureData(graphics.get());
    ASSERT_EQ(t->CreateTexture(256, 256, gfx::kFmtA8R8G8B8), 1);
    std::vector<uint32_t> texels(256 * 256);
    for (uint32_t y = 0; y < 256; ++y) {
      for (uint32_t x = 0; x < 256; ++x) {
        texels[y * 256 + x] = 0xFF000000u | ((x * 7 + y * 3) & 0xFF) << 16 |
                              ((x * 13) & 0xFF) << 8 | ((y * 11 + x) & 0xFF);
      }
    }
    t->GetTexture()->Upload(texels.data());
    ASSERT_EQ(list->AddTexture(CSTGTaskEffect::kEffectTexture, t), 1);
    Solid("Cover", 16, 16, 0xFFFFFFFFu);
    Clear();
  }
  std::vector<uint32_t> Screen() { return dev->ReadBackBuffer({0, 0, 448, 480}); }
  uint32_t Pixel(int x, int y) { return dev->ReadBackBuffer({x, y, 1, 1})[0]; }

};

TEST_F(EffectBatchPixels, BatchedEffectsDrawThePixelsOfTheirOwnDraws) {
  // A crowd of sparks, explosions with their random turns, and a charge of streaks around an
  // enemy, all in one layer ...
  std::vector<CSTGGrazes*> sparks;
  for (int i = 0; i < 60; ++i) {
    auto* s = new CSTGGrazes(40.0f + (i * 37) % 360 + 0.3f * i, 30.0f + (i * 53) % 400);
    s->m_scale = 1.5f + 0.05f * i;
    sparks.push_back(s);
    effects->AddEffect(s, 0);
  }
  std::vector<CSTGExplosion001*> explosions;
  for (int i = 0; i < 6; ++i) {
    auto* e = new CSTGExplosion001(80.0f + 50 * i, 120.0f + 7.25f * i);
    e->m_scale = 0.6f + 0.1f * i;
    e->m_fade = 0.5f;
    explosions.push_back(e);
    effects->AddEffect(e, 0);
  }
  auto* enemy = new CSTGEnemyBase;
  enemy->m_x = 220.5f;
  enemy->m_y = 240.25f;
  enemy->m_life = 10;
  ASSERT_EQ(enemies->AddInitialisedEnemy(enemy, false, false), 1);
  auto* charge = new CSTGEnemyConcentration01(enemy, 100, 0xFFFFC080u);
  for (int k = 0; k < 40; ++k) {
    effect_draw::Particle p;
    p.direction = 9.0f * k + 0.5f;
    p.distance = 30.0f + 4.0f * k;
    p.alpha = 0.6f;
    p.scale = 1.0f + 0.05f * k;
    p.angleZ = p.direction;
    p.src[0] = 1, p.src[1] = 85, p.src[2] = 18, p.src[3] = 113;
    charge->m_particles.push_back(p);
  }
  effects->AddEffect(charge, 0);
  Draw();
  const std::vector<uint32_t> batched = Screen();

  // ... against the same quads drawn one at a time by the texture (the charge by the sprite
  // batch, as a burst always was).
  Clear();
  CTextureData* t = list->LookupTexture(CSTGTaskEffect::kEffectTexture);
  ASSERT_NE(t, nullptr);
  graphics->SetBlendMode(effect_draw::kAdd);
  graphics->SetTextureFilter(effect_draw::kLinear);
  for (const CSTGGrazes* s : sparks) {
    const int32_t b = RealToInt(s->m_brightness * 255.0f);
    t->DrawSprite(1, 64, 14, 85, s->m_x, s->m_y, 0.5f, s->m_scale, s->m_scale, 0.0f, 0.0f,
                  s->m_direction + 90.0f, effect_draw::Argb(b, b, b, b), 0xFFFFFFFFu);
  }
  for (const CSTGExplosion001* e : explosions) {
    const uint32_t c = effect_draw::Grey(RealToInt(e->m_fade * 255.0f));
    for (float turn : {0.0f, 90.0f}) {
      t->DrawSprite(1, 1, 63, 63, e->m_x, e->m_y, 0.5f, e->m_scale, e->m_scale,
                    e->m_angles[0] + turn, e->m_angles[1] + turn, e->m_angles[2] + turn, c,
                    0xFFFFFFFFu);
    }
  }
  CSpriteList burst(graphics.get());
  burst.SetTextureName(CSTGTaskEffect::kEffectTexture);
  for (const effect_draw::Particle& p : charge->m_particles) {
    const double a = p.direction * kDegreesToRadians;
    burst.AddSprite(p.src[0], p.src[1], p.src[2], p.src[3],
                    static_cast<float>(enemy->m_x + std::cos(a) * p.distance),
                    static_cast<float>(enemy->m_y + std::sin(a) * p.distance), 0.5f, p.scale,
                    p.scale, 0.0f, 0.0f, p.angleZ + 90.0f,
                    effect_draw::Weighted(p.colour, p.alpha), 0xFFFFFFFFu);
  }
  burst.Draw();
  const std::vector<uint32_t> alone = Screen();

  size_t lit = 0, differing = 0;
  for (size_t i = 0; i < alone.size(); ++i) {
    lit += (alone[i] & 0xFFFFFFu) != 0 ? 1 : 0;
    differing += alone[i] != batched[i] ? 1 : 0;
  }
  EXPECT_GT(lit, 5000u);
  EXPECT_EQ(differing, 0u);
}

TEST_F(EffectBatchPixels, ABatchedLayerDrawsOverTheLayerBelowAndAnOwnDrawSplitsARun) {
  // Layer 2: a red cover. Layer 3: a spark over it (additive: red plus the spark).
  auto* below = new Cover(50, 50, 150, 150, 0xFFFF0000u);
  below->m_drawLayer = 2;
  effects->AddEffect(below, 0);
  auto* spark = new CSTGGrazes(100, 100);
  spark->m_scale = 2.0f;
  spark->m_brightness = 1.0f;
  effects->AddEffect(spark, 0);
  // In one layer: a spark, a blue cover over it, a spark over the cover.
  auto* first = new CSTGGrazes(300, 100);
  first->m_scale = 2.0f;
  first->m_brightness = 1.0f;
  effects->AddEffect(first, 0);
  effects->AddEffect(new Cover(250, 50, 350, 110, 0xFF0000FFu), 0);
  auto* last = new CSTGGrazes(300, 130);
  last->m_scale = 2.0f;
  last->m_brightness = 1.0f;
  effects->AddEffect(last, 0);
  Draw();

  // The spark's middle: red from below plus the spark's green.
  const uint32_t over = Pixel(100, 100);
  EXPECT_EQ((over >> 16) & 0xFF, 0xFFu) << std::hex << over;
  EXPECT_GT((over >> 8) & 0xFF, 0x20u) << std::hex << over;
  // The red cover away from the spark.
  EXPECT_EQ(Pixel(60, 60) & 0xFFFFFFu, 0xFF0000u);
  // The first spark is hidden by the blue cover; the last one shows over it.
  EXPECT_EQ(Pixel(300, 100) & 0xFFFFFFu, 0x0000FFu);
  const uint32_t on_top = Pixel(300, 130);
  EXPECT_NE(on_top & 0xFFFFFFu, 0x0000FFu) << std::hex << on_top;
  EXPECT_NE(on_top & 0xFFFFFFu, 0u) << std::hex << on_top;
}

}  // namespace
