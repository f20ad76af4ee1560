// The GL device's spare textures and depth buffers: a spare stands in only for an object of its
// own kind, size and format, only once a frame has gone to the window since it came back, and
// the shelf never holds more than its bytes and objects, giving up the oldest first. On both GL
// devices, what is handed out in a frame that is not drawn (spare or new) holds what a new one
// starts with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx_device.h"
#include "platform/gfx_spares.h"
#include "platform/gl_screen.h"

namespace {

using gfx::SpareKey;

constexpr SpareKey kPicture{SpareKey::kTexture, 64, 32, gfx::kFmtA8R8G8B8};  // 8 kB

struct Shelf {
  explicit Shelf(size_t bytes, size_t objects = 100) : shelf(bytes, objects) {}
  void Give(uint32_t name, const SpareKey& key, uint64_t frame) {
    shelf.Give(name, key, frame, [this](uint32_t n, const SpareKey&) { destroyed.push_back(n); });
  }
  gfx::SpareShelf shelf;
  std::vector<uint32_t> destroyed;
};

TEST(SpareShelf, ASpareStandsInForItsOwnKindAfterTheFrameItCameBackIn) {
  Shelf s(1 << 20);
  s.Give(7, kPicture, 3);
  EXPECT_EQ(s.shelf.Take(kPicture, 3), 0u);  // its frame may still draw it
  struct Case {
    const char* what;
    SpareKey key;
  } others[] = {
      {"another width", {SpareKey::kTexture, 32, 32, gfx::kFmtA8R8G8B8}},
      {"another height", {SpareKey::kTexture, 64, 64, gfx::kFmtA8R8G8B8}},
      {"another format", {SpareKey::kTexture, 64, 32, gfx::kFmtA4R4G4B4}},
      {"a render target's", {SpareKey::kTarget, 64, 32, gfx::kFmtA8R8G8B8}},
      {"a depth buffer", {SpareKey::kDepth, 64, 32, gfx::kFmtD16}},
  };
  for (const Case& c : others) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(s.shelf.Take(c.key, 4), 0u);
  }
  EXPECT_EQ(s.shelf.Take(kPicture, 4), 7u);
  EXPECT_EQ(s.shelf.Take(kPicture, 5), 0u);  // taken once
  EXPECT_EQ(s.shelf.Count(), 0u);
  EXPECT_EQ(s.shelf.Bytes(), 0u);
  EXPECT_TRUE(s.destroyed.empty());

  // Of two alike, the later comes first.
  s.Give(1, kPicture, 5);
  s.Give(2, kPicture, 5);
  EXPECT_EQ(s.shelf.Take(kPicture, 6), 2u);
  EXPECT_EQ(s.shelf.Take(kPicture, 6), 1u);
}

