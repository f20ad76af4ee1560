// The first character's bombs as the GL device draws them: their parts added over black in
// their colours times their brightness, at their scale; and a bomb frees only the texture it
// loaded itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/image_files.h"
#include "stg/world/bomb_1a.h"
#include "stg/world/bomb_1b2.h"
#include "stg/world/boss_fixture.h"

namespace {

using boss_test::GlBossFixture;

class BombPixels : public GlBossFixture {
 protected:
  uint32_t At(int x, int y) { return dev->ReadBackBuffer({x, y, 1, 1})[0] & 0xFFFFFFu; }
  static bool Near(uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((got >> shift) & 0xFF);
      const int b = static_cast<int>((want >> shift) & 0xFF);
      if (std::abs(a - b) > 2) return false;
    }
    return true;
  }

  // Each channel twice, saturated.
  static uint32_t Doubled(uint32_t rgb) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) out |= std::min<uint32_t>(((rgb >> shift) & 0xFF) * 2, 0xFF) << shift;
    return out;
  }

};

TEST_F(BombPixels, PartsAddTheirColourTimesTheirBrightness) {
  Solid(CSTGBomb1A1::kTexture, 256, 256, 0xFFFFFFFFu);
  Solid(CSTGBomb1B2::kTexture, 256, 256, 0xFFFFFFFFu);
  struct Case {
    const char* name;
    CSTGEffectBase* part;
    int x, y;
    int half;  // half the drawn size
    uint32_t rgb;
  };
  auto* sphere = new CSTGBomb1A2_Sphere1(200, 200, 0);
  sphere->m_red = 200, sphere->m_green = 100, sphere->m_blue = 0;
  sphere->m_pulse = 0.5f;  // 254 x 0.5
  auto* square = new CSTGBomb1B2_Square(300, 300, 90, 255, 128);
  square->m_brightness = 0.5f;
  square->m_scale = 0.25f;  // 254 x 0.25
  auto* burst = new CSTGBomb1A_Explosion(100, 400);
  burst->m_red = 40, burst->m_green = 80, burst->m_blue = 160;
  burst->m_brightness = 0.75f;
  burst->m_scale = 2.0f;  // 62 x 2
  Case cases[] = {
      {"sphere", sphere, 200, 200, 63, 0xC86400u},
      {"square", square, 300, 300, 31, 0x7F4040u},
      {"burst", burst, 100, 400, 62, 0x1E3C78u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    c.part->Render();
    EXPECT_TRUE(Near(At(c.x, c.y), c.rgb)) << std::hex << At(c.x, c.y);
    EXPECT_TRUE(Near(At(c.x + c.half - 3, c.y), c.rgb)) << std::hex << At(c.x + c.half - 3, c.y);
    EXPECT_EQ(At(c.x + c.half + 3, c.y), 0u);
    EXPECT_EQ(At(c.x, c.y - c.half - 3), 0u);
    // Added, not laid over: a second draw doubles it.
    c.part->Render();
    EXPECT_TRUE(Near(At(c.x, c.y), Doubled(c.rgb))) << std::hex << At(c.x, c.y);
    delete c.part;
  }
}

TEST_F(BombPixels, ABombFreesOnlyTheTextureItLoaded) {
  // Loaded from the application folder by the bomb: gone with it.
  app.Write("img/Bomb1B2.png", imgtest::SolidPng(256, 256, 0xFFFFFFFFu));
  auto* own = new CSTGBomb1B2(200, 200);
  EXPECT_NE(list->LookupTexture(CSTGBomb1B2::kTexture), nullptr);
  delete own;
  EXPECT_EQ(list->LookupTexture(CSTGBomb1B2::kTexture), nullptr);
  // Already loaded by someone else: it stays theirs.
  CTextureData* theirs = Solid(CSTGBomb1A1::kTexture, 256, 256, 0xFFFFFFFFu);
  delete new CSTGBomb1A2(200, 200);
  EXPECT_EQ(list->LookupTexture(CSTGBomb1A1::kTexture), theirs);
}

}  // namespace
