// The text service: texture and content sizes, where the ink lands (read back from the real GL
// device), the gradient per line, wrapped texts, DrawText on the back buffer, the filter it
// leaves, the font arguments, a missing font, oversized texts and the fall-back image.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "graphics_fixture.h"
#include "platform/txt_block_fonts.h"

namespace {

// Runs the text service on one of two devices: the recording one for sizes, states and refusals,
// the GL one where texels or back buffer pixels are read back. A test starts its device first and
// then calls MakeText, which builds the service on the fixture's graphics object. With block fonts
// a character fills its whole cell, so exact colours at exact places can be checked; with the real
// faces the tests check where ink may lie and that there is enough of it. Textures handed back
// belong to the test, which deletes them or keeps them in a unique_ptr.
std::string Sjis(const char* utf8) { return cp932::FromUtf8(utf8); }

// The A4R4G4B4 texel of a colour, as read back in 32 bits (each nibble doubled).
uint32_t Expand4444(int r, int g, int b) {
  // Drops the low four bits and repeats the nibble: 160 gives 10, read back as 170 (0xAA).
  auto n = [](int c) { return static_cast<uint32_t>(c >> 4) * 17u; };
  return 0xFF000000u | n(r) << 16 | n(g) << 8 | n(b);
}

class TextTextureTest : public GraphicsFixture {
 protected:
  void TearDown() override {
    // The service was built on the fixture's raw graphics pointer, so it goes while the fixture is
    // still whole.
    text.reset();
    GraphicsFixture::TearDown();
  }
  void MakeText(bool blocks) {
    text = std::make_unique<CTextTexture>(graphics.get());
    if (blocks) text->SetFontSource(&fonts);
  }
  // Level 0 of a texture read back: 0xAARRGGBB per texel, rows top first.
  std::vector<uint32_t> Texels(CTextureData* t) {
    return graphics->GetDevice()->ReadTexture(t->GetTexture());
  }

