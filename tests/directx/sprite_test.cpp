// Quad geometry of the immediate draws and of the sprite batch, on the recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "directx/sprite_list.h"
#include "directx/sprite_quad.h"
#include "directx/texture_data.h"
#include "graphics_fixture.h"

namespace {

// Gives each test a recording device and a texture list that holds one 256 x 128 texture under the
// name "tex". Both sizes are powers of two, so a texture coordinate such as 32 / 256 is exact in a
// float and can be compared with EXPECT_EQ.
class Sprites : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
    // texture.
    ASSERT_EQ(StartRecording(), 1);
    MakeList(0);
    auto* t = new CTextureData;
    ASSERT_EQ(t->CreateTexture(256, 128, gfx::kFmtA8R8G8B8), 0);  // no graphics object yet
    t->SetGraphics(graphics.get());
    ASSERT_EQ(t->CreateTexture(256, 128, gfx::kFmtA8R8G8B8), 1);
    ASSERT_EQ(list->AddTexture("tex", t), 1);
    texture = t;
    // Drops the calls and draws logged during setup, so a test can count its own draws from zero.
    device->ClearLog();
  }
  // The pointer leads into the newest entry of the recorded draws. Fetch it again after each draw,
  // because the list grows and the newest entry is then another one.
  const gfx::ScreenVertex* LastQuad() {
    EXPECT_FALSE(device->draws.empty());
    return device->draws.back().screen.data();
  }
  // Set only after the list has accepted the texture. Tests that delete "tex" from the list do not
  // use this pointer afterwards.
  CTextureData* texture = nullptr;
};

// An immediate sprite takes its centre. Half the size is subtracted first, then the edge is
// truncated to an integer and moved back by half a pixel: 100.7 - 16 = 84.7, then 84, then 83.5.
// The right edge goes 116.7, 116, 115.5.
TEST_F(Sprites, ImmediateSpritesAreSnappedToPixelCentres) {
  texture->DrawSprite(0, 0, 32, 32, 100.7f, 50.2f, 0.25f, 1, 1, 0, 0, 0, 0x80FFFFFF, 0x00FFFFFF);
  ASSERT_EQ(device->draws.size(), 1u);
  // The corners run top left, top right, bottom left, bottom right, so a strip of two triangles
  // covers the quad without repeating a vertex.
  EXPECT_EQ(device->draws[0].type, gfx::kPtTriangleStrip);
  EXPECT_EQ(device->draws[0].primitives, 2);
  EXPECT_EQ(device->draws[0].texture, texture->GetTexture());
  const gfx::ScreenVertex* q = LastQuad();
  EXPECT_EQ(q[0].x, 83.5f);
  EXPECT_EQ(q[1].x, 115.5f);
  EXPECT_EQ(q[0].y, 33.5f);
  EXPECT_EQ(q[2].y, 65.5f);
  EXPECT_EQ(q[3].x, 115.5f);
  EXPECT_EQ(q[3].y, 65.5f);
  EXPECT_EQ(q[0].z, 0.25f);
  EXPECT_EQ(q[0].rhw, 1.0f);
  EXPECT_EQ(q[0].diffuse, 0x80FFFFFFu);
  EXPECT_EQ(q[1].u, 32.0f / 256.0f);
  EXPECT_EQ(q[2].v, 32.0f / 128.0f);

  // Odd sizes lose a pixel to the integer halves; left of 0 truncation goes up.
  texture->DrawSprite(0, 0, 33, 32, 10.0f, 10.0f, 0, 1, 1, 0, 0, 0, 0xFFFFFFFF, 0);
  // 33 / 2 is 16 in integers, so the edges lie 16 to either side of the centre and the quad is 32
  // wide.
  EXPECT_EQ(LastQuad()[1].x - LastQuad()[0].x, 32.0f);
  texture->DrawSprite(0, 0, 8, 8, 0.3f, 0.0f, 0, 1, 1, 0, 0, 0, 0xFFFFFFFF, 0);
  // Shows that the edge is truncated and not the centre: 0.3 - 4 = -3.7 becomes -3 and then -3.5,
  // while truncating the centre first would give -4.5.
  EXPECT_EQ(LastQuad()[0].x, -3.5f);  // -3.7 toward zero

  // DrawRect takes the edges themselves instead of a centre, and the same half pixel comes off:
  // left 10 becomes 9.5, bottom 40 becomes 39.5. It takes no depth argument, and its corners come
  // out at z 1.
  texture->DrawRect(0, 0, 16, 16, 10, 20, 30, 40, 0xFFFFFFFF, 0x00FFFFFF);
  EXPECT_EQ(LastQuad()[0].x, 9.5f);
  EXPECT_EQ(LastQuad()[3].y, 39.5f);
  EXPECT_EQ(LastQuad()[0].z, 1.0f);

  // The rectangle is relative to the position and is scaled before it is added: x runs from 100 -
  // 4 * 2 = 92 to 108, and the bottom is 100 + 20 * 1 = 120, each less half a pixel.
  texture->DrawSpriteRect(0, 0, 16, 16, -4, 0, 4, 20, 100.0f, 100.0f, 0, 2, 1, 0, 0, 0, 0xFFFFFFFF, 0);
  EXPECT_EQ(LastQuad()[0].x, 91.5f);
  EXPECT_EQ(LastQuad()[3].x, 107.5f);
  EXPECT_EQ(LastQuad()[3].y, 119.5f);
}

