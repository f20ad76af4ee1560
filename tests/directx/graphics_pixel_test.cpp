// The graphics object on the real GL device, read back from the back buffer and the render
// targets: sprite coverage, play-field clipping, the blend modes, "BACK2", clears, the colour
// key and missing textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "directx/sprite_list.h"
#include "directx/texture_data.h"
#include "graphics_fixture.h"
#include "platform/app_dir.h"
#include "platform/image_files.h"
#include "platform/temp_folder.h"

namespace {

// Each test draws through the graphics object or its device and then reads the pixels back as
// 0xAARRGGBB. Tests that never call Fill count on the new back buffer being opaque black.
class Pixels : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    // The temporary folder becomes the application directory, so a relative name such as
    // "img\\key.png" finds what the test wrote through dir_.
    plat::SetAppDirectory(dir_.Os());
    StartGl();
    MakeList();
    dev = graphics->GetDevice();
    graphics->SetViewport(0, 0, 640, 480);
    graphics->SetTextureFilter(5);
    dev->SetRenderState(gfx::kRsLighting, 0);
  }
  uint32_t Pixel(int x, int y) { return dev->ReadBackBuffer({x, y, 1, 1})[0]; }
  // Binds the back buffer and its depth first, so the fill lands there whichever target was set
  // before. Only colour is cleared; depth keeps its old values.
  void Fill(uint32_t argb) {
    dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
    dev->Clear(gfx::kClearTarget, argb, 1.0f);
  }
  TempFolder dir_;
  // Borrowed from graphics, which owns the device; it dangles once TearDown resets graphics.
  gfx::Device* dev = nullptr;
};

// Compares byte by byte, so a rounding difference in one channel cannot carry into the next, as it
// would if the two 32-bit values were subtracted whole.
void ExpectColor(uint32_t got, uint32_t want, int tolerance) {
  for (int shift : {0, 8, 16, 24}) {
    int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
    EXPECT_LE(std::abs(g - w), tolerance) << std::hex << "got 0x" << got << " want 0x" << want;
  }
}

// The centre less half the size gives the corner: 100.7 - 16 = 84.7 and 50.2 - 16 = 34.2, which
// snap to 84 and 34. With 32 pixels each way the sprite covers x 84 to 115 and y 34 to 65, with no
// blended edge. The 60 by 60 area read leaves a margin of 14 pixels on each side to catch stray
// coverage.
TEST_F(Pixels, ASpriteAtAFractionalCentreCoversExactlyItsSnappedPixels) {
  CTextureData* t = Solid("white", 32, 32, 0xFFFFFFFFu);
  graphics->SetBlendMode(1);
  t->DrawSprite(0, 0, 32, 32, 100.7f, 50.2f, 0, 1, 1, 0, 0, 0, 0xFFFFFFFF, 0x00FFFFFF);
  auto area = dev->ReadBackBuffer({70, 20, 60, 60});
  for (int y = 20; y < 80; ++y) {
    for (int x = 70; x < 130; ++x) {
      bool inside = x >= 84 && x <= 115 && y >= 34 && y <= 65;
      ASSERT_EQ(area[static_cast<size_t>(y - 20) * 60 + (x - 70)], inside ? 0xFFFFFFFFu : 0xFF000000u)
          << x << "," << y;
    }
  }
}

TEST_F(Pixels, ThePlayFieldViewportHidesWhatLiesOutside) {
  CTextureData* t = Solid("white", 16, 16, 0xFFFFFFFFu);
  graphics->SetBlendMode(0);
  // Left 32 plus width 384 makes 415 the last column inside, and top 16 plus height 448 makes 463
  // the last row. The rectangle drawn overshoots the whole window, so the viewport alone decides
  // what shows; the checks take the pixels on both sides of each edge.
  graphics->SetViewport(32, 16, 384, 448);
  t->DrawRect(0, 0, 16, 16, -100, -100, 740, 580, 0xFFFFFFFF, 0x00FFFFFF);
  EXPECT_EQ(Pixel(32, 16), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(415, 463), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(31, 100), 0xFF000000u);
  EXPECT_EQ(Pixel(416, 100), 0xFF000000u);
  EXPECT_EQ(Pixel(100, 15), 0xFF000000u);
  EXPECT_EQ(Pixel(100, 464), 0xFF000000u);
}