  // Stands before text, which is given its address: members are destroyed in reverse order, so the
  // font source outlives its user.
  txt::BlockFontSource fonts;
  std::unique_ptr<CTextTexture> text;
};

TEST(TextTextureRules, BitmapSidesAreTheNextPowerOfTwoStrictlyAbove) {
  // An exact power of two moves on to the next one (128 gives 256, 127 gives 128), and 2 is the
  // least side, for zero and negative lengths too.
  const int32_t cases[][2] = {{0, 2},     {1, 2},     {2, 4},     {3, 4},     {24, 32},
                              {100, 128}, {127, 128}, {128, 256}, {255, 256}, {256, 512},
                              {-5, 2}};
  for (const auto& c : cases) EXPECT_EQ(CTextTexture::BitmapSide(c[0]), c[1]) << c[0];
}

TEST(TextTextureRules, WeightsAndColours) {
  EXPECT_EQ(CTextTexture::FontWeight(1), 700);
  EXPECT_EQ(CTextTexture::FontWeight(0), 400);
  // Just 0 and 1 have a weight of their own; the values tried on either side of them give 0.
  EXPECT_EQ(CTextTexture::FontWeight(2), 0);
  EXPECT_EQ(CTextTexture::FontWeight(-1), 0);
  CTextTexture t(nullptr);
  // The answer is the last argument, the blue of the second colour.
  EXPECT_EQ(t.SetColors(1, 64, 64, 255, 255, 255, 77), 77);
}

TEST_F(TextTextureTest, TheFontIsAskedForWithTheArgumentsAsGdiBytes) {
  ASSERT_EQ(StartRecording(), 1);
  MakeText(true);
  struct Case {
    int size, face, weight, italic, underline;
    txt::FontSpec want;
  } cases[] = {
      {24, 0, 1, 0, 0, {txt::kFaceMincho, 24, 700, false, false}},
      {16, 1, 0, 1, 1, {txt::kFaceGothic, 16, 400, true, true}},
      {-12, 5, 3, 256, 0x101, {txt::kFaceGothic, -12, 0, false, true}},  // bytes: 256 is 0
  };
  // The third row is the odd one: the height keeps its minus sign, face 5 gives Gothic, weight 3
  // gives 0, and the low byte of the flags decides, so 256 is off and 0x101 is on.
  for (const Case& c : cases) {
    delete text->CreateTexture("a", c.size, c.face, c.weight, c.italic, c.underline);
    const txt::FontSpec& got = fonts.last_spec;
    EXPECT_EQ(got.face, c.want.face);
    EXPECT_EQ(got.height, c.want.height);
    EXPECT_EQ(got.weight, c.want.weight);
    EXPECT_EQ(got.italic, c.want.italic);
    EXPECT_EQ(got.underline, c.want.underline);
  }
}

TEST_F(TextTextureTest, TextureAndContentSizes) {
  ASSERT_EQ(StartRecording(), 1);
  MakeText(true);
  // A double-byte character is as wide as the size and a single-byte one half of it: three at 24
  // give 72, and the sides strictly above 72 and 24 are 128 and 32. Size 0 falls back to a height
  // of 12, hence 6 by 12 for one letter.
  struct Case {
    const char* text;
    int size;
    int content_w, content_h, tex_w, tex_h;
  } cases[] = {
      {"テスト", 24, 72, 24, 128, 32},
      {"abcdefghijklmnop", 16, 128, 16, 256, 32},  // exactly 128 wide
      {"", 24, 0, 24, 2, 32},                       // zero width still gives 2
      {"a", 0, 6, 12, 8, 16},                       // the default height
  };
  for (const Case& c : cases) {
    std::unique_ptr<CTextureData> t(text->CreateTexture(Sjis(c.text), c.size, 1, 0, 0, 0));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->GetTexture(), nullptr);
    EXPECT_EQ(t->GetContentWidth(), c.content_w) << c.text;
    EXPECT_EQ(t->GetContentHeight(), c.content_h) << c.text;
    EXPECT_EQ(t->GetWidth(), c.tex_w) << c.text;
    EXPECT_EQ(t->GetHeight(), c.tex_h) << c.text;
    EXPECT_EQ(t->GetTexture()->Width(), c.tex_w);
    EXPECT_EQ(t->GetTexture()->Height(), c.tex_h);
    EXPECT_EQ(t->GetFormat(), gfx::kFmtA4R4G4B4);
    EXPECT_EQ(text->GetLineHeight(), c.content_h);
  }
}

TEST_F(TextTextureTest, EveryTextLeavesStageZeroUnfiltered) {
  ASSERT_EQ(StartRecording(), 1);
  MakeText(true);
  // A filter is set before each of the two creations, so that finding none afterwards is the work
  // of the creation and not left over from the one before.
  graphics->SetTextureFilter(6);
  delete text->CreateTexture("a", 16, 1, 0, 0, 0);
  EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssMinFilter), gfx::kTexfNone);
  EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssMagFilter), gfx::kTexfNone);
  graphics->SetTextureFilter(6);
  delete text->CreateTextureWrapped("a", 0, 0, 100, 100, 16, 1, 0, 0, 0);
  EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssMinFilter), gfx::kTexfNone);
}