TEST_F(Sprites, BatchedSpritesKeepTheirExactCorners) {
  CSpriteList sprites(graphics.get());
  sprites.SetTextureName("tex");
  ASSERT_EQ(sprites.AddSprite(0, 0, 32, 32, 100.7f, 50.2f, 0, 1, 1, 0, 0, 0, 0xFFFFFFFF, 0), 1);
  const SpriteRecord& r = sprites.GetLastRecord();
  // Neither truncation nor the half pixel is applied here: 100.7 - 16 stays 84.7. The comparison
  // allows for float rounding of that subtraction.
  EXPECT_FLOAT_EQ(r.corner[0].x, 84.7f);
  EXPECT_FLOAT_EQ(r.corner[3].x, 116.7f);
  EXPECT_FLOAT_EQ(r.corner[0].y, 34.2f);
  EXPECT_FLOAT_EQ(r.corner[3].y, 66.2f);
  // Six vertices, corners 0 1 2 3 2 1.
  const gfx::ScreenVertex* v = sprites.GetVertices();
  // The batch is a triangle list, so the quad is written as triangles 0 1 2 and 3 2 1, which share
  // the edge between corners 1 and 2.
  const int order[6] = {0, 1, 2, 3, 2, 1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, r.corner[order[i]].x) << i;
    EXPECT_EQ(v[i].u, r.u[order[i]]) << i;
  }
  ASSERT_EQ(sprites.AddRect(0, 0, 16, 16, 10, 20, 30, 40, 0xFFFFFFFF, 0), 1);
  // AddRect puts its corners at z 0.5, unlike the 1 of the immediate DrawRect, and keeps the left
  // edge at exactly 10.
  EXPECT_EQ(sprites.GetLastRecord().corner[0].z, 0.5f);
  EXPECT_EQ(sprites.GetLastRecord().corner[0].x, 10.0f);

  // A quarter roll of a 32 x 16 sprite about (100, 100): corner 0 goes to (108, 84).
  sprites.AddSprite(0, 0, 32, 16, 100, 100, 0, 1, 1, 0, 0, 90, 0xFFFFFFFF, 0);
  // Corner 0 starts at (-16, -8) from the centre. A roll of 90 sends (x, y) to (-y, x), here (8,
  // -16), which is clockwise on a screen whose y points down.
  EXPECT_NEAR(sprites.GetLastRecord().corner[0].x, 108.0f, 1e-4f);
  EXPECT_NEAR(sprites.GetLastRecord().corner[0].y, 84.0f, 1e-4f);
  // Yaw about the vertical axis narrows it.
  sprites.AddSprite(0, 0, 32, 16, 100, 100, 0, 1, 1, 60, 0, 0, 0xFFFFFFFF, 0);
  // The width shrinks by the cosine of the yaw: 32 * cos 60 = 16.
  EXPECT_NEAR(sprites.GetLastRecord().corner[1].x - sprites.GetLastRecord().corner[0].x, 16.0f, 1e-4f);
  EXPECT_EQ(sprites.GetSpriteCount(), 4);

  sprites.Draw(0, 0, 1);
  ASSERT_EQ(device->draws.size(), 1u);
  EXPECT_EQ(device->draws[0].type, gfx::kPtTriangleList);
  // Four sprites of two triangles and six vertices each go out in a single draw, and drawing them
  // empties the batch.
  EXPECT_EQ(device->draws[0].primitives, 8);
  EXPECT_EQ(device->draws[0].screen.size(), 24u);
  EXPECT_EQ(sprites.GetSpriteCount(), 0);
  device->ClearLog();
  sprites.Draw();
  EXPECT_TRUE(device->draws.empty());  // an empty batch draws nothing
}

