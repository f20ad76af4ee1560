// Drawing through the GL device, read back from a real context: pixel centres, viewport
// clipping, top-down targets, clears, stage 0, alpha test, blending, filters, wrap, 16-bit
// texels, fog, the light and depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/gfx_device.h"
#include "platform/gl_screen.h"

namespace {

using gfx::ScreenVertex;

class GfxDraw : public ::testing::Test, public GlScreen {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a device that did
  // not open.
  void SetUp() override { ASSERT_TRUE(Open()); }
  // A quad of screen vertices from (l, t) to (r, b), corners in strip order.
  void Quad(float l, float t, float r, float b, uint32_t diffuse, float u0 = 0, float v0 = 0,
            float u1 = 1, float v1 = 1, uint32_t specular = 0x00FFFFFF) {
    // Strip order is top left, top right, bottom left, bottom right: the two triangles share the
    // diagonal between corners 1 and 2. Depth is 0.5 and rhw is 1, so the positions are taken as
    // pixels and the texture runs evenly across the quad.
    ScreenVertex v[4] = {{l, t, 0.5f, 1, diffuse, specular, u0, v0},
                         {r, t, 0.5f, 1, diffuse, specular, u1, v0},
                         {l, b, 0.5f, 1, diffuse, specular, u0, v1},
                         {r, b, 0.5f, 1, diffuse, specular, u1, v1}};
    device->DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, v);
  }
  // argb holds w * h texels, row by row from the top. The caller owns the result and has to keep
  // it while a stage draws with it.
  std::unique_ptr<gfx::Texture> Texture(int w, int h, const std::vector<uint32_t>& argb) {
    auto t = device->CreateTexture(w, h, gfx::kFmtA8R8G8B8, false);
    t->Upload(argb.data());
    return t;
  }
};

// Returns a signed int so that ExpectColor can subtract two channels in either order without
// wrapping round.
int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Compares channel by channel: on the packed value, a difference of one in red would count as
// 65536.
void ExpectColor(uint32_t got, uint32_t want, int tolerance) {
  for (int shift : {0, 8, 16, 24}) {
    EXPECT_LE(std::abs(Channel(got, shift) - Channel(want, shift)), tolerance)
        << std::hex << "got 0x" << got << " want 0x" << want;
  }
}

TEST_F(GfxDraw, PixelCentresLieAtIntegersAndTheViewportClips) {
  // Corners at -0.5 and 31.5 cover pixels 0..31 exactly, with no neighbour touched.
  Quad(9.5f, 19.5f, 41.5f, 51.5f, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(10, 20), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(41, 51), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(9, 20), 0xFF000000u);
  EXPECT_EQ(Pixel(42, 51), 0xFF000000u);
  EXPECT_EQ(Pixel(10, 19), 0xFF000000u);
  EXPECT_EQ(Pixel(10, 52), 0xFF000000u);

  // The viewport's own origin: x and y stay render-target pixels, only what lies inside shows.
  device->SetViewport({100, 200, 50, 40});
  // Covers the whole 640 x 480 target, so the edges found below are the viewport's: x 100..149 and
  // y 200..239.
  Quad(-0.5f, -0.5f, 639.5f, 479.5f, 0xFF00FF00);
  EXPECT_EQ(Pixel(100, 200), 0xFF00FF00u);
  EXPECT_EQ(Pixel(149, 239), 0xFF00FF00u);
  EXPECT_EQ(Pixel(99, 220), 0xFF000000u);
  EXPECT_EQ(Pixel(150, 220), 0xFF000000u);
  EXPECT_EQ(Pixel(120, 240), 0xFF000000u);
  EXPECT_EQ(Pixel(120, 199), 0xFF000000u);
}