TEST_F(TextTextureTest, ATextOfTheRealFontLandsInsideItsExtent) {
  StartGl();
  MakeText(false);
  // With 0 as the first argument the colours do not count: the ink checked below is opaque white
  // although the colours passed are all 0.
  text->SetColors(0, 0, 0, 0, 0, 0, 0);
  std::unique_ptr<CTextureData> t(text->CreateTexture(Sjis("テスト"), 24, 1, 0, 0, 0));
  ASSERT_EQ(t->GetWidth(), 128);
  ASSERT_EQ(t->GetHeight(), 32);
  ASSERT_EQ(t->GetContentWidth(), 72);
  ASSERT_EQ(t->GetContentHeight(), 24);
  std::vector<uint32_t> texels = Texels(t.get());
  ASSERT_EQ(texels.size(), 128u * 32u);
  int ink[3] = {0, 0, 0};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 128; ++x) {
      uint32_t v = texels[static_cast<size_t>(y) * 128 + x];
      // Real glyphs have no half-covered edge texels here: a texel is either clear or full white.
      ASSERT_TRUE(v == 0 || v == 0xFFFFFFFFu) << x << "," << y;
      if (v == 0) continue;
      // Besides checking the extent, this keeps the index below in range: it leaves the test
      // before x / 24 could reach 3.
      ASSERT_LT(x, 72) << y;
      ASSERT_LT(y, 24) << x;
      ++ink[x / 24];
    }
  }
  // One count for each 24-pixel cell, so a single missing character fails even if the others have
  // plenty of ink.
  for (int n : ink) EXPECT_GT(n, 20);
}

// A file name as the script detail shows it: the underscore and the descenders of the real
// faces end inside the text's cell at every size (the faces' own descent is rounded short, so
// their lowest row once fell just below it), and the underscore's ink is there, in its own
// columns, in the lower part of the cell.
TEST_F(TextTextureTest, UnderscoresAndDescendersOfTheRealFacesFallInsideTheCell) {
  StartGl();
  MakeText(false);
  gfx::Device* dev = graphics->GetDevice();
  graphics->SetViewport(0, 0, 640, 480);
  dev->SetRenderState(gfx::kRsLighting, 0);
  graphics->SetBlendMode(1);
  text->SetColors(0, 0, 0, 0, 0, 0, 0);
  constexpr int kX = 100, kY = 50;
  for (int face : {0, 1}) {
    for (int size : {12, 14, 16, 18, 20, 24, 32}) {
      SCOPED_TRACE("face " + std::to_string(face) + " size " + std::to_string(size));
      // Half-width characters are half the size wide (even sizes: whole columns): "ab" before
      // the underscore, "gjy," after.
      const int half = size / 2;
      // Wipes the text of the round before, so that every pixel that is not black belongs to this
      // face and size.
      dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
      text->DrawText("ab_gjy,", kX, kY, size, 0xFFFFFFFFu, face, 0, 0, 0);
      // Seven half-width characters with 4 pixels on either side, and 4 rows above the cell and 12
      // below it, so that ink falling out of the cell is still inside the area read. At size 24
      // that is 92 by 40.
      const int w = 7 * half + 8, h = size + 16;
      std::vector<uint32_t> area = dev->ReadBackBuffer({kX - 4, kY - 4, w, h});
      // Takes screen coordinates and turns them into an index of the area, whose first pixel is
      // (kX - 4, kY - 4).
      auto ink = [&](int x, int y) { return area[static_cast<size_t>(y - kY + 4) * w + (x - kX + 4)] != 0xFF000000u; };
      int below = 0, underscore = 0, underscore_top = size, descenders_low = 0;
      for (int y = kY - 4; y < kY - 4 + h; ++y) {
        for (int x = kX - 4; x < kX - 4 + w; ++x) {
          if (!ink(x, y)) continue;
          if (y >= kY + size) ++below;
          const int column = x - kX;
          // The underscore is the third character, so it owns columns 2 * half up to 3 * half: 24
          // to 35 at size 24.
          if (column >= 2 * half && column < 3 * half) {
            ++underscore;
            underscore_top = std::min(underscore_top, y - kY);
          }
          // Right of the underscore, in the lowest quarter of the cell or under it: from row 18 on
          // at size 24.
          if (column >= 3 * half && y >= kY + size * 3 / 4) ++descenders_low;
        }
      }
      EXPECT_EQ(below, 0);
      // This count also guards the next check: without any underscore ink, underscore_top would
      // stay at size and pass.
      EXPECT_GE(underscore, half / 2);
      EXPECT_GE(underscore_top, size * 3 / 4);
      EXPECT_GT(descenders_low, 4);
    }
  }
}

