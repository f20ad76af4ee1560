// The spell-card bonus display read back from the GL device: the title and the score line are
// centred by their text's own width (not by their wider power-of-two bitmaps), the title on the
// play field and the score 32 pixels right of it, texel for pixel at their rows, and no ink of
// either falls outside the play field.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "stg/host/play_field.h"
#include "stg/world/boss_fixture.h"
#include "stg/world/effect_explosions.h"

namespace {

using boss_test::GlBossFixture;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr int kScreenWidth = 640;

class SpellBonusPixels : public GlBossFixture {};

TEST_F(SpellBonusPixels, BothLinesAreCentredByTheirTextsWidthInsideThePlayField) {
  const int32_t centre = (2 * kPlayField.left + kPlayField.width) / 2;
  // Two scores: a short line and one far wider, each centred by its own width.
  for (int32_t bonus : {7, 123456789}) {
    SCOPED_TRACE(bonus);
    auto* bonus_display = new CSTGGetSpellBonus(bonus);
    effects->AddEffect(bonus_display, 0);
    struct Line {
      const char* name;
      CTextureData* texture;
      int32_t x;  // where its text is centred
      int32_t y;  // where its bitmap is centred
    } lines[] = {
        {"title", list->LookupTexture(bonus_display->m_titleTexture), centre, 120},
        {"score", list->LookupTexture(bonus_display->m_scoreTexture), centre + 32, 160},
    };
    Clear();
    Draw();
    for (const Line& line : lines) {
      SCOPED_TRACE(line.name);
      ASSERT_NE(line.texture, nullptr);
      const int w = line.texture->GetWidth();
      const int h = line.texture->GetHeight();
      const int text_width = line.texture->GetContentWidth();
      ASSERT_GT(text_width, 0);
      ASSERT_LT(text_width, w);
      const int top = line.y - h / 2;
      const int rows = line.texture->GetContentHeight();
      ASSERT_GT(rows, 0);
      // The screen rows of the text, across the whole screen: its texels exactly, starting
      // half its text width left of its centre, and nothing else on those rows.
      const std::vector<uint32_t> texels = dev->ReadTexture(line.texture->GetTexture());
      const std::vector<uint32_t> area = dev->ReadBackBuffer({0, top, kScreenWidth, rows});
      const int left = line.x - text_width / 2;
      int ink_left = kScreenWidth, ink_right = -1;
      for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          const int u = x - left;
          const bool texel = u >= 0 && u < w && texels[static_cast<size_t>(y) * w + u] != 0;
          const bool shown = area[static_cast<size_t>(y) * kScreenWidth + x] != kBlack;
          ASSERT_EQ(shown, texel) << x << "," << y + top;
          if (shown) ink_left = std::min(ink_left, x), ink_right = std::max(ink_right, x);
        }
      }
      // The ink lies inside the play field and within the text's own width, about its centre.
      ASSERT_LE(ink_left, ink_right);
      EXPECT_GE(ink_left, kPlayField.left);
      EXPECT_LT(ink_right, kPlayField.Right());
      EXPECT_GE(ink_left, left);
      EXPECT_LT(ink_right, left + text_width);
      EXPECT_LT(ink_left - left, text_width / 4);
      EXPECT_GT(ink_right - left, text_width * 3 / 4);
    }
    effects->DeleteAllEffects();
  }
}

}  // namespace
