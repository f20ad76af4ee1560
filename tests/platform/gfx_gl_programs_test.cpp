// The GL device picks a program by the states and the vertices of a draw: with the fog stage or
// without it, with one colour a triangle for quads whose corners share it or with the colour
// interpolated. Whatever it picks, the pixels are those of the full pipeline: quads drawn as
// corners match their triangle list, and fog off matches fog whose factor keeps every colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx_device.h"
#include "platform/gl_screen.h"

namespace {

using gfx::ScreenVertex;

class GfxGlPrograms : public ::testing::Test, public GlScreen {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Open());
    std::vector<uint32_t> texels(16 * 16);
    for (size_t i = 0; i < texels.size(); ++i) {
      texels[i] = (static_cast<uint32_t>(i * 29 % 256) << 24) |
                  static_cast<uint32_t>(i * 2246822519u & 0xFFFFFF);
    }
    texture = device->CreateTexture(16, 16, gfx::kFmtA8R8G8B8, false);
    texture->Upload(texels.data());
    device->SetTexture(0, texture.get());
    device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopModulate);
    device->SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopModulate);
    device->SetTextureStageState(0, gfx::kTssMinFilter, gfx::kTexfLinear);
    device->SetTextureStageState(0, gfx::kTssMagFilter, gfx::kTexfLinear);
    device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
    device->SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
    device->SetRenderState(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
    device->SetRenderState(gfx::kRsFogColor, 0xFF20E040);
  }
  // The texture goes before the device.
  void TearDown() override { texture.reset(); }
  void Fog(bool on) { device->SetRenderState(gfx::kRsFogEnable, on ? 1 : 0); }
  // What the back buffer shows after the draw, on a fresh background.
  std::vector<uint32_t> Drawn(const std::function<void()>& draw) {
    device->Clear(gfx::kClearTarget, 0xFF102030, 1.0f);
    draw();
    return device->ReadBackBuffer({0, 0, 320, 240});
  }
  void DrawList(const std::vector<ScreenVertex>& corners) {
    static constexpr int kOrder[6] = {0, 1, 2, 3, 2, 1};
    std::vector<ScreenVertex> list;
    for (size_t q = 0; q < corners.size() / 4; ++q) {
      for (int k : kOrder) list.push_back(corners[q * 4 + static_cast<size_t>(k)]);
    }
    device->DrawPrimitiveUP(gfx::kPtTriangleList, static_cast<int>(list.size() / 3), list.data());
  }
  void DrawQuads(const std::vector<ScreenVertex>& corners) {
    device->DrawQuadsUP(static_cast<int>(corners.size() / 4), corners.data());
  }
  std::unique_ptr<gfx::Texture> texture;
};

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t n = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i] ? 1 : 0;
  return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// Overlapping turned quads of one colour each (or, where asked, with their own corner colours or
// rhw), each corner with its own fog factor unless `fog` gives one for all (the quads stay
// the same).
std::vector<ScreenVertex> Batch(bool corner_colours, float rhw, int fog = -1) {
  std::vector<ScreenVertex> corners;
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
  };
  for (int q = 0; q < 3000; ++q) {
    const float cx = next() * 300.0f, cy = next() * 220.0f, size = 2.0f + next() * 14.0f;
    const float c = std::cos(next() * 6.28f) * size, s = std::sin(next() * 6.28f) * size;
    const uint32_t colour = static_cast<uint32_t>(next() * 4294967295.0f) | 0x40000000u;
    const float u0 = next(), v0 = next();
    const float px[4] = {-1, 1, -1, 1}, py[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
      const uint32_t diffuse = corner_colours && k == 3 ? colour ^ 0x00FF8000u : colour;
      const uint32_t drawn_factor = static_cast<uint32_t>(next() * 255.0f);
      const uint32_t factor = fog >= 0 ? static_cast<uint32_t>(fog) : drawn_factor;
      corners.push_back({cx + px[k] * c - py[k] * s, cy + px[k] * s + py[k] * c, 0.5f, rhw,
                         diffuse, factor << 24 | 0x00FFFFFFu, u0 + px[k] * 0.7f, v0 + py[k] * 0.7f});
    }
  }
  return corners;
}

TEST_F(GfxGlPrograms, QuadsDrawTheirTriangleListsPixelsWithAndWithoutFog) {
  struct Case {
    const char* name;
    bool corner_colours;
    float rhw;
  };
  for (const Case& c : {Case{"one colour a quad", false, 1.0f},
                        Case{"a corner of its own colour", true, 1.0f},
                        Case{"rhw other than 1", false, 0.75f}}) {
    const std::vector<ScreenVertex> corners = Batch(c.corner_colours, c.rhw);
    for (bool fog : {false, true}) {
      Fog(fog);
      const std::vector<uint32_t> list = Drawn([&] { DrawList(corners); });
      const std::vector<uint32_t> quads = Drawn([&] { DrawQuads(corners); });
      EXPECT_EQ(Differing(quads, list), 0u) << c.name << (fog ? ", fog on" : ", fog off");
      EXPECT_GT(std::count_if(list.begin(), list.end(), [](uint32_t p) { return p != 0xFF102030u; }),
                static_cast<std::ptrdiff_t>(list.size() / 2))
          << c.name;
    }
    Fog(false);
  }
}

TEST_F(GfxGlPrograms, FogOffDrawsWhatFogThatKeepsEveryColourDraws) {
  const std::vector<ScreenVertex> kept = Batch(false, 1.0f, 255);
  const std::vector<ScreenVertex> varying = Batch(false, 1.0f);
  struct Case {
    const char* name;
    bool quads;
  };
  for (const Case& c : {Case{"as quads", true}, Case{"as a triangle list", false}}) {
    auto draw = [&](const std::vector<ScreenVertex>& corners) {
      return Drawn([&] { c.quads ? DrawQuads(corners) : DrawList(corners); });
    };
    Fog(true);
    const std::vector<uint32_t> fog_kept = draw(kept);
    const std::vector<uint32_t> fog_varying = draw(varying);
    Fog(false);
    const std::vector<uint32_t> plain = draw(varying);
    EXPECT_EQ(Differing(plain, fog_kept), 0u) << c.name;
    // The fog stage does work when on: factors below 1 move pixels towards the fog colour.
    EXPECT_GT(Differing(fog_varying, fog_kept), fog_kept.size() / 4) << c.name;
  }
}

}  // namespace
