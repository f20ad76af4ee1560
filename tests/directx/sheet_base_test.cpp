// Sheets: the strip's cells for both classes, the transformed strip each draws, a sheet whose
// texture is missing, and the screen sheet's texels along the strip on the GL device.
#include "directx/sheet_base.h"

#include <gtest/gtest.h>

#include "directx/sprite_quad.h"
#include "directx/texture_data.h"
#include "graphics_fixture.h"
#include "platform/clock.h"

namespace {

// Exercises two sheet classes, mostly on a recording device whose logged draws and calls are
// compared with expected numbers, and finally on GL by reading pixels back. A test starts its
// device, makes the texture list and then fills it, in that order, because adding a texture uses
// both. Create lays out untransformed cells around the origin, and Render transforms them and
// issues the draw. Tests clear the device log just before a Render, so what they count comes from
// that call and not from the setup.
class Sheets : public GraphicsFixture {
 protected:
  // Upload gets only a pointer, so texels must hold at least w * h values. A failed ASSERT leaves
  // this helper only, and the calling test carries on.
  void AddTexture(const std::string& name, int w, int h, const std::vector<uint32_t>& texels) {
    auto* t = new CTextureData(graphics.get());
    ASSERT_EQ(t->CreateTexture(w, h, gfx::kFmtA8R8G8B8), 1);
    t->GetTexture()->Upload(texels.data());
    ASSERT_EQ(list->AddTexture(name, t), 1);
  }
  void StartWithTexture() {
    ASSERT_EQ(StartRecording(), 1);
    MakeList();
    AddTexture("tex", 400, 200, std::vector<uint32_t>(400 * 200, 0xFFFFFFFFu));
  }
};

TEST_F(Sheets, FourCellsOfHeight100SitAtMinus50ToPlus25WithEachClassesTextureAxis) {
  StartWithTexture();
  // Source (100, 50)-(300, 150) of 400 x 200: u 0.25..0.75, v 0.25..0.75.
  CSheetBase screen;
  // The width 200.9 shows truncation: GetWidth gives 200 where rounding would give 201, and the
  // corners lie at half of the truncated width, -100 and 100.
  screen.Create(graphics.get(), "tex", 4, 100, 50, 300, 150, 200.9f, 100.0f);
  CSheetBase3D world;
  world.Create(graphics.get(), "tex", 4, 100, 50, 300, 150, 200.9f, 100.0f);
  EXPECT_EQ(screen.GetWidth(), 200);
  EXPECT_EQ(screen.GetHeight(), 100);
  // The span is divided by the number of cells, not by the gaps between them: (0.75 - 0.25) / 4 =
  // 0.125. The last cell therefore stops at 0.625, one step short of the source's edge.
  EXPECT_FLOAT_EQ(screen.GetUStep(), 0.125f);
  EXPECT_FLOAT_EQ(world.GetVStep(), 0.125f);
  ASSERT_EQ(screen.GetCells().size(), 4u);
  ASSERT_EQ(world.GetCells().size(), 4u);
  // Rows are 100 / 4 = 25 apart from -50, so the last lies at 25 and the strip covers only three
  // quarters of the height.
  const float ys[4] = {-50, -25, 0, 25};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const SheetCell& s = screen.GetCells()[i];
    const SheetCell& w = world.GetCells()[i];
    for (const SheetCell* c : {&s, &w}) {
      EXPECT_EQ(c->position[0].x, -100.0f);
      EXPECT_EQ(c->position[1].x, 100.0f);
      EXPECT_EQ(c->position[0].y, ys[i]);
      EXPECT_EQ(c->position[1].y, ys[i]);
      EXPECT_EQ(c->position[0].z, 0.0f);
    }
    EXPECT_EQ(s.position[0].w, 1.0f);
    // Screen: u along the strip, v across it.
    EXPECT_FLOAT_EQ(s.u[0], 0.25f + 0.125f * i);
    EXPECT_FLOAT_EQ(s.u[1], 0.25f + 0.125f * i);
    EXPECT_FLOAT_EQ(s.v[0], 0.25f);
    EXPECT_FLOAT_EQ(s.v[1], 0.75f);
    // World: u across, v along.
    EXPECT_FLOAT_EQ(w.u[0], 0.25f);
    EXPECT_FLOAT_EQ(w.u[1], 0.75f);
    EXPECT_FLOAT_EQ(w.v[0], 0.25f + 0.125f * i);
    EXPECT_FLOAT_EQ(w.v[1], 0.25f + 0.125f * i);
  }
}