TEST_F(GfxDraw, ClearsTakeTheViewportOrTheirRectanglesInsideIt) {
  device->Clear(gfx::kClearTarget, 0xFF0000FF, 1.0f);
  device->SetViewport({10, 10, 100, 100});
  // Both are in target pixels, not relative to the viewport, which spans 10..109 each way. The
  // first is cut to 10..19; the second reaches from x = 100 to 149 and is cut after 109.
  gfx::Rect rects[2] = {{0, 0, 20, 20}, {100, 50, 50, 5}};
  device->Clear(2, rects, gfx::kClearTarget, 0xFFFF0000, 1.0f);
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(Pixel(19, 19), 0xFFFF0000u);
  EXPECT_EQ(Pixel(9, 9), 0xFF0000FFu);    // outside the viewport
  EXPECT_EQ(Pixel(20, 20), 0xFF0000FFu);  // outside the rectangle
  EXPECT_EQ(Pixel(109, 52), 0xFFFF0000u);
  EXPECT_EQ(Pixel(110, 52), 0xFF0000FFu);
}

TEST_F(GfxDraw, RenderTargetsAreTopDownAndResetTheViewport) {
  auto target = device->CreateTexture(64, 32, gfx::kFmtA8R8G8B8, true);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->GetSurface(), nullptr);
  device->SetViewport({5, 5, 10, 10});
  // The target gets no depth surface. Setting it also replaces the 10 x 10 viewport by one of the
  // target's full size, without which the clear and the quad below would be cut.
  device->SetRenderTarget(target->GetSurface(), nullptr);
  EXPECT_EQ(device->GetViewport(), (gfx::Viewport{0, 0, 64, 32, 0.0f, 1.0f}));
  device->Clear(gfx::kClearTarget, 0x00000000, 1.0f);
  Quad(-0.5f, -0.5f, 63.5f, 3.5f, 0xFFFF0000);  // the top four rows
  auto rt = device->ReadPixels(target->GetSurface(), {0, 0, 64, 32});
  EXPECT_EQ(rt[0], 0xFFFF0000u);
  // Pixels come back row by row, so row 3, column 63 is at 3 * 64 + 63: the last pixel of the red
  // band. Index 4 * 64 is the first one below it.
  EXPECT_EQ(rt[3 * 64 + 63], 0xFFFF0000u);
  EXPECT_EQ(rt[4 * 64], 0x00000000u);

  // Drawn as a texture, row 0 (v = 0) is its top again.
  device->SetRenderTarget(device->BackBuffer(), device->BackDepth());
  // The texture is bound only once it is no longer the render target, since GL leaves sampling a
  // texture that is being drawn to undefined. The quad below is 64 x 32, one pixel a texel, so
  // screen rows match texture rows.
  device->SetTexture(0, target.get());
  Quad(-0.5f, -0.5f, 63.5f, 31.5f, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(10, 1), 0xFFFF0000u);
  EXPECT_EQ(Pixel(10, 20), 0x00000000u);  // opaque blend: the texel's alpha is written
}

TEST_F(GfxDraw, WithoutATextureStageZeroPassesTheVertexColour) {
  device->SetTexture(0, nullptr);
  Quad(-0.5f, -0.5f, 9.5f, 9.5f, 0xFF336699);
  EXPECT_EQ(Pixel(5, 5), 0xFF336699u);
}