TEST_F(TextTextureTest, TheGradientRunsFromTheTopColourToTheBottomColourInEveryLine) {
  StartGl();
  MakeText(true);
  // The first three values are the bottom colour and the last three the top one. Red and green run
  // from 255 towards 64, a fall of 191 over the line's height, while blue stays at 255.
  text->SetColors(1, 64, 64, 255, 255, 255, 255);
  std::unique_ptr<CTextureData> t(text->CreateTexture(Sjis("テスト"), 24, 1, 0, 0, 0));
  std::vector<uint32_t> texels = Texels(t.get());
  auto at = [&](int x, int y) { return texels[static_cast<size_t>(y) * 128 + x]; };
  EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);                   // top row: the top colour
  // The division drops its remainder: 191 * 12 / 24 is 95, so the channel is 160 with nibble 10.
  // Rounding up to 96 would give 159 and nibble 9, a different texel.
  EXPECT_EQ(at(71, 12), Expand4444(160, 160, 255));   // 255 - 191 * 12 / 24
  EXPECT_EQ(at(40, 23), Expand4444(72, 72, 255));     // last row: 255 - 191 * 23 / 24
  EXPECT_EQ(at(72, 0), 0u);                           // beyond the ink
  EXPECT_EQ(at(0, 24), 0u);                           // rows below the content stay clear

  // Wrapped into two lines of three characters: the second line starts white again.
  std::unique_ptr<CTextureData> w(
      text->CreateTextureWrapped(Sjis("テストテスト"), 10, 20, 58, 40, 16, 1, 0, 0, 0));
  // The width is that of the box, 58 - 10 = 48, room for three 16-pixel characters. The height is
  // that of the two lines, 32, and not the box's 20; being a power of two, it needs a texture 64
  // high.
  EXPECT_EQ(w->GetContentWidth(), 48);
  EXPECT_EQ(w->GetContentHeight(), 32);
  EXPECT_EQ(w->GetWidth(), 64);
  EXPECT_EQ(w->GetHeight(), 64);
  texels = Texels(w.get());
  auto wat = [&](int x, int y) { return texels[static_cast<size_t>(y) * 64 + x]; };
  // Row 0 of each line is white and row 15 has nearly reached the bottom colour, so a gradient
  // stretched over both lines at once would fail here.
  for (int line : {0, 16}) {
    EXPECT_EQ(wat(0, line), 0xFFFFFFFFu) << line;
    EXPECT_EQ(wat(47, line + 15), Expand4444(76, 76, 255)) << line;  // 255 - 191 * 15 / 16
  }
  EXPECT_EQ(wat(48, 0), 0u);
  EXPECT_EQ(wat(0, 32), 0u);
}

TEST_F(TextTextureTest, ColoursOutsideTheirRangeDoNotSpillIntoOtherChannels) {
  StartGl();
  MakeText(true);
  // The values are held to 0 to 255 before they are packed: 1000 counts as 255 and -50 as 0, which
  // gives magenta. Top and bottom colours are the same, so the first and the last row must match.
  text->SetColors(1, 1000, -50, 255, 1000, -50, 255);
  std::unique_ptr<CTextureData> t(text->CreateTexture("ab", 16, 1, 0, 0, 0));
  std::vector<uint32_t> texels = Texels(t.get());
  EXPECT_EQ(texels[0], 0xFFFF00FFu);
  // Two letters at size 16 are 16 wide, so the texture is 32 wide, and this is column 3 of the
  // last text row.
  EXPECT_EQ(texels[15 * 32 + 3], 0xFFFF00FFu);
}