TEST_F(Sheets, TheScreenSheetDrawsItsTransformedPairsAsOneStripUnsnapped) {
  StartWithTexture();
  CSheetBase sheet;
  sheet.Create(graphics.get(), "tex", 4, 100, 50, 300, 150, 200.0f, 100.0f);
  device->ClearLog();
  // Quarters and halves are exact in binary floating point, so the positions below can be compared
  // exactly, and any snapping to whole pixels would show.
  sheet.Render(320.25f, 240.5f, 0.5f, 1.0f, 2.0f, 0, 0, 0, 0x80FF0000u, 0x00FFFFFFu);
  ASSERT_EQ(device->draws.size(), 1u);
  const auto& d = device->draws[0];
  EXPECT_EQ(d.kind, "screen");
  EXPECT_EQ(d.type, gfx::kPtTriangleStrip);
  // Four cells give two vertices each, and a strip of 8 vertices makes 8 - 2 = 6 triangles.
  EXPECT_EQ(d.primitives, 6);
  EXPECT_EQ(d.texture, list->LookupTexture("tex")->GetTexture());
  ASSERT_EQ(d.screen.size(), 8u);
  EXPECT_EQ(d.screen[0].x, 220.25f);
  EXPECT_EQ(d.screen[1].x, 420.25f);
  EXPECT_EQ(d.screen[0].y, 140.5f);  // 240.5 + 2 x -50
  EXPECT_EQ(d.screen[7].y, 290.5f);  // 240.5 + 2 x 25
  EXPECT_EQ(d.screen[3].z, 0.5f);
  EXPECT_EQ(d.screen[3].rhw, 1.0f);
  EXPECT_EQ(d.screen[5].diffuse, 0x80FF0000u);
  EXPECT_EQ(d.screen[5].specular, 0x00FFFFFFu);
  // Vertices 6 and 7 are the left and right corners of cell 3, so u is 0.25 + 3 x 0.125.
  EXPECT_FLOAT_EQ(d.screen[6].u, 0.625f);
  EXPECT_FLOAT_EQ(d.screen[7].v, 0.75f);
  // Turned a quarter about z: the first corner (-100, -100 after scaling) goes to (100, -100).
  device->ClearLog();
  sheet.Render(0, 0, 0, 1, 2, 0, 0, 90, 0xFFFFFFFFu, 0);
  // Scaling must come before the turn: turning (-100, -50) first and then doubling y would give
  // (50, -200). The draw must match this transform exactly; only the round numbers below need a
  // tolerance, as the sine and cosine of 90 degrees are inexact.
  dxm::Vec4 want = dxm::TransformPoint({-100, -50, 0}, SpriteTransform(1, 2, 0, 0, 0, 90, 0, 0, 0));
  EXPECT_EQ(device->draws[0].screen[0].x, want.x);
  EXPECT_EQ(device->draws[0].screen[0].y, want.y);
  EXPECT_NEAR(want.x, 100.0f, 1e-3);
  EXPECT_NEAR(want.y, -100.0f, 1e-3);
}

TEST_F(Sheets, TheWorldSheetDrawsUnlitWithAnIdentityWorld) {
  StartWithTexture();
  CSheetBase3D sheet;
  sheet.Create(graphics.get(), "tex", 64, 0, 0, 400, 200, 1000.0f, 1500.0f);
  // A translation is left in place so that the reset to identity can be seen. The vertices arrive
  // already transformed, and a leftover world matrix would move them a second time.
  device->SetTransform(gfx::kTsWorld, dxm::Translation(1, 2, 3));
  device->ClearLog();
  sheet.Render(0, 100, 0, 1, 1, 0, 90, 0, 0xC0FFFFFFu, 0x00FFFFFFu);
  ASSERT_EQ(device->draws.size(), 1u);
  const auto& d = device->draws[0];
  EXPECT_EQ(d.kind, "world");
  EXPECT_EQ(d.primitives, 126);
  ASSERT_EQ(d.world.size(), 128u);
  dxm::Vec4 want = dxm::TransformPoint({-500, -750, 0}, SpriteTransform(1, 1, 0, 0, 90, 0, 0, 100, 0));
  EXPECT_EQ(d.world[0].x, want.x);
  EXPECT_EQ(d.world[0].y, want.y);
  EXPECT_EQ(d.world[0].z, want.z);
  EXPECT_EQ(d.world[0].diffuse, 0xC0FFFFFFu);
  dxm::Matrix world = device->GetTransform(gfx::kTsWorld);
  EXPECT_EQ(world.m[3][0], 0.0f);
  EXPECT_EQ(world.m[0][0], 1.0f);
  // Lighting off for the draw, on after it.
  std::vector<std::string> order;
  for (const std::string& c : device->calls) {
    // rfind with position 0 is a prefix test. Draw entries are cut to ten characters, the length
    // of "Draw world", to drop the details after it.
    if (c.rfind("RS 137 ", 0) == 0) order.push_back(c);
    if (c.rfind("Draw ", 0) == 0) order.push_back(c.substr(0, 10));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"RS 137 0", "Draw world", "RS 137 1"}));
}