TEST_F(GfxDraw, ATextureFilledAgainDrawsItsNewTexels) {
  auto tex = Texture(1, 1, {0xFFFF0000u});
  device->SetTexture(0, tex.get());
  Quad(-0.5f, -0.5f, 9.5f, 9.5f, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
  uint32_t green = 0xFF00FF00u;
  // No SetTexture follows, so the next quad shows that an upload leaves the stage's binding in
  // place and that the draw sees the new contents.
  tex->Upload(&green);  // still the texture of stage 0
  Quad(-0.5f, -0.5f, 9.5f, 9.5f, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(5, 5), 0xFF00FF00u);
}

TEST_F(GfxDraw, TextureStageModulatesAndTheAlphaTestDropsZeroAlpha) {
  auto tex = Texture(2, 1, {0xFF808080u, 0x00FFFFFFu});
  device->SetTexture(0, tex.get());
  device->SetRenderState(gfx::kRsAlphaTestEnable, 1);
  // Passes alpha above the reference of 0. Without the test, the right half would be written as
  // 0x00FF0000, white texel times red vertex, in place of the blue background.
  device->SetRenderState(gfx::kRsAlphaFunc, gfx::kCmpGreater);
  device->SetRenderState(gfx::kRsAlphaRef, 0);
  device->Clear(gfx::kClearTarget, 0xFF0000FF, 1.0f);
  // Texel 0 on the left half, texel 1 (alpha 0) on the right.
  Quad(-0.5f, -0.5f, 19.5f, 9.5f, 0xFFFF0000);
  ExpectColor(Pixel(3, 5), 0xFF800000u, 1);  // grey x red
  EXPECT_EQ(Pixel(15, 5), 0xFF0000FFu);      // not drawn at all
}

TEST_F(GfxDraw, ColourAndAlphaBlendWithTheSameFactors) {
  auto target = device->CreateTexture(8, 8, gfx::kFmtA8R8G8B8, true);
  device->SetRenderTarget(target->GetSurface(), nullptr);
  // A transparent black target makes the destination term zero, leaving just the source times its
  // own alpha. With a = 128 / 255, red is 255 * a = 128 (0x80) and alpha is 128 * a = 64 (0x40). A
  // separate alpha factor of one would leave 0x80 there.
  device->Clear(gfx::kClearTarget, 0x00000000, 1.0f);
  device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
  device->SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
  device->SetRenderState(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
  device->SetTexture(0, nullptr);
  Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0x80FF0000);
  // Colour 255 * a, alpha a * a: what "BACK2" then lays over the screen by.
  ExpectColor(device->ReadPixels(target->GetSurface(), {4, 4, 1, 1})[0], 0x40800000u, 2);
}

TEST_F(GfxDraw, FiltersWrapAndSixteenBitTexels) {
  auto tex = Texture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
  device->SetTexture(0, tex.get());
  // Unfiltered: a hard edge in the middle.
  Quad(-0.5f, -0.5f, 63.5f, 31.5f, 0xFFFFFFFF);
  // Two texels over 64 pixels: pixel 31 samples u = 31.5 / 64 = 0.492, still in the first texel,
  // and pixel 32 samples 0.508, in the second.
  EXPECT_EQ(Pixel(31, 10), 0xFF000000u);
  EXPECT_EQ(Pixel(32, 10), 0xFFFFFFFFu);
  // Linear: a ramp between the texel centres.
  device->SetTextureStageState(0, gfx::kTssMinFilter, gfx::kTexfLinear);
  device->SetTextureStageState(0, gfx::kTssMagFilter, gfx::kTexfLinear);
  Quad(-0.5f, -0.5f, 63.5f, 31.5f, 0xFFFFFFFF);
  // u = 0.492 lies 0.484 of the way from the first texel's centre (0.25) to the second's (0.75),
  // so about 123 is expected. The wide bounds leave room for a rasterizer's filter precision.
  // Pixel 20 lies only 0.14 of the way.
  int mid = Channel(Pixel(31, 10), 0);
  EXPECT_GT(mid, 100);
  EXPECT_LT(mid, 155);
  EXPECT_LT(Channel(Pixel(20, 10), 0), mid);
  // Back to point sampling, so that the wrap check below meets pure black and white again.
  device->SetTextureStageState(0, gfx::kTssMinFilter, gfx::kTexfPoint);
  device->SetTextureStageState(0, gfx::kTssMagFilter, gfx::kTexfPoint);
  // u beyond 1 repeats the texture.
  Quad(-0.5f, 39.5f, 63.5f, 49.5f, 0xFFFFFFFF, 1.0f, 0.0f, 2.0f, 1.0f);
  // u is 1 + 10.5 / 64 = 1.164 here, which wraps to 0.164 in the black texel. Clamping would give
  // white.
  EXPECT_EQ(Pixel(10, 45), 0xFF000000u);
  EXPECT_EQ(Pixel(50, 45), 0xFFFFFFFFu);

  auto small = device->CreateTexture(1, 1, gfx::kFmtA4R4G4B4, false);
  // Four bits each of alpha, red, green and blue: F, 0, F, 8. Widening repeats the digit, so 8
  // becomes 0x88 and F becomes 0xFF; the draw and ReadTexture must agree on that.
  uint16_t texel = 0xF0F8;  // opaque, green and blue
  small->Upload(&texel);
  device->SetTexture(0, small.get());
  Quad(99.5f, 99.5f, 109.5f, 109.5f, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(105, 105), 0xFF00FF88u);
  EXPECT_EQ(device->ReadTexture(small.get())[0], 0xFF00FF88u);
}

TEST_F(GfxDraw, WorldVerticesTakeTheTransformsAndLinearFog) {
  device->SetTransform(gfx::kTsView, dxm::Identity());
  device->SetTransform(gfx::kTsProjection, dxm::PerspectiveFovRH(0.7853982f, 640.0f / 480.0f, 10.0f, 2000.0f));
  // The right-handed view looks down -z, so -900 is in front of the eye. At a 45 degree field of
  // view half the screen's height is 900 * tan(22.5) = 373 units there, which makes the quad about
  // 64 pixels each way from the centre: it covers (320, 240) and not (5, 5).
  device->SetTransform(gfx::kTsWorld, dxm::Translation(0, 0, -900));
  device->SetTexture(0, nullptr);
  auto draw = [&] {
    gfx::WorldVertex v[4] = {{-100, 100, 0, 0xFFFFFFFF, 0, 0, 0}, {100, 100, 0, 0xFFFFFFFF, 0, 1, 0},
                             {-100, -100, 0, 0xFFFFFFFF, 0, 0, 1}, {100, -100, 0, 0xFFFFFFFF, 0, 1, 1}};
    device->DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, v);
  };
  draw();
  EXPECT_EQ(Pixel(320, 240), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
  device->SetRenderState(gfx::kRsFogEnable, 1);
  device->SetRenderState(gfx::kRsFogColor, 0xFF000000);
  device->SetRenderState(gfx::kRsFogVertexMode, gfx::kFogLinear);
  // Render states are 32-bit integers, so the distances are passed as the bits of their floats.
  device->SetRenderState(gfx::kRsFogStart, gfx::FloatBits(400.0f));
  device->SetRenderState(gfx::kRsFogEnd, gfx::FloatBits(1400.0f));
  draw();
  // The factor is (1400 - 900) / (1400 - 400) = 0.5, and half of white over black is about 0x80.
  ExpectColor(Pixel(320, 240), 0xFF808080u, 2);  // half-way to the fog colour
  // Pre-transformed vertices take their fog factor from the specular alpha.
  Quad(-0.5f, -0.5f, 9.5f, 9.5f, 0xFFFFFFFF, 0, 0, 1, 1, 0x00FFFFFF);
  // Specular alpha 0 means full fog, so the white quad takes the fog's black; 0xFF in the next
  // quad keeps its own colour.
  EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
  Quad(19.5f, -0.5f, 29.5f, 9.5f, 0xFFFFFFFF, 0, 0, 1, 1, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(25, 5), 0xFFFFFFFFu);
}

TEST_F(GfxDraw, MeshesAreLitByTheMaterialAmbientAndOneDirectionalLight) {
  device->SetTransform(gfx::kTsView, dxm::Identity());
  device->SetTransform(gfx::kTsProjection, dxm::PerspectiveFovRH(0.7853982f, 640.0f / 480.0f, 10.0f, 2000.0f));
  device->SetTransform(gfx::kTsWorld, dxm::Translation(0, 0, -500));
  device->SetTexture(0, nullptr);
  device->SetRenderState(gfx::kRsLighting, 1);
  device->SetRenderState(gfx::kRsAmbient, 0x00404040);
  gfx::Material m;
  m.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  m.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  device->SetMaterial(m);
  gfx::Light light;
  light.diffuse = {1, 1, 1, 0};
  light.direction = {0, 0, -1};  // shining away from the eye, onto the face
  // Setting a light does not switch it on; the first draw below relies on that to show the ambient
  // part alone.
  device->SetLight(0, light);
  // Position, normal, texture coordinates. The normals point along +z to the eye, straight against
  // the light, so its diffuse part counts in full.
  const gfx::MeshVertex v[4] = {{-100, 100, 0, 0, 0, 1, 0, 0}, {100, 100, 0, 0, 0, 1, 1, 0},
                                {-100, -100, 0, 0, 0, 1, 0, 1}, {100, -100, 0, 0, 0, 1, 1, 1}};
  // Both triangles wind the same way (0 1 2 and 2 1 3), so culling would treat the two halves
  // alike.
  const uint32_t idx[6] = {0, 1, 2, 2, 1, 3};
  device->DrawIndexedPrimitiveUP(gfx::kPtTriangleList, 2, idx, v, 4);
  ExpectColor(Pixel(320, 240), 0xFF404040u, 2);  // light 0 still off: ambient only
  device->LightEnable(0, true);
  device->DrawIndexedPrimitiveUP(gfx::kPtTriangleList, 2, idx, v, 4);
  // Ambient 0x40 times 1 is 64 and diffuse 0.5 times 1 is 127.5; together they come to about 191,
  // or 0xBF.
  ExpectColor(Pixel(320, 240), 0xFFBFBFBFu, 2);  // 0.25 + 0.5
}

TEST_F(GfxDraw, TheDepthTestKeepsTheNearerQuad) {
  device->SetRenderState(gfx::kRsZEnable, 1);
  // The first quad has to leave its depth of 0.2 behind, or the second would be compared with the
  // cleared 1.0 and pass.
  device->SetRenderState(gfx::kRsZWriteEnable, 1);
  device->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f);
  ScreenVertex near_quad[4] = {{-0.5f, -0.5f, 0.2f, 1, 0xFFFF0000, 0, 0, 0}, {9.5f, -0.5f, 0.2f, 1, 0xFFFF0000, 0, 0, 0},
                               {-0.5f, 9.5f, 0.2f, 1, 0xFFFF0000, 0, 0, 0}, {9.5f, 9.5f, 0.2f, 1, 0xFFFF0000, 0, 0, 0}};
  device->DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, near_quad);
  // The same corners are reused as the farther quad. It is drawn last, so green would win if
  // drawing order decided.
  for (auto& v : near_quad) {
    v.z = 0.6f;
    v.diffuse = 0xFF00FF00;
  }
  device->DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, near_quad);
  EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
}