TEST_F(Sprites, AJoinedQuadTakesTheLastQuadsCornersEvenAfterADraw) {
  CSpriteList sprites(graphics.get());
  sprites.SetTextureName("tex");
  sprites.AddSprite(0, 0, 32, 32, 200, 200, 0, 1, 1, 0, 0, 30, 0xFFFFFFFF, 0);
  // Taken as a copy, because the next add replaces the last record while the old corners are still
  // needed for comparison.
  SpriteRecord last = sprites.GetLastRecord();
  // Draw empties the batch, yet the corners of the last quad have to outlive it for the join that
  // follows.
  sprites.Draw();
  // The numbers 0, 1, 2, 3 tie the old corners 0 and 1 to the new corners 2 and 3. The joined
  // corners ignore the new quad's own position and its roll of 10.
  ASSERT_EQ(sprites.AddSpriteRectAt(64, 0, 96, 32, -16, -40, 16, 0, 0, 1, 2, 3, 200, 160, 0, 0, 10,
                                    0xFFFFFFFF, 0),
            1);
  const SpriteRecord& r = sprites.GetLastRecord();
  // The new bottom edge is the old top edge, in position and u; v stays its own.
  EXPECT_EQ(r.corner[2].x, last.corner[0].x);
  EXPECT_EQ(r.corner[2].y, last.corner[0].y);
  EXPECT_EQ(r.corner[3].x, last.corner[1].x);
  EXPECT_EQ(r.corner[3].w, last.corner[1].w);
  EXPECT_EQ(r.u[2], last.u[0]);
  EXPECT_EQ(r.u[3], last.u[1]);
  EXPECT_EQ(r.v[2], 32.0f / 128.0f);
  // Corner 0 is not joined, so it keeps the u of its own source rectangle, 64 / 256.
  EXPECT_EQ(r.u[0], 64.0f / 256.0f);
  EXPECT_EQ(r.corner[0].z, 1.0f);
  // Out-of-range corner numbers join nothing.
  sprites.AddSpriteRectAt(0, 0, 8, 8, 0, 0, 8, 8, 7, -1, 9, 4, 0, 0, 0, 0, 0, 0xFFFFFFFF, 0);
  // With no join the corner stays at its own place, position 0 plus right edge 8.
  EXPECT_EQ(sprites.GetLastRecord().corner[3].x, 8.0f);
}

TEST_F(Sprites, AMissingTextureAppendsNothingAndKeepsTheBatch) {
  CSpriteList sprites(graphics.get());
  sprites.SetTextureName("tex");
  sprites.AddSprite(0, 0, 16, 16, 10, 10, 0, 1, 1, 0, 0, 0, 0xFFFFFFFF, 0);
  sprites.AddSprite(0, 0, 16, 16, 20, 10, 0, 1, 1, 0, 0, 0, 0xFFFFFFFF, 0);
  auto* kept = new CTextureData(graphics.get());
  ASSERT_EQ(kept->CreateTexture(256, 128, gfx::kFmtA8R8G8B8), 1);
  list->DeleteTexture("tex");
  // The name is looked up on each add. A failed add returns 0, logs the name and leaves the two
  // earlier sprites in place.
  EXPECT_EQ(sprites.AddSprite(0, 0, 16, 16, 30, 10, 0, 1, 1, 0, 0, 0, 0xFFFFFFFF, 0), 0);
  EXPECT_TRUE(Logged("テクスチャが存在しません(tex)"));
  sprites.Draw();
  EXPECT_TRUE(device->draws.empty());
  // A draw that finds no texture must not empty the batch, or the sprites would be lost before the
  // texture returns.
  EXPECT_EQ(sprites.GetSpriteCount(), 2);
  list->AddTexture("tex", kept);
  sprites.Draw();
  ASSERT_EQ(device->draws.size(), 1u);
  // Both waiting sprites go out, two triangles each, with the texture that now bears the name.
  EXPECT_EQ(device->draws[0].primitives, 4);
  EXPECT_EQ(device->draws[0].texture, kept->GetTexture());
}