TEST_F(Sheets, ASheetWithoutItsTextureOrWithFewerThanTwoCellsDrawsNothing) {
  StartWithTexture();
  CSheetBase missing;
  missing.Create(graphics.get(), "img\\MagicCircle.png", 64, 0, 0, 4092, 63, 256.0f, 256.0f);
  // A missing texture doesn't stop Create from building all the cells; only their texture
  // coordinates stay 0.
  ASSERT_EQ(missing.GetCells().size(), 64u);
  EXPECT_EQ(missing.GetCells()[10].u[0], 0.0f);
  EXPECT_EQ(missing.GetCells()[10].v[1], 0.0f);
  CSheetBase3D missing3d;
  missing3d.Create(graphics.get(), "none", 8, 0, 0, 1, 1, 10.0f, 10.0f);
  CSheetBase one;
  // One cell is just two vertices, too few for a triangle.
  one.Create(graphics.get(), "tex", 1, 0, 0, 10, 10, 10.0f, 10.0f);
  CSheetBase none;
  none.Create(graphics.get(), "tex", 0, 0, 0, 10, 10, 10.0f, 10.0f);
  CSheetBase negative;
  negative.Create(graphics.get(), "tex", -3, 0, 0, 10, 10, 10.0f, 10.0f);
  EXPECT_TRUE(none.GetCells().empty());
  EXPECT_TRUE(negative.GetCells().empty());
  device->ClearLog();
  missing.Render(0, 0, 0, 1, 1, 0, 0, 0, 0xFFFFFFFFu, 0);
  missing3d.Render(0, 0, 0, 1, 1, 0, 0, 0, 0xFFFFFFFFu, 0);
  one.Render(0, 0, 0, 1, 1, 0, 0, 0, 0xFFFFFFFFu, 0);
  none.Render(0, 0, 0, 1, 1, 0, 0, 0, 0xFFFFFFFFu, 0);
  negative.Render(0, 0, 0, 1, 1, 0, 0, 0, 0xFFFFFFFFu, 0);
  // This checks every logged call, not just draws, so a sheet that can't draw must not touch
  // device state either.
  EXPECT_TRUE(device->calls.empty());
  // Once the texture exists the sheet draws (the name is looked up at every draw).
  AddTexture("img\\MagicCircle.png", 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
  missing.Render(0, 0, 0, 1, 1, 0, 0, 0, 0xFFFFFFFFu, 0);
  EXPECT_EQ(device->draws.size(), 1u);
}

TEST_F(Sheets, EachSheetHasItsOwnGeneratorSeededFromTheClock) {
  StartWithTexture();
  plat::FakeClock clock(12345);
  plat::SetProcessClock(&clock);
  CSheetBase a, b;
  a.Create(graphics.get(), "tex", 2, 0, 0, 1, 1, 1.0f, 1.0f);
  b.Create(graphics.get(), "tex", 2, 0, 0, 1, 1, 1.0f, 1.0f);
  // The process-wide pointer must be cleared before the local clock is destroyed at the end of the
  // test, or it would dangle.
  plat::SetProcessClock(nullptr);
  MersenneTwister reference(12345);
  uint32_t first = reference.GenRand();
  EXPECT_EQ(a.GetRandom()->GenRand(), first);
  // A generator shared by both sheets would give its second number here, since a has already taken
  // the first.
  EXPECT_EQ(b.GetRandom()->GenRand(), first);
}

TEST_F(Sheets, TheScreenSheetShowsTheTextureAlongTheStripUpToItsLastStep) {
  StartGl();
  MakeList();
  gfx::Device* dev = graphics->GetDevice();
  graphics->SetViewport(0, 0, 640, 480);
  graphics->SetTextureFilter(5);
  graphics->SetBlendMode(0);
  dev->SetRenderState(gfx::kRsLighting, 0);
  // Four texels along u: red, green, blue, white.
  AddTexture("strip", 4, 1, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  CSheetBase sheet;
  sheet.Create(graphics.get(), "strip", 4, 0, 0, 4, 1, 100.0f, 100.0f);
  dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
  // Opaque black differs from all four texels, so a black pixel below means that the strip did not
  // cover it.
  dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
  sheet.Render(320, 240, 0, 1, 1, 0, 0, 0, 0xFFFFFFFFu, 0x00FFFFFFu);
  auto pixel = [&](int x, int y) { return dev->ReadBackBuffer({x, y, 1, 1})[0]; };
  // The strip runs from y 190 to 265 with u from 0 to 0.75: the white texel never shows.
  EXPECT_EQ(pixel(320, 195), 0xFFFF0000u);
  // At y 225 the strip is 35 / 75 of the way down, so u is about 0.35, inside the second texel
  // (0.25 to 0.5). In the same way y 255 gives about 0.65, the third.
  EXPECT_EQ(pixel(320, 225), 0xFF00FF00u);
  EXPECT_EQ(pixel(320, 255), 0xFF0000FFu);
  EXPECT_EQ(pixel(320, 270), 0xFF000000u);
  EXPECT_EQ(pixel(320, 185), 0xFF000000u);
  // The strip spans x 270 to 370: 271 and 368 lie just inside its edges, and 265 lies outside.
  EXPECT_EQ(pixel(271, 225), 0xFF00FF00u);
  EXPECT_EQ(pixel(368, 225), 0xFF00FF00u);
  EXPECT_EQ(pixel(265, 225), 0xFF000000u);
}

}  // namespace
