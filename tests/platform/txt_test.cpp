// The fonts: both IPA faces found, GDI's meaning of a font height, widths of the fixed-pitch
// faces, where the ink of a drawn text lies, the styles, a missing font and the block double.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/txt.h"
#include "platform/txt_block_fonts.h"

namespace {

const char* const kTest = "テスト";

txt::FontSpec Spec(int face, int height, int weight = 400, bool italic = false,
                   bool underline = false) {
  txt::FontSpec spec;
  spec.face = face;
  spec.height = height;
  spec.weight = weight;
  spec.italic = italic;
  spec.underline = underline;
  return spec;
}

const txt::Font& Get(const txt::FontSpec& spec) {
  std::string error;
  const txt::Font& font = txt::SystemFonts().Get(spec, &error);
  EXPECT_EQ(error, "");
  return font;
}

// Ink of a text drawn at (x, y) into a bitmap with room around it.
txt::Coverage Drawn(const txt::Font& font, const std::string& text, int x, int y) {
  txt::Coverage bitmap(font.Width(text) + x + 16, font.Height() + y + 16);
  font.Draw(text, &bitmap, x, y);
  return bitmap;
}

int InkIn(const txt::Coverage& c, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) n += c.At(x, y) != 0 ? 1 : 0;
  }
  return n;
}

TEST(TxtFonts, BothFacesAreFoundAsDifferentFiles) {
  std::string mincho = txt::FindFontFile(txt::kFaceMincho);
  std::string gothic = txt::FindFontFile(txt::kFaceGothic);
  EXPECT_TRUE(std::filesystem::is_regular_file(mincho)) << mincho;
  EXPECT_TRUE(std::filesystem::is_regular_file(gothic)) << gothic;
  EXPECT_NE(std::filesystem::canonical(mincho), std::filesystem::canonical(gothic));
  // Every face number but 0 is the gothic face.
  EXPECT_EQ(txt::FindFontFile(7), gothic);
  EXPECT_EQ(txt::FindFontFile(-1), gothic);
}

TEST(TxtFonts, HeightsMeanWhatGdiMeans) {
  struct Case {
    int height;
    int cell;
  } cases[] = {
      {10, 10}, {16, 16}, {32, 32},         // the cell height
      {-16, 16},                            // the em height, which is the cell for these faces
      {0, txt::kDefaultCellHeight},         // the default
      {100000, txt::kMaxFontHeight},        // clamped
      {-100000, txt::kMaxFontHeight},
  };
  for (const Case& c : cases) {
    for (int face : {txt::kFaceMincho, txt::kFaceGothic}) {
      EXPECT_EQ(Get(Spec(face, c.height)).Height(), c.cell) << c.height << " face " << face;
    }
    EXPECT_EQ(txt::CellHeight(c.height), c.cell);
  }
}

TEST(TxtFonts, TheFacesAreFixedPitchFullAndHalfWidth) {
  for (int face : {txt::kFaceMincho, txt::kFaceGothic}) {
    const txt::Font& font = Get(Spec(face, 24));
    EXPECT_EQ(font.Width(kTest), 72);
    EXPECT_EQ(font.Width("Ab"), 24);
    EXPECT_EQ(font.Width("テストAb"), 96);
    EXPECT_EQ(font.Width(""), 0);
  }
}

TEST(TxtFonts, InkLiesInsideEachCharactersCellAndIsHard) {
  const txt::Font& font = Get(Spec(txt::kFaceGothic, 24));
  txt::Coverage c = Drawn(font, kTest, 5, 3);
  // Nothing outside the text's extent.
  EXPECT_EQ(InkIn(c, 0, 0, c.Width(), 3), 0);
  EXPECT_EQ(InkIn(c, 0, 0, 5, c.Height()), 0);
  EXPECT_EQ(InkIn(c, 5 + 72, 0, c.Width(), c.Height()), 0);
  EXPECT_EQ(InkIn(c, 0, 3 + 24, c.Width(), c.Height()), 0);
  // Each of the three characters has ink of its own.
  for (int i = 0; i < 3; ++i) EXPECT_GT(InkIn(c, 5 + 24 * i, 3, 5 + 24 * (i + 1), 27), 20) << i;
  for (uint8_t v : c.Pixels()) ASSERT_TRUE(v == 0 || v == 255);
}

TEST(TxtFonts, TheTwoFacesDrawDifferently) {
  txt::Coverage m = Drawn(Get(Spec(txt::kFaceMincho, 32)), "永", 0, 0);
  txt::Coverage g = Drawn(Get(Spec(txt::kFaceGothic, 32)), "永", 0, 0);
  EXPECT_NE(m.Pixels(), g.Pixels());
}