TEST_F(Sprites, TheBatchGrowsPastItsFirstCapacityAndKeepsTheOrder) {
  CSpriteList sprites(graphics.get());
  sprites.SetTextureName("tex");
  const int count = 50000;  // beyond the 43,861 of the first allocation
  for (int i = 0; i < count; ++i) {
    // The low 24 bits of the colour carry the sprite's index, so a lost or reordered sprite shows
    // up in the vertices.
    sprites.AddSprite(0, 0, 16, 16, static_cast<float>(i % 640), static_cast<float>(i / 640), 0,
                      1, 1, 0, 0, 0, 0xFF000000u | static_cast<uint32_t>(i), 0);
  }
  sprites.Draw();
  ASSERT_EQ(device->draws.size(), 1u);
  EXPECT_EQ(device->draws[0].primitives, 2 * count);
  const auto& v = device->draws[0].screen;
  ASSERT_EQ(v.size(), static_cast<size_t>(6 * count));
  EXPECT_EQ(v[0].diffuse, 0xFF000000u);
  // Indices start at 0, so sprite 43861 is the first one beyond the initial capacity, and its
  // vertices begin at 6 * 43861.
  EXPECT_EQ(v[6 * 43861].diffuse, 0xFF000000u | 43861u);
  EXPECT_EQ(v.back().diffuse, 0xFF000000u | static_cast<uint32_t>(count - 1));
  // The sixth vertex is corner 1, the right edge: 49999 % 640 = 79, plus half the width of 16,
  // gives 87.
  EXPECT_FLOAT_EQ(v.back().x, static_cast<float>((count - 1) % 640) + 8.0f);
}

