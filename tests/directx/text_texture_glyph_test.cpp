// Letters of the real faces read back from the GL device at the sizes the engine draws text, in
// regular and bold: bold glyphs stay as open as the regular ones (no counter of "W", "m" or
// "目" fills in), are one pixel wider per character and really bolder, and the letters' gaps
// are there at mid-height.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "graphics_fixture.h"

namespace {

// The ink of a text texture's content: true where a texel is not transparent.
struct Ink {
  int width = 0, height = 0;
  std::vector<bool> on;
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && on[static_cast<size_t>(y) * width + x];
  }
};

struct Box {
  int left, top, right, bottom;  // inclusive
};

Box InkBox(const Ink& ink) {
  Box b{ink.width, ink.height, -1, -1};
  for (int y = 0; y < ink.height; ++y) {
    for (int x = 0; x < ink.width; ++x) {
      if (!ink.At(x, y)) continue;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

// Runs of background between the first and the last ink of a row: the row's counters.
int Counters(const Ink& ink, int y) {
  int runs = 0;
  bool seen_ink = false, in_gap = false;
  for (int x = 0; x < ink.width; ++x) {
    if (ink.At(x, y)) {
      if (in_gap) ++runs;
      seen_ink = true;
      in_gap = false;
    } else if (seen_ink) {
      in_gap = true;
    }
  }
  return runs;
}

// Background pixels between the first and the last ink of a line of pixels.
int InteriorBackground(const std::vector<bool>& line) {
  const auto first = std::find(line.begin(), line.end(), true);
  if (first == line.end()) return 0;
  const auto last = std::find(line.rbegin(), line.rend(), true).base();
  return static_cast<int>(std::count(first, last, false));
}

// The background inside the letter's box along its middle row (or column) and the line on
// either side of it, so that a single row where strokes meet (the middle apex of a "W") does
// not hide the counters around it.
int MiddleBackground(const Ink& ink, bool along_rows) {
  const Box b = InkBox(ink);
  int n = 0;
  const int middle = along_rows ? (b.top + b.bottom) / 2 : (b.left + b.right) / 2;
  for (int m = middle - 1; m <= middle + 1; ++m) {
    std::vector<bool> line;
    if (along_rows) {
      for (int x = b.left; x <= b.right; ++x) line.push_back(ink.At(x, m));
    } else {
      for (int y = b.top; y <= b.bottom; ++y) line.push_back(ink.At(m, y));
    }
    n += InteriorBackground(line);
  }
  return n;
}

class TextGlyphTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    StartGl();
    text = std::make_unique<CTextTexture>(graphics.get());
    text->SetColors(0, 0, 0, 0, 0, 0, 0);
  }
  void TearDown() override {
    text.reset();
    GraphicsFixture::TearDown();
  }
  Ink Render(const char* utf8, int size, int face, int weight) {
    std::unique_ptr<CTextureData> t(
        text->CreateTexture(cp932::FromUtf8(utf8), size, face, weight, 0, 0));
    std::vector<uint32_t> texels = graphics->GetDevice()->ReadTexture(t->GetTexture());
    Ink ink;
    ink.width = t->GetContentWidth();
    ink.height = t->GetContentHeight();
    for (int y = 0; y < ink.height; ++y) {
      for (int x = 0; x < ink.width; ++x) {
        ink.on.push_back(texels[static_cast<size_t>(y) * t->GetWidth() + x] != 0);
      }
    }
    return ink;
  }

  std::unique_ptr<CTextTexture> text;
};

TEST_F(TextGlyphTest, BoldLettersKeepEveryCounterOfTheRegularOnesAndTheirMiddleGapsAreOpen) {
  struct Letter {
    const char* text;
    bool along_rows;  // counters side by side (probed along rows) or one above another
    int open_from;    // the smallest size at which the faces draw the letter's middle open
  } letters[] = {
      {"W", true, 14}, {"M", true, 14}, {"m", true, 10}, {"w", true, 14},
      {"E", false, 12}, {"e", false, 10}, {"8", false, 10}, {"B", false, 10},
      {"ミ", false, 10}, {"ロ", true, 10}, {"川", true, 10}, {"目", false, 10},
  };
  for (int face : {0, 1}) {
    for (int size : {10, 12, 14, 16, 20, 24}) {
      for (const Letter& l : letters) {
        SCOPED_TRACE(std::string(l.text) + " face " + std::to_string(face) + " size " +
                     std::to_string(size));
        const Ink regular = Render(l.text, size, face, 0);
        const Ink bold = Render(l.text, size, face, 1);
        ASSERT_EQ(bold.height, regular.height);
        // One pixel more per character, the room of the overstrike.
        ASSERT_EQ(bold.width, regular.width + 1);
        int regular_ink = 0, bold_ink = 0, missing = 0;
        for (int y = 0; y < regular.height; ++y) {
          EXPECT_EQ(Counters(bold, y), Counters(regular, y)) << "row " << y;
          for (int x = 0; x < bold.width; ++x) {
            regular_ink += regular.At(x, y) ? 1 : 0;
            bold_ink += bold.At(x, y) ? 1 : 0;
            if (regular.At(x, y) && !bold.At(x, y)) ++missing;
          }
        }
        // Bold covers the regular glyph and adds to it.
        EXPECT_EQ(missing, 0);
        EXPECT_GT(bold_ink, regular_ink);
        if (size >= l.open_from) {
          EXPECT_GT(MiddleBackground(regular, l.along_rows), 0) << "regular";
          EXPECT_GT(MiddleBackground(bold, l.along_rows), 0) << "bold";
        }
      }
    }
  }
}

// A line of the list font: each letter of a bold word moves one pixel further on per letter
// before it, keeps all of its regular ink there and stays in its own widened cell, so letters
// neither run into each other nor drift.
TEST_F(TextGlyphTest, ABoldWordSpacesItsLettersAPixelApart) {
  const char* const word = "argument command";
  const int letters = 16;
  for (int size : {12, 16}) {
    SCOPED_TRACE(size);
    const Ink regular = Render(word, size, 1, 0);
    const Ink bold = Render(word, size, 1, 1);
    const int half = size / 2;  // the faces' half-width advance
    ASSERT_EQ(regular.width, letters * half);
    ASSERT_EQ(bold.width, letters * (half + 1));
    for (int y = 0; y < regular.height; ++y) {
      for (int x = 0; x < regular.width; ++x) {
        if (regular.At(x, y)) EXPECT_TRUE(bold.At(x + x / half, y)) << x << "," << y;
      }
      for (int x = 0; x < bold.width; ++x) {
        if (!bold.At(x, y)) continue;
        // The ink of letter i lies in its cell [i * (half + 1), (i + 1) * (half + 1)) and
        // comes from the regular ink of that letter.
        const int i = x / (half + 1), in_cell = x % (half + 1);
        const bool own = (in_cell < half && regular.At(i * half + in_cell, y)) ||
                         (in_cell > 0 && regular.At(i * half + in_cell - 1, y));
        EXPECT_TRUE(own) << x << "," << y;
      }
    }
  }
}

}  // namespace