TEST_F(Pixels, EachBlendModeOverAKnownBackground) {
  CTextureData* t = Solid("half red", 16, 16, 0x80FF0000u);
  struct Row {
    int mode;
    uint32_t expect;
  };
  // Alpha blends with the colour's factors: it is what a render target keeps.
  const Row rows[] = {{0, 0x80FF0000u}, {1, 0xBFBF4040u}, {2, 0xFFFF8080u}, {3, 0x80800000u},
                      {4, 0x7F008080u}};
  // Source alpha 0x80 is about 0.502. Mode 0 overwrites. Mode 1 mixes by source alpha: red 0.502 *
  // 255 + 0.498 * 128 is about 0xBF, green 0.498 * 128 is about 0x40. Mode 2 adds the source times
  // its alpha: red 128 + 128 saturates to 0xFF. Mode 3 multiplies source and background: red 0x80,
  // green 0. Mode 4 multiplies the background by the inverted source: red 0, green 0x80, alpha
  // 0x7F.
  for (const Row& r : rows) {
    Fill(0xFF808080u);
    graphics->SetBlendMode(r.mode);
    t->DrawRect(0, 0, 16, 16, 0, 0, 16, 16, 0xFFFFFFFF, 0x00FFFFFF);
    ExpectColor(Pixel(8, 8), r.expect, 2);
  }
  // An unknown mode leaves the last one (additive) in force.
  graphics->SetBlendMode(2);
  graphics->SetBlendMode(7);
  Fill(0xFF808080u);
  t->DrawRect(0, 0, 16, 16, 0, 0, 16, 16, 0xFFFFFFFF, 0x00FFFFFF);
  ExpectColor(Pixel(8, 8), 0xFFFF8080u, 2);
  // Texels of alpha 0 are never drawn.
  CTextureData* clear = Solid("clear", 16, 16, 0x00FFFFFFu);
  // Modes 1 and 2 would leave the background alone at alpha 0 anyway. The others show that the
  // texels are dropped before blending: mode 0 would write 0x00FFFFFF, mode 3 would zero the alpha
  // and mode 4 would turn the colour black.
  for (int mode = 0; mode <= 4; ++mode) {
    Fill(0xFF808080u);
    graphics->SetBlendMode(mode);
    clear->DrawRect(0, 0, 16, 16, 0, 0, 16, 16, 0xFFFFFFFF, 0x00FFFFFF);
    EXPECT_EQ(Pixel(8, 8), 0xFF808080u) << mode;
  }
}

TEST_F(Pixels, Back2HoldsTheFrameWithItsAlphaAndIsLaidOverTheBackBuffer) {
  CTextureData* red = Solid("red", 16, 16, 0xFFFF0000u);
  CTextureData* half = Solid("half", 16, 16, 0x80FF0000u);
  ASSERT_EQ(graphics->SetBack2Enable(1), 1);
  // The fill goes straight to the back buffer, before BeginScene; the draws after it land in
  // "BACK2" until EndScene lays that over the fill.
  Fill(0xFF808080u);
  graphics->BeginScene();
  graphics->SetBlendMode(0);
  red->DrawRect(0, 0, 16, 16, 100, 100, 120, 120, 0xFFFFFFFF, 0x00FFFFFF);
  graphics->SetBlendMode(1);
  half->DrawRect(0, 0, 16, 16, 200, 100, 220, 120, 0xFFFFFFFF, 0x00FFFFFF);
  CTextureData* back2 = list->FindTexture("BACK2");
  auto in_back2 = [&](int x, int y) { return dev->ReadPixels(back2->GetSurface(), {x, y, 1, 1})[0]; };
  EXPECT_EQ(in_back2(110, 110), 0xFFFF0000u);
  ExpectColor(in_back2(210, 110), 0x40800000u, 2);  // colour and alpha by the source alpha
  EXPECT_EQ(in_back2(300, 300), 0x00000000u);
  EXPECT_EQ(Pixel(110, 110), 0xFF808080u);  // nothing reached the back buffer yet
  graphics->EndScene();
  EXPECT_EQ(Pixel(110, 110), 0xFFFF0000u);
  // "BACK2" holds 0x40800000 here, and its alpha of about 0.25 is applied once more when it is
  // laid over the grey: green 0.75 * 128 = 0x60, red 0.25 * 128 + 0.75 * 128 = 0x80, alpha 0.25 *
  // 64 + 0.75 * 255 = 0xCF.
  ExpectColor(Pixel(210, 110), 0xCF806060u, 2);
  EXPECT_EQ(Pixel(300, 300), 0xFF808080u);  // the back buffer keeps what "BACK2" leaves clear
  graphics->SetBack2Enable(0);
}