// A turn kept from sprite to sprite (its cos and sin computed again only when the angle's bits
// change) and the batch's kept texture coordinates give every sprite the very bits of a fresh
// computation: angles that repeat, change, turn to -0 or to NaN, and source rectangles that
// come back in any order, more of them than the batch keeps.
TEST_F(Sprites, AKeptTurnAndKeptTextureCoordinatesGiveTheFreshBits) {
  CSpriteList sprites(graphics.get());
  sprites.SetTextureName("tex");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float angles[] = {0.0f, 0.0f, 30.0f, 30.0f, -0.0f, -0.0f, 45.5f, 45.5f, nan, nan,
                          0.0f, 359.9f, -90.0f, -90.0f, 1e-30f, 30.0f};
  std::vector<SourceRect> rects;
  // Widths run from 10 to 14, so the odd ones also exercise the integer halving.
  for (int i = 0; i < 40; ++i) rects.push_back({i * 3, i % 7, i * 3 + 10 + i % 5, i % 7 + 12});
  // Declared outside the loops so that it carries its cosine and sine from one sprite to the next.
  // Inside them, nothing would be reused and the test would prove nothing.
  SpriteTurn turn;
  std::vector<gfx::ScreenVertex> want;
  int n = 0;
  for (int round = 0; round < 3; ++round) {
    for (float angle : angles) {
      // Adding the round makes earlier rectangles return: n = 0 in round 0 and n = 17 in round 1
      // (17 * 7 + 1 = 120) both pick rectangle 0.
      const SourceRect& r = rects[static_cast<size_t>((n * 7 + round) % 40)];
      float x = 10.25f + static_cast<float>(n), y = 200.5f - static_cast<float>(n);
      turn.Set(angle);
      ASSERT_EQ(sprites.AddTurnedSprite(r, x, y, 0.5f, 1.5f, 0.75f, turn, 0xFF102030u, 0x00FFFFFFu), 1);
      dxm::Vec4 c[4];
      float hw = static_cast<float>((r.right - r.left) / 2), hh = static_cast<float>((r.bottom - r.top) / 2);
      // The expected corners come from the plain angle, without the kept turn, and with the half
      // sizes taken in integers as the batch does.
      TurnedQuad(-hw, -hh, hw, hh, 0.5f, 1.5f, 0.75f, angle, x, y, c);
      float u[4], v[4];
      QuadTexCoords(r, 256, 128, u, v);
      static constexpr int kOrder[6] = {0, 1, 2, 3, 2, 1};
      for (int k : kOrder) want.push_back({c[k].x, c[k].y, c[k].z, c[k].w, 0xFF102030u, 0x00FFFFFFu, u[k], v[k]});
      ++n;
    }
  }
  ASSERT_EQ(sprites.GetSpriteCount(), n);
  // Compares bytes because == would treat -0 as equal to 0 and NaN as different from itself.
  EXPECT_EQ(std::memcmp(sprites.GetVertices(), want.data(), want.size() * sizeof want[0]), 0);
  // The same as AddSprite with the first two angles 0.
  CSpriteList plain(graphics.get());
  plain.SetTextureName("tex");
  n = 0;
  for (int round = 0; round < 3; ++round) {
    for (float angle : angles) {
      const SourceRect& r = rects[static_cast<size_t>((n * 7 + round) % 40)];
      plain.AddSprite(r.left, r.top, r.right, r.bottom, 10.25f + static_cast<float>(n),
                      200.5f - static_cast<float>(n), 0.5f, 1.5f, 0.75f, 0, 0, angle, 0xFF102030u,
                      0x00FFFFFFu);
      ++n;
    }
  }
  EXPECT_EQ(std::memcmp(plain.GetVertices(), want.data(), want.size() * sizeof want[0]), 0);
  // The last record is the last quad's corners.
  const SpriteRecord& last = plain.GetLastRecord();
  // The last six vertices are corners 0 1 2 3 2 1, which puts corner 3 third from the end. The
  // last angle is 30, so these values are ordinary numbers and == works.
  const gfx::ScreenVertex& w3 = want[want.size() - 3];  // corner 3
  EXPECT_EQ(last.corner[3].x, w3.x);
  EXPECT_EQ(last.v[3], w3.v);
  EXPECT_EQ(last.diffuse, 0xFF102030u);
}

// The batch keeps texture coordinates for the texture size they were computed for: a texture
// made again at another size (the list unchanged) or another texture of another size under the
// name gives every rectangle its coordinates on the new size, the rectangle (-1, -1, -1, -1) as
// well as any other.
TEST_F(Sprites, KeptTextureCoordinatesFollowTheTexturesSize) {
  CSpriteList sprites(graphics.get());
  sprites.SetTextureName("tex");
  const SourceRect kRects[] = {{-1, -1, -1, -1}, {16, 8, 48, 40}, {0, 0, 256, 128}};
  SpriteTurn turn;
  turn.Set(30.0f);
  auto check = [&](int width, int height, const char* when) {
    for (const SourceRect& r : kRects) {
      ASSERT_EQ(sprites.AddTurnedSprite(r, 40.0f, 60.0f, 0.5f, 1.0f, 1.0f, turn, 0xFFFFFFFFu, 0), 1);
      const SpriteRecord& got = sprites.GetLastRecord();
      float u[4], v[4];
      QuadTexCoords(r, width, height, u, v);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(got.u[k], u[k]) << when << " rect " << r.left << "," << r.top << " corner " << k;
        EXPECT_EQ(got.v[k], v[k]) << when << " rect " << r.left << "," << r.top << " corner " << k;
      }
    }
  };
  check(256, 128, "first");
  // Same size again, so coordinates kept from the first pass must still be right.
  check(256, 128, "kept");
  // Recreates the same object, so neither the name nor the list entry changes and only the size
  // can reveal it. For the rectangle starting at (16, 8), u goes from 16 / 256 to 16 / 512 and v
  // from 8 / 128 to 8 / 64.
  ASSERT_EQ(texture->CreateTexture(512, 64, gfx::kFmtA8R8G8B8), 1);
  check(512, 64, "made again");
  list->DeleteTexture("tex");
  auto* other = new CTextureData(graphics.get());
  ASSERT_EQ(other->CreateTexture(128, 256, gfx::kFmtA8R8G8B8), 1);
  ASSERT_EQ(list->AddTexture("tex", other), 1);
  check(128, 256, "replaced");
  sprites.Draw();
  ASSERT_EQ(device->draws.size(), 1u);
  // The texture is found by name at draw time, so the sprites added under the earlier textures are
  // drawn with the newest one too.
  EXPECT_EQ(device->draws[0].texture, other->GetTexture());
}