TEST(SpareShelf, NeverHoldsMoreThanItsBoundsAndGivesUpTheOldestFirst) {
  // Room for three pictures and two one-texel textures, and four objects.
  const SpareKey tiny{SpareKey::kTexture, 1, 1, gfx::kFmtA8R8G8B8};
  Shelf s(3 * kPicture.Bytes() + 2 * tiny.Bytes(), 4);
  for (uint32_t name = 1; name <= 5; ++name) s.Give(name, kPicture, name);
  EXPECT_EQ(s.destroyed, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(s.shelf.Bytes(), 3 * kPicture.Bytes());
  EXPECT_EQ(s.shelf.Count(), 3u);

  s.Give(6, tiny, 6);
  s.Give(7, tiny, 6);  // a fifth object: the oldest picture goes
  EXPECT_EQ(s.destroyed, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(s.shelf.Count(), 4u);

  // One larger than the whole shelf is not kept, and costs the others nothing.
  s.Give(8, {SpareKey::kTarget, 1024, 512, gfx::kFmtA8R8G8B8}, 7);
  EXPECT_EQ(s.destroyed, (std::vector<uint32_t>{1, 2, 3, 8}));
  EXPECT_EQ(s.shelf.Count(), 4u);

  std::vector<uint32_t> cleared;
  s.shelf.Clear([&](uint32_t n, const SpareKey&) { cleared.push_back(n); });
  EXPECT_EQ(cleared, (std::vector<uint32_t>{4, 5, 6, 7}));
  EXPECT_EQ(s.shelf.Count(), 0u);
  EXPECT_EQ(s.shelf.Bytes(), 0u);
}

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

// The four corners of a quad over w x h pixels at depth z.
void Corners(gfx::ScreenVertex* v, int w, int h, float z, uint32_t diffuse) {
  const float r = static_cast<float>(w) - 0.5f, b = static_cast<float>(h) - 0.5f;
  v[0] = {-0.5f, -0.5f, z, 1, diffuse, 0, 0, 0};
  v[1] = {r, -0.5f, z, 1, diffuse, 0, 1, 0};
  v[2] = {-0.5f, b, z, 1, diffuse, 0, 0, 1};
  v[3] = {r, b, z, 1, diffuse, 0, 1, 1};
}

// A half-transparent quad blended over the whole target, depth-tested at 0.5.
void BlendOver(gfx::Device& d, gfx::Texture* target, gfx::Surface* depth) {
  d.SetRenderTarget(target->GetSurface(), depth);
  d.SetTexture(0, nullptr);
  d.SetRenderState(gfx::kRsZEnable, 1);
  d.SetRenderState(gfx::kRsZFunc, gfx::kCmpLessEqual);
  d.SetRenderState(gfx::kRsAlphaBlendEnable, 1);
  d.SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
  d.SetRenderState(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
  gfx::ScreenVertex v[4];
  Corners(v, target->Width(), target->Height(), 0.5f, 0x80FF8040u);
  d.DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, v);
  d.SetRenderState(gfx::kRsZEnable, 0);
  d.SetRenderTarget(d.BackBuffer(), d.BackDepth());
}

// A render target and a depth buffer of one size, and an 8 x 8 picture of one colour.
struct Made {
  std::unique_ptr<gfx::Texture> target;
  std::unique_ptr<gfx::Surface> depth;
  std::unique_ptr<gfx::Texture> picture;
  bool Whole() const { return target != nullptr && depth != nullptr && picture != nullptr; }
};
Made Make(gfx::Device& d, int width, int height, uint32_t picture_texel) {
  Made m{d.CreateTexture(width, height, gfx::kFmtA8R8G8B8, true),
         d.CreateDepthStencilSurface(width, height), d.CreateTexture(8, 8, gfx::kFmtA8R8G8B8, false)};
  const std::vector<uint32_t> texels(64, picture_texel);
  if (m.picture != nullptr) m.picture->Upload(texels.data());
  return m;
}
// Clears a target and its depth buffer as their owner does.
void ClearTarget(gfx::Device& d, const Made& m, uint32_t argb, float z) {
  d.SetRenderTarget(m.target->GetSurface(), m.depth.get());
  d.Clear(gfx::kClearTarget | gfx::kClearZBuffer, argb, z);
  d.SetRenderTarget(d.BackBuffer(), d.BackDepth());
}

std::vector<uint32_t> All(gfx::Device& d, gfx::Texture* target) {
  return d.ReadPixels(target->GetSurface(), {0, 0, target->Width(), target->Height()});
}

// A target and a depth buffer filled in a drawn frame and given back, and a picture; in a frame
// that is not drawn, their like (spares) or a target and a depth buffer of a size no spare has
// (new ones), the owners' clears dropped there. However they are first looked at, they hold
// what a target cleared to transparent black and depth 1.0 holds, and the picture its own
// texels.
TEST(GfxGlSpares, WhatAFrameThatIsNotDrawnIsHandedOutHoldsWhatANewOneStartsWith) {
  constexpr int kW = 64, kH = 32;
  enum Look { kDrawnInto, kDrawnFrom, kReadBack, kClearedInPart };
  struct Case {
    const char* what;
    int width, height;  // of the objects made in the frame not drawn
    Look look;
  };
  const Case cases[] = {
      {"spares drawn into", kW, kH, kDrawnInto},
      {"spares drawn from", kW, kH, kDrawnFrom},
      {"spares read back", kW, kH, kReadBack},
      {"spares cleared in their left half", kW, kH, kClearedInPart},
      {"new ones drawn into", 48, 16, kDrawnInto},
      {"new ones read back", 48, 16, kReadBack},
  };
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "the threaded device" : "the plain device");
    GlScreen s;
    ASSERT_TRUE(s.Open(!threaded, "gfx spares"));
    gfx::Device& d = *s.device;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      {
        const Made old = Make(d, kW, kH, kBlue);
        ASSERT_TRUE(old.Whole());
        ClearTarget(d, old, kRed, 0.0f);
      }
      EXPECT_TRUE(d.Present());

      d.SetDrawless(true);
      const Made made = Make(d, c.width, c.height, kGreen);
      ASSERT_TRUE(made.Whole());
      ClearTarget(d, made, 0u, 1.0f);
      EXPECT_TRUE(d.Present());
      d.SetDrawless(false);
      gfx::Texture* target = made.target.get();
      gfx::Surface* depth = made.depth.get();

      // The same blend over a target cleared as the owner clears it, in a drawn frame.
      const Made cleared = Make(d, c.width, c.height, kGreen);
      ASSERT_TRUE(cleared.Whole());
      ClearTarget(d, cleared, 0u, 1.0f);
      BlendOver(d, cleared.target.get(), cleared.depth.get());
      const std::vector<uint32_t> blended = All(d, cleared.target.get());
      ASSERT_NE(blended[0], 0u);
      if (c.look == kDrawnFrom) {
        // Laid over blue: transparent black leaves it blue.
        d.Clear(gfx::kClearTarget, kBlue, 1.0f);
        d.SetTexture(0, target);
        d.SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
        d.SetRenderState(gfx::kRsAlphaBlendEnable, 1);
        d.SetRenderState(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
        d.SetRenderState(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
        gfx::ScreenVertex v[4];
        Corners(v, c.width, c.height, 0.5f, 0xFFFFFFFFu);
        d.DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, v);
        const std::vector<uint32_t> under = d.ReadBackBuffer({0, 0, c.width, c.height});
        EXPECT_EQ(std::count(under.begin(), under.end(), kBlue), c.width * c.height);
      } else if (c.look == kReadBack) {
        const std::vector<uint32_t> read = All(d, target);
        EXPECT_EQ(std::count(read.begin(), read.end(), 0u), c.width * c.height);
      } else if (c.look == kClearedInPart) {
        // As the owner clears it, but in part: the other half is as new all the same.
        d.SetRenderTarget(target->GetSurface(), depth);
        d.SetViewport({0, 0, c.width / 2, c.height, 0.0f, 1.0f});
        d.Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0u, 1.0f);
        d.SetRenderTarget(d.BackBuffer(), d.BackDepth());
      }
      // The first look of the cases drawn into; then the depth buffer is 1.0 in every case.
      BlendOver(d, target, depth);
      EXPECT_TRUE(All(d, target) == blended);
      d.SetRenderState(gfx::kRsAlphaBlendEnable, 0);
      d.SetTexture(0, made.picture.get());
      d.SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopSelectArg1);
      gfx::ScreenVertex v[4];
      Corners(v, 8, 8, 0.5f, 0xFFFFFFFFu);
      d.DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, v);
      EXPECT_EQ(d.ReadBackBuffer({0, 0, 8, 8}), std::vector<uint32_t>(64, kGreen));
      EXPECT_TRUE(d.Present());
    }
  }
}

}  // namespace