TEST_F(Pixels, ClearingTheBackBufferTakesTheViewportATargetClearsWhole) {
  // White goes over the full window while the viewport from SetUp still holds, so that afterwards
  // the black area shows exactly how far the clear reached.
  Fill(0xFFFFFFFFu);
  graphics->SetViewport(32, 16, 384, 448);
  graphics->ClearRenderTarget("DEFAULT");
  auto all = dev->ReadBackBuffer({0, 0, 640, 480});
  for (int y = 0; y < 480; y += 1) {
    for (int x = 0; x < 640; x += 1) {
      bool inside = x >= 32 && x <= 415 && y >= 16 && y <= 463;
      ASSERT_EQ(all[static_cast<size_t>(y) * 640 + x], inside ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
    }
  }
  ASSERT_EQ(list->CreateRenderTarget("X", 64, 64), 1);
  CTextureData* x = list->FindTexture("X");
  graphics->SetRenderTarget("X");
  dev->Clear(gfx::kClearTarget, 0xFF00FF00u, 1.0f);
  graphics->SetRenderTarget("DEFAULT");
  // The target is cleared by name while "DEFAULT" is current, and the current target's name must
  // survive that. The first and last texels are opposite corners; a clear confined to x from 32
  // and y from 16 would leave the first one green.
  graphics->ClearRenderTarget("X");
  auto texels = dev->ReadPixels(x->GetSurface(), {0, 0, 64, 64});
  EXPECT_EQ(texels.front(), 0u);
  EXPECT_EQ(texels.back(), 0u);
  EXPECT_EQ(graphics->GetRenderTargetName(), "DEFAULT");
}

// The device keeps a texture or target that goes for the next one of its size and format, from
// the next frame on: what comes shows none of what went, also when it comes in a frame that is
// not drawn (where the list's own clear of a new target is dropped): its colour 0 and its depth
// 1.0, so that a sprite at depth 0.5 covers it.
TEST_F(Pixels, TexturesAndTargetsMadeWhereOthersOfTheirSizeWentShowOnlyTheirOwnPixels) {
  for (bool drawless : {false, true}) {
    for (bool opaque : {false, true}) {
      SCOPED_TRACE(testing::Message() << (drawless ? "a frame not drawn, " : "a drawn frame, ")
                                      << (opaque ? "opaque targets" : "targets with alpha"));
      ASSERT_EQ(list->CreateRenderTarget("old", 256, 128, opaque), 1);
      graphics->SetRenderTarget("old");
      // Depth 0.0 is the nearest value, so if it survived into the next target, the sprite at 0.5
      // would fail the depth test and its pixels would be missing.
      dev->Clear(gfx::kClearTarget | gfx::kClearZBuffer, 0xFF00FF00u, 0.0f);
      graphics->SetRenderTarget("DEFAULT");
      Solid("red", 64, 32, 0xFFFF0000u);
      ASSERT_EQ(list->DeleteTexture("old"), 1);
      ASSERT_EQ(list->DeleteTexture("red"), 1);
      dev->Present();

      // Must be set around the whole scene and taken back after EndScene, since the sprite drawn
      // further down has to reach the target in both passes.
      graphics->SetDrawless(drawless);
      graphics->BeginScene();
      // Same size and opacity as "old", just as "blue" matches "red", so that both can take over
      // what was given up.
      ASSERT_EQ(list->CreateRenderTarget("new", 256, 128, opaque), 1);
      CTextureData* blue = Solid("blue", 64, 32, 0xFF0000FFu);
      graphics->EndScene();
      graphics->SetDrawless(false);
      CTextureData* target = list->FindTexture("new");
      const auto pixels = dev->ReadPixels(target->GetSurface(), {0, 0, 256, 128});
      ASSERT_EQ(pixels.size(), 256u * 128u);
      for (size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_EQ(pixels[i] & 0x00FFFFFFu, 0u) << i;
        ASSERT_EQ(pixels[i] >> 24, opaque ? 0xFFu : 0u) << i;
      }
      EXPECT_EQ(dev->ReadTexture(blue->GetTexture()), std::vector<uint32_t>(64 * 32, 0xFF0000FFu));

      CTextureData* white = Solid("white", 64, 32, 0xFFFFFFFFu);
      graphics->SetRenderTarget("new");
      graphics->SetBlendMode(1);
      // Without the depth test the sprite would cover the target whatever depth had been left in
      // it, and the check would prove nothing.
      dev->SetRenderState(gfx::kRsZEnable, 1);
      // 64 by 32 scaled by 4 is 256 by 128, and centred on (128, 64) it covers the target exactly.
      white->DrawSprite(0, 0, 64, 32, 128.0f, 64.0f, 0.5f, 4.0f, 4.0f, 0, 0, 0, 0xFFFFFFFFu,
                        0x00FFFFFFu);
      const auto covered = dev->ReadPixels(target->GetSurface(), {0, 0, 256, 128});
      EXPECT_EQ(std::count(covered.begin(), covered.end(), 0xFFFFFFFFu), 256 * 128);
      // The target is unbound before it is deleted, and the Present below ends the frame so that
      // the next pass starts with these pieces given up.
      graphics->SetRenderTarget("DEFAULT");
      for (const char* name : {"new", "blue", "white"}) ASSERT_EQ(list->DeleteTexture(name), 1);
      dev->Present();
    }
  }
}

TEST_F(Pixels, OpaqueBlackOfAColourKeyedImageIsTransparent) {
  dir_.Write("img/key.png", imgtest::Png(2, 1, {0xFF000000u, 0xFFFFFFFFu}));
  ASSERT_EQ(list->LoadTexture("img\\key.png", 0xFF000000, gfx::kFmtA8R8G8B8), 1);
  CTextureData* t = list->FindTexture("img\\key.png");
  Fill(0xFFFF0000u);
  graphics->SetBlendMode(1);
  // Two texels stretched over 20 pixels meet at x = 10. The pixels read, 4 and 15, lie near the
  // middle of each half, away from that seam.
  t->DrawRect(0, 0, 2, 1, 0, 0, 20, 10, 0xFFFFFFFF, 0x00FFFFFF);
  EXPECT_EQ(Pixel(4, 5), 0xFFFF0000u);
  EXPECT_EQ(Pixel(15, 5), 0xFFFFFFFFu);
}

// The failed load is not fatal for later calls: AddSprite reports 0, Draw leaves the black
// background, and the same sprite list works once it is given the name of a texture that exists.
TEST_F(Pixels, AMissingTextureDrawsNothing) {
  EXPECT_EQ(list->LoadTexture("img\\gone.png", 0xFF000000, gfx::kFmtA8R8G8B8), 0);
  CSpriteList sprites(graphics.get());
  sprites.SetTextureName("img\\gone.png");
  EXPECT_EQ(sprites.AddSprite(0, 0, 16, 16, 50, 50, 0, 1, 1, 0, 0, 0, 0xFFFFFFFF, 0), 0);
  sprites.Draw();
  EXPECT_EQ(Pixel(50, 50), 0xFF000000u);
  EXPECT_TRUE(Logged("テクスチャが存在しません(img\\gone.png)"));

  // Batched sprites of a present texture land where their unsnapped corners say.
  Solid("white", 16, 16, 0xFFFFFFFFu);
  sprites.SetTextureName("white");
  graphics->SetBlendMode(1);
  // Centres 50, 70 and 90 with a half size of 8 give columns 42 to 57, 62 to 77 and 82 to 97, in
  // rows 42 to 57. The checks take the first sprite's left edge and the last one's right edge.
  for (int i = 0; i < 3; ++i) sprites.AddSprite(0, 0, 16, 16, 50.0f + 20 * i, 50, 0, 1, 1, 0, 0, 0, 0xFFFFFFFF, 0);
  sprites.Draw();
  EXPECT_EQ(Pixel(42, 42), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(41, 42), 0xFF000000u);
  EXPECT_EQ(Pixel(97, 57), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(98, 57), 0xFF000000u);
}

}  // namespace