TEST_F(GfxDraw, DrawlessReachesNoPixelAndTheStatesSetMeanwhileHoldForTheNextDraw) {
  device->Clear(gfx::kClearTarget, 0xFF0000FF, 1.0f);
  auto target = device->CreateTexture(8, 8, gfx::kFmtA8R8G8B8, true);
  auto tex = Texture(1, 1, {0xFFFF0000u});
  device->SetDrawless(true);
  device->Clear(gfx::kClearTarget, 0xFFFFFFFF, 1.0f);
  Quad(-0.5f, -0.5f, 639.5f, 479.5f, 0xFFFFFFFF);
  // Present still reports success while drawless, so a caller's frame loop needs no special case.
  EXPECT_TRUE(device->Present());
  EXPECT_EQ(Pixel(5, 5), 0xFF0000FFu);
  EXPECT_EQ(Pixel(600, 400), 0xFF0000FFu);
  // Textures still fill and read back; targets, viewports, textures and states are kept.
  uint32_t green = 0x8000FF00u;  // half transparent
  tex->Upload(&green);
  EXPECT_EQ(device->ReadTexture(tex.get()), std::vector<uint32_t>{0x8000FF00u});
  // A switch away and back has to leave the back buffer as the target once drawing resumes. The
  // viewport is set after it because a change of target resets the viewport.
  device->SetRenderTarget(target->GetSurface(), nullptr);
  device->SetRenderTarget(device->BackBuffer(), device->BackDepth());
  device->SetViewport({100, 100, 10, 10});
  device->SetTexture(0, tex.get());
  device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
  device->SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
  device->SetRenderState(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
  Quad(-0.5f, -0.5f, 639.5f, 479.5f, 0xFFFFFFFF);

  device->SetDrawless(false);
  Quad(-0.5f, -0.5f, 639.5f, 479.5f, 0xFFFFFFFF);
  // With a = 128 / 255, green is 255 * a = 128, blue 255 * (1 - a) = 127 and alpha 128 * a + 255 *
  // (1 - a) = 191 (0xBF). Had the drawless quad been blended too, green would be about 192.
  ExpectColor(Pixel(105, 105), 0xBF00807Fu, 2);  // half green over blue, once
  EXPECT_EQ(Pixel(99, 105), 0xFF0000FFu);
}

// Quads sent as four corners each draw the very pixels of their triangle list (corners 0 1 2 and
// 3 2 1 of each, in order), under either blend and both filters, also past the device's first
// room for quads (20,000 of them) and again with fewer.
TEST_F(GfxDraw, QuadsOfFourCornersDrawTheirTriangleListsPixels) {
  std::vector<uint32_t> texels(16 * 16);
  for (size_t i = 0; i < texels.size(); ++i) {
    // 37 is odd, so i * 37 % 256 gives each of the 256 texels a different alpha. The multiplier
    // scatters the colours, so a texel sampled from the wrong place is likely to show.
    texels[i] = (static_cast<uint32_t>(i * 37 % 256) << 24) | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF);
  }
  auto tex = Texture(16, 16, texels);
  std::vector<ScreenVertex> corners;
  uint32_t seed = 12345;
  auto next = [&seed] {
    // A fixed seed repeats the same batch on each run. Sixteen middle bits over 65536 give values
    // from 0 up to, but not including, 1.
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
  };
  for (int q = 0; q < 20000; ++q) {
    // The first 300 quads are larger because the last mode draws just these and must still cover
    // over half of the area read back.
    float cx = next() * 300.0f, cy = next() * 200.0f, size = 1.0f + next() * (q < 300 ? 40.0f : 6.0f);
    // The two angles are drawn separately, so c and s are no exact rotation. The corners still
    // form a turned square, since its sides are (c, s) and (-s, c), doubled.
    float c = std::cos(next() * 6.28f) * size, s = std::sin(next() * 6.28f) * size;
    uint32_t colour = (static_cast<uint32_t>(next() * 255.0f) << 24) | 0x00FFFFFFu;
    // The product stays below 2^24, so the exclusive or changes the colour bits and leaves the
    // alpha drawn above.
    colour ^= static_cast<uint32_t>(next() * 16777215.0f);
    float u0 = next(), v0 = next();
    float px[4] = {-1, 1, -1, 1}, py[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
      corners.push_back({cx + px[k] * c - py[k] * s, cy + px[k] * s + py[k] * c, 0.5f, 1.0f, colour,
                         0x00FFFFFF, u0 + px[k] * 0.5f, v0 + py[k] * 0.5f});
    }
  }
  auto draw_list = [&](int quads) {
    static constexpr int kOrder[6] = {0, 1, 2, 3, 2, 1};
    std::vector<ScreenVertex> list;
    for (int q = 0; q < quads; ++q) {
      // The quads overlap and blend, so the list keeps them in order; another order would give
      // other pixels.
      for (int k : kOrder) list.push_back(corners[static_cast<size_t>(q * 4 + k)]);
    }
    device->DrawPrimitiveUP(gfx::kPtTriangleList, 2 * quads, list.data());
  };
  device->SetTexture(0, tex.get());
  device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopModulate);
  device->SetTextureStageState(0, gfx::kTssAlphaOp, gfx::kTopModulate);
  device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
  struct Mode {
    uint32_t dest_blend, filter;
    int quads;
  };
  for (Mode mode : {Mode{gfx::kBlendInvSrcAlpha, gfx::kTexfLinear, 20000},
                    Mode{gfx::kBlendOne, gfx::kTexfPoint, 20000},
                    Mode{gfx::kBlendInvSrcAlpha, gfx::kTexfPoint, 300}}) {
    device->SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
    device->SetRenderState(gfx::kRsDestBlend, mode.dest_blend);
    device->SetTextureStageState(0, gfx::kTssMinFilter, mode.filter);
    device->SetTextureStageState(0, gfx::kTssMagFilter, mode.filter);
    // Both passes start from the same background, as blending carries it into the result.
    device->Clear(gfx::kClearTarget, 0xFF102030, 1.0f);
    draw_list(mode.quads);
    std::vector<uint32_t> want = device->ReadBackBuffer({0, 0, 320, 220});
    device->Clear(gfx::kClearTarget, 0xFF102030, 1.0f);
    device->DrawQuadsUP(mode.quads, corners.data());
    std::vector<uint32_t> got = device->ReadBackBuffer({0, 0, 320, 220});
    ASSERT_EQ(got.size(), want.size());
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i) differing += got[i] != want[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << mode.quads << " quads, blend " << mode.dest_blend;
    // Most of the area was drawn over.
    EXPECT_GT(std::count_if(want.begin(), want.end(), [](uint32_t p) { return p != 0xFF102030u; }),
              static_cast<std::ptrdiff_t>(want.size() / 2));
  }
}