TEST(TxtFonts, BoldItalicAndUnderlineChangeTheInk) {
  const int h = 16;
  txt::Coverage plain = Drawn(Get(Spec(txt::kFaceGothic, h)), kTest, 0, 0);
  txt::Coverage bold = Drawn(Get(Spec(txt::kFaceGothic, h, 700)), kTest, 0, 0);
  txt::Coverage italic = Drawn(Get(Spec(txt::kFaceGothic, h, 400, true)), kTest, 0, 0);
  const txt::Font& underlined = Get(Spec(txt::kFaceGothic, h, 400, false, true));
  txt::Coverage under = Drawn(underlined, kTest, 0, 0);
  const int all = InkIn(plain, 0, 0, plain.Width(), plain.Height());
  EXPECT_GT(InkIn(bold, 0, 0, bold.Width(), bold.Height()), all + 20);
  EXPECT_NE(italic.Pixels(), plain.Pixels());
  // The underline is one full row inside the cell, as wide as the text.
  int full_rows = 0;
  for (int y = 0; y < h; ++y) {
    if (InkIn(under, 0, y, underlined.Width(kTest), y + 1) == underlined.Width(kTest)) ++full_rows;
  }
  EXPECT_GE(full_rows, 1);
  EXPECT_EQ(InkIn(under, 0, h, under.Width(), under.Height()), 0);
  // Weights below semi-bold stay regular.
  txt::Coverage dont_care = Drawn(Get(Spec(txt::kFaceGothic, h, 0)), kTest, 0, 0);
  EXPECT_EQ(dont_care.Pixels(), plain.Pixels());
}

TEST(TxtFonts, AMissingFontIsReportedOnceAndDrawsNothing) {
  txt::SetFontFile(txt::kFaceMincho, "/nonexistent/ipam.ttf");
  std::string error;
  const txt::Font& font = txt::SystemFonts().Get(Spec(txt::kFaceMincho, 20), &error);
  EXPECT_NE(error.find("/nonexistent/ipam.ttf"), std::string::npos) << error;
  EXPECT_EQ(font.Height(), 20);
  EXPECT_EQ(font.Width(kTest), 0);
  txt::Coverage c(64, 32);
  font.Draw(kTest, &c, 0, 0);
  EXPECT_EQ(InkIn(c, 0, 0, 64, 32), 0);
  // The next text of that face says nothing more; the other face is not touched.
  error.clear();
  txt::SystemFonts().Get(Spec(txt::kFaceMincho, 12), &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(Get(Spec(txt::kFaceGothic, 20)).Width(kTest), 60);

  txt::SetFontFile(txt::kFaceMincho, "");
  EXPECT_EQ(Get(Spec(txt::kFaceMincho, 20)).Width(kTest), 60);
}

TEST(TxtCoverage, StartsEmptyAndClipsWrites) {
  txt::Coverage c(4, 3);
  EXPECT_EQ(c.Pixels().size(), 12u);
  for (int x : {-1, 4}) c.Put(x, 1, 255);
  for (int y : {-1, 3}) c.Put(1, y, 255);
  EXPECT_EQ(InkIn(c, 0, 0, 4, 3), 0);
  c.Put(3, 2, 255);
  EXPECT_EQ(c.At(3, 2), 255);
  EXPECT_EQ(txt::Coverage(-5, 3).Pixels().size(), 0u);
}

TEST(TxtBlockFonts, WidthsAndBlocks) {
  txt::BlockFontSource blocks;
  std::string error;
  const txt::Font& font = blocks.Get(Spec(txt::kFaceGothic, 16), &error);
  EXPECT_EQ(font.Height(), 16);
  EXPECT_EQ(font.Width("ab"), 16);
  EXPECT_EQ(font.Width(kTest), 48);
  EXPECT_EQ(font.Width("ｱｲ"), 16);  // half-width katakana
  txt::Coverage c(40, 20);
  font.Draw("a b", &c, 2, 1);
  EXPECT_EQ(InkIn(c, 2, 1, 10, 17), 8 * 16);
  EXPECT_EQ(InkIn(c, 10, 0, 18, 20), 0);
  EXPECT_EQ(InkIn(c, 18, 1, 26, 17), 8 * 16);
  EXPECT_EQ(InkIn(c, 0, 17, 40, 20), 0);
}

}  // namespace