TEST_F(TextTextureTest, WrappedRealTextBreaksWhereTheRuleSays) {
  StartGl();
  MakeText(false);
  text->SetColors(0, 0, 0, 0, 0, 0, 0);
  struct Case {
    const char* text;
    int width;
    int lines;
    int last_line_width;  // the ink of the last line stays left of this
  } cases[] = {
      {"テストテストテストテスト", 100, 2, 96},      // six 16-pixel characters a line
      {"abcdefghijklmnopqrstuvwxyz", 64, 4, 16},    // a word longer than the line: 8 + 8 + 8 + 2
      {"one two three", 64, 2, 40},                  // "one two", "three"
  };
  for (const Case& c : cases) {
    std::unique_ptr<CTextureData> t(
        text->CreateTextureWrapped(Sjis(c.text), 0, 0, c.width, 10, 16, 1, 0, 0, 0));
    // A wrapped text reports the width of its box, even where its lines end earlier.
    EXPECT_EQ(t->GetContentWidth(), c.width) << c.text;
    ASSERT_EQ(t->GetContentHeight(), 16 * c.lines) << c.text;
    std::vector<uint32_t> texels = Texels(t.get());
    const int w = t->GetWidth();
    int last_ink = 0, beyond = 0;
    for (int y = 0; y < t->GetHeight(); ++y) {
      for (int x = 0; x < w; ++x) {
        if (texels[static_cast<size_t>(y) * w + x] == 0) continue;
        // Counts ink in the texture's padding, right of the box or under the last line.
        if (x >= c.width || y >= 16 * c.lines) ++beyond;
        if (y >= 16 * (c.lines - 1)) {
          ++last_ink;
          EXPECT_LT(x, c.last_line_width) << c.text;
        }
      }
    }
    EXPECT_EQ(beyond, 0) << c.text;
    // Without ink in the last line the limit on its width would hold for nothing, so some must be
    // there.
    EXPECT_GT(last_ink, 10) << c.text;
  }
}

TEST_F(TextTextureTest, DrawTextDrawsAtItsPositionInTheVertexColourAndKeepsNothing) {
  StartGl();
  MakeList();
  MakeText(true);
  // Taken before drawing, to show that the texture DrawText needs does not stay behind in the
  // list.
  const size_t textures = list->GetCount();
  gfx::Device* dev = graphics->GetDevice();
  graphics->SetViewport(0, 0, 640, 480);
  dev->SetRenderState(gfx::kRsLighting, 0);
  dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
  graphics->SetBlendMode(1);
  text->SetColors(0, 0, 0, 0, 0, 0, 0);
  text->DrawText(Sjis("テスト"), 100, 50, 16, 0xFF00FF00u, 1, 1, 0, 0);
  EXPECT_EQ(text->GetX(), 100);
  EXPECT_EQ(text->GetY(), 50);
  EXPECT_EQ(list->GetCount(), textures);
  // The text covers 48 by 16 pixels at (100, 50). The area has 4 more on each side, and every
  // pixel is compared, so a shift by a single pixel fails.
  std::vector<uint32_t> area = dev->ReadBackBuffer({96, 46, 56, 24});
  for (int y = 46; y < 70; ++y) {
    for (int x = 96; x < 152; ++x) {
      const bool inside = x >= 100 && x < 148 && y >= 50 && y < 66;
      ASSERT_EQ(area[static_cast<size_t>(y - 46) * 56 + (x - 96)], inside ? 0xFF00FF00u : 0xFF000000u)
          << x << "," << y;
    }
  }
}