// Batches whose vertices add up to many times what the device streams at once, one of them far
// larger than any before, each still draw their own vertices: every batch's last quad lights its
// own pixel with its own colour (the others lie outside the target), whether it came as quads or
// as a triangle list.
TEST_F(GfxDraw, BatchesFarPastTheStreamedRoomDrawTheirOwnVertices) {
  // Large and tiny batches alternate, so 3 quads follow 90,000 and 7 follow 250,000. Even
  // positions go as quads and odd ones as lists, which puts the largest, a million corners, on the
  // quad path.
  const std::vector<int> sizes = {1000, 20000, 30000, 90000, 3, 40000, 40000, 40000, 250000, 7,
                                  40000, 60000, 60000, 60000, 5000, 60000};
  std::vector<ScreenVertex> corners;
  for (size_t b = 0; b < sizes.size(); ++b) {
    const int quads = sizes[b];
    corners.assign(static_cast<size_t>(quads) * 4, {});
    // Gives each batch its own colour, none of them black or white. Batch 0 is 0xFF001000; for
    // batch 15 the green term is 0x100 and carries into red, giving 0xFF0100A5, still unlike the
    // rest.
    const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(0x10 * (b + 1)) << 8 |
                            static_cast<uint32_t>(b * 0x0B);
    for (int q = 0; q < quads; ++q) {
      const bool own = q == quads - 1;
      // The last quad is one pixel wide around (b, 0). The others lie left of the target at x =
      // -50 to -56 and are white, so a batch that draws another's vertices misses its pixel or
      // gives it the wrong colour.
      const float x = own ? static_cast<float>(b) : -50.0f - static_cast<float>(q % 7);
      const float px[4] = {-0.5f, 0.5f, -0.5f, 0.5f}, py[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
      for (int k = 0; k < 4; ++k) {
        corners[static_cast<size_t>(q) * 4 + k] = {x + px[k], py[k], 0.5f, 1.0f,
                                                   own ? colour : 0xFFFFFFFFu, 0, 0, 0};
      }
    }
    if (b % 2 == 0) {
      device->DrawQuadsUP(quads, corners.data());
    } else {
      static constexpr int kOrder[6] = {0, 1, 2, 3, 2, 1};
      std::vector<ScreenVertex> list;
      // Four corners become six list vertices.
      list.reserve(corners.size() / 4 * 6);
      for (int q = 0; q < quads; ++q) {
        for (int k : kOrder) list.push_back(corners[static_cast<size_t>(q * 4 + k)]);
      }
      device->DrawPrimitiveUP(gfx::kPtTriangleList, 2 * quads, list.data());
    }
  }
  // Read once, after the last batch: a read in between would make GL finish the queued draws and
  // could hide a batch overwriting vertices still in use. The extra column must stay black.
  std::vector<uint32_t> row = device->ReadBackBuffer({0, 0, static_cast<int>(sizes.size()) + 1, 1});
  for (size_t b = 0; b < sizes.size(); ++b) {
    // Has to match the formula used when the batch was filled.
    const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(0x10 * (b + 1)) << 8 |
                            static_cast<uint32_t>(b * 0x0B);
    EXPECT_EQ(row[b], colour) << "batch " << b << " of " << sizes[b] << " quads";
  }
  EXPECT_EQ(row[sizes.size()], 0xFF000000u);
}

}  // namespace