TEST_F(Sprites, AWorldQuadDrawsUnlitAndLeavesItsTransform) {
  // Lighting is switched on first so that the draw has something to turn off and restore. Clearing
  // the log then leaves only the calls of the draw itself.
  device->SetRenderState(gfx::kRsLighting, 1);
  device->ClearLog();
  texture->DrawSprite3D(0, 0, 64, 32, -32, -16, 32, 16, 10, 20, 30, 2, 2, 2, 0, 90, 0, 0xFFFFFFFF, 0);
  ASSERT_EQ(device->draws.size(), 1u);
  EXPECT_EQ(device->draws[0].kind, "world");
  EXPECT_EQ(device->calls.front(), "RS 137 0");
  EXPECT_EQ(device->calls.back(), "RS 137 1");
  const auto& w = device->draws[0].world;
  // The vertices keep the local rectangle as passed in. Position, scale and rotation are found
  // only in the world matrix, which stays set on the device after the draw.
  EXPECT_EQ(w[0].x, -32.0f);
  EXPECT_EQ(w[3].y, 16.0f);
  EXPECT_EQ(w[3].z, 0.0f);
  EXPECT_EQ(w[3].u, 0.25f);
  dxm::Matrix world = device->GetTransform(gfx::kTsWorld);
  EXPECT_EQ(world.m[3][0], 10.0f);
  // Pitch 90: y goes to z, scaled by 2.
  dxm::Vec4 p = dxm::TransformPoint({0, 1, 0}, world);
  // The point (0, 1, 0) is scaled to (0, 2, 0), pitched to (0, 0, 2) and moved by 30, so 2 remains
  // after the 30 is taken off.
  EXPECT_NEAR(p.z - 30.0f, 2.0f, 1e-4f);
}

}  // namespace

TEST(SpriteQuad, AQuadTurnedAboutTheScreensAxisAloneHasTheGeneralTransformsNumbers) {
  // Serves as angle, scale and position alike, so the zero also gives a quad without width and the
  // negative values give mirrored ones.
  const float kValues[] = {0.0f, 1.0f, -1.0f, 0.5f, 3.25f, -17.75f, 90.0f, 123.456f, 359.9f};
  int compared = 0;
  for (float angle : kValues) {
    for (float scale : kValues) {
      for (float pos : kValues) {
        dxm::Matrix m = SpriteTransform(scale, 1.5f, 0.0f, 0.0f, 0.0f, angle, pos, 2 * pos, 0.5f);
        dxm::Vec4 general[4], turned[4];
        TransformQuad(-9, -7, 9, 7, 0.5f, m, general);
        TurnedQuad(-9, -7, 9, 7, 0.5f, scale, 1.5f, angle, pos, 2 * pos, turned);
        for (int k = 0; k < 4; ++k) {
          // Equal as numbers (a zero may differ in its sign only).
          ASSERT_EQ(turned[k].x, general[k].x) << angle << " " << scale << " " << pos << " " << k;
          ASSERT_EQ(turned[k].y, general[k].y);
          ASSERT_EQ(turned[k].z, general[k].z);
          ASSERT_EQ(turned[k].w, general[k].w);
          ++compared;
        }
      }
    }
  }
  // Makes sure that every combination was really compared, 2916 corners in all.
  EXPECT_EQ(compared, 9 * 9 * 9 * 4);
}