TEST_F(TextTextureTest, AMissingFontIsLoggedOnceAndItsTextIsBlank) {
  StartGl();
  MakeText(false);
  // Not a setting of this text object, so it is taken back below before the first ASSERT could
  // leave the test with the wrong path in place.
  txt::SetFontFile(txt::kFaceMincho, "/nonexistent/mincho.ttf");
  std::unique_ptr<CTextureData> a(text->CreateTexture(Sjis("テスト"), 20, 0, 0, 0, 0));
  std::unique_ptr<CTextureData> b(text->CreateTexture(Sjis("テスト"), 20, 0, 0, 0, 0));
  txt::SetFontFile(txt::kFaceMincho, "");
  EXPECT_EQ(a->GetContentWidth(), 0);
  EXPECT_EQ(a->GetContentHeight(), 20);
  for (uint32_t v : Texels(a.get())) ASSERT_EQ(v, 0u);
  // Two texts failed on the same face, but one line may be there. It is matched by its beginning,
  // so what follows the bracket is left open.
  auto lines = log_->GetLines();
  const std::string prefix = cp932::FromUtf8("フォントを開けません[標準明朝](");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }),
            1);
  // The same service draws the face again once the path is taken back: three characters of 20 give
  // 60, so an earlier failure does not stick.
  std::unique_ptr<CTextureData> c(text->CreateTexture(Sjis("テスト"), 20, 0, 0, 0, 0));
  EXPECT_EQ(c->GetContentWidth(), 60);
}

TEST_F(TextTextureTest, ATextTooLargeForATextureIsDrawnAsNothing) {
  ASSERT_EQ(StartRecording(), 1);
  MakeText(true);
  std::string wide(20, 'x');  // 20 x 256 pixels at the largest size
  std::unique_ptr<CTextureData> t(text->CreateTexture(wide, 100000, 1, 0, 0, 0));
  // The font is asked for with the size as given; the limit shows in the measured size logged
  // below, 20 times 256 wide and 512 high.
  EXPECT_EQ(fonts.last_spec.height, 100000);
  // The text is remembered even though nothing of it is drawn; the empty content then gives the
  // least texture, 2 by 2.
  EXPECT_EQ(text->GetText(), wide);
  EXPECT_EQ(t->GetContentWidth(), 0);
  EXPECT_EQ(t->GetContentHeight(), 0);
  EXPECT_EQ(t->GetWidth(), 2);
  EXPECT_EQ(t->GetHeight(), 2);
  EXPECT_TRUE(Logged("文字列が大きすぎるため描画しません[5120×512]"));
  // Many lines are as large.
  std::string lines;
  // 300 lines of 16 pixels make 4800 rows. The box is just 64 high, but its height does not cut
  // the text, so the size is refused.
  for (int i = 0; i < 300; ++i) lines += "a\n";
  std::unique_ptr<CTextureData> w(text->CreateTextureWrapped(lines, 0, 0, 64, 64, 16, 1, 0, 0, 0));
  EXPECT_EQ(w->GetContentHeight(), 0);
  EXPECT_EQ(w->GetHeight(), 2);
}

TEST_F(TextTextureTest, ARefusedTextureFallsBackToTheKeyedImage) {
  int asked = 0;
  ASSERT_EQ(StartRecording(0, nullptr,
                           [&](gfx::RecordingDevice& d) {
                             // Refuses the first request counted and accepts those after it.
                             d.accept = [&](int, int, bool) { return ++asked != 1; };
                           }),
            1);
  // Counting starts again here, so that the refused request is the text's own first one, whatever
  // start-up has asked for.
  asked = 0;
  MakeText(true);
  text->SetColors(1, 64, 64, 255, 255, 255, 255);
  std::unique_ptr<CTextureData> t(text->CreateTexture(Sjis("テスト"), 24, 1, 0, 0, 0));
  EXPECT_EQ(asked, 2);
  ASSERT_NE(t->GetTexture(), nullptr);
  // The second request succeeds in another format, with opaque black as the key; the sizes are the
  // same as for a text in the usual format.
  EXPECT_EQ(t->GetFormat(), gfx::kFmtA1R5G5B5);
  EXPECT_EQ(t->GetColorKey(), 0xFF000000u);
  EXPECT_EQ(t->GetWidth(), 128);
  EXPECT_EQ(t->GetHeight(), 32);
  EXPECT_EQ(t->GetContentWidth(), 72);
  EXPECT_EQ(t->GetContentHeight(), 24);
}

}  // namespace
