// The spell-card titles read back from the GL device: the player's cut-in title and both kinds
// of caption show their text's rows one to one in their 12-row rectangles, so no row of the
// text is dropped ("E" keeps its middle bar, "-" stays).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "stg/world/boss_fixture.h"
#include "stg/world/cutin_effects.h"

namespace {

using boss_test::GlBossFixture;

constexpr uint32_t kBlack = 0xFF000000u;

class TitlePixels : public GlBossFixture {};

// Runs of ink down one column of a region read back from the screen.
int InkRunsDown(const std::vector<uint32_t>& area, int width, int rows, int column) {
  int runs = 0;
  bool inside = false;
  for (int y = 0; y < rows; ++y) {
    const bool ink = area[static_cast<size_t>(y) * width + column] != kBlack;
    if (ink && !inside) ++runs;
    inside = ink;
  }
  return runs;
}

TEST_F(TitlePixels, TitlesShowTheirTextRowsOneToOne) {
  // Play field (32, 16, 384, 448): the titles' rectangles are 12 rows high.
  struct Case {
    const char* name;
    std::function<CSTGEffectBase*()> make;
    const char* texture;
    int left_of_right_end;  // 1: the rectangle ends at x (captions), 0: starts there
    int x, top;
  } cases[] = {
      {"caption",
       [] {
         auto* c = new CSTGEnemyCaption01(cp932::FromUtf8("E-E"));
         c->m_textX = 400, c->m_textY = 40, c->m_textAlpha = 255;
         return c;
       },
       CSTGEnemyCaption01::kTexture, 1, 400, 40},
      {"cut-in caption",
       [] {
         auto* c = new CSTGEnemyCaption02(cp932::FromUtf8("E-E"));
         c->m_textX = 380, c->m_textY = 300, c->m_textAlpha = 255;
         return c;
       },
       CSTGEnemyCaption01::kTexture, 1, 380, 300},
      {"player cut-in",
       [] {
         auto* c = new CSTGPlayerCutIn01(cp932::FromUtf8("E-E"), "img\\None.png");
         c->m_bar2X = 48, c->m_bar2Alpha = 255;
         return c;
       },
       CSTGPlayerCutIn01::kTitleTexture, 0, 48, 464 - 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CSTGEffectBase> effect(c.make());
    CTextureData* t = list->LookupTexture(c.texture);
    ASSERT_NE(t, nullptr);
    const int w = t->GetWidth();
    const int rows = t->GetContentHeight();
    ASSERT_EQ(rows, 12);
    ASSERT_GT(t->GetHeight(), rows);  // the bitmap has rows below the text
    Clear();
    effect->Render();
    const int left = c.left_of_right_end != 0 ? c.x - w : c.x;
    const std::vector<uint32_t> texels = dev->ReadTexture(t->GetTexture());
    // Two rows above and below the rectangle to see that nothing spills out of it.
    const std::vector<uint32_t> area = dev->ReadBackBuffer({left, c.top - 2, w, rows + 4});
    for (int y = -2; y < rows + 2; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool texel = y >= 0 && y < rows && texels[static_cast<size_t>(y) * w + x] != 0;
        const bool shown = area[static_cast<size_t>(y + 2) * w + x] != kBlack;
        ASSERT_EQ(shown, texel) << x << "," << y;
      }
    }
    // "E-E" in the 12-pixel bold face: seven columns a character. The first "E" keeps its
    // three bars and the "-" is there.
    int bars = 0, dash = 0;
    for (int x = 0; x < 7; ++x) bars = std::max(bars, InkRunsDown(area, w, rows + 4, x));
    for (int y = 0; y < rows + 4; ++y) {
      for (int x = 7; x < 14; ++x) dash += area[static_cast<size_t>(y) * w + x] != kBlack ? 1 : 0;
    }
    EXPECT_EQ(bars, 3);
    EXPECT_GT(dash, 0);
  }
}

}  // namespace
