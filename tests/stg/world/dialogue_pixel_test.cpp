// One dialogue frame drawn on the real GL device and read back: the portrait at its bottom-left
// corner, the name plate above the text window on the right, the half-clear text window and a
// red line of text inside it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "stg/world/dialogue_fixture.h"

namespace dialogue_test {
namespace {

class DialoguePixelTest : public DialogueFixture {
 protected:
  bool UseGl() const override { return true; }
  uint32_t Pixel(int x, int y) { return graphics->GetDevice()->ReadBackBuffer({x, y, 1, 1})[0]; }
};

struct Probe {
  const char* what;
  int x, y;
  uint32_t rgb;
  int tolerance;
};

void ExpectColor(uint32_t got, const Probe& p) {
  for (int shift : {0, 8, 16}) {
    const int g = static_cast<int>((got >> shift) & 0xFF);
    const int w = static_cast<int>((p.rgb >> shift) & 0xFF);
    EXPECT_LE(std::abs(g - w), p.tolerance)
        << p.what << " at (" << p.x << ", " << p.y << "): got 0x" << std::hex << got << " want 0x" << p.rgb;
  }
}

TEST_F(DialoguePixelTest, PortraitPlateWindowAndTextStandWhereTheSceneIsLaidOut) {
  Solid("img\\Face.png", 256, 320, 0xFFFF0000);
  Solid("img\\Plate.png", 64, 16, 0xFF00FF00);
  StartKW(
      "@Initialize { SetChar(LEFT, \"img\\Face.png\"); SetGraphicRect(LEFT, 0, 0, 256, 320);\n"
      "  MoveChar(LEFT, FRONT); SetNameFromTexture(RIGHT, \"img\\Plate.png\"); }\n"
      "@MainLoop { Wait(80); TextOut(\"\\c[RED]WWWW\"); }");
  Frames(21 + 81 + 10);  // the portrait in place, the plate and the page faded in
  ASSERT_NE(EventKW()->m_page, nullptr);
  ASSERT_EQ(EventKW()->m_page->m_alpha, 255);
  gfx::Device* dev = graphics->GetDevice();
  graphics->SetViewport(0, 0, 640, 480);
  dev->SetRenderState(gfx::kRsLighting, 0);
  dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
  dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
  tasks.Render();

  // The play area is (32, 16) 384 x 448: bottom 464, right edge 416. The window is 352 x 48 from
  // (48, 384), white at 0xC0 over what lies below; the line starts at (74, 392).
  const Probe probes[] = {
      {"portrait", 100, 200, 0xFF0000, 2},
      {"portrait's left edge", 32, 200, 0xFF0000, 2},
      {"left of the portrait", 31, 200, 0x000000, 0},
      {"above the portrait", 100, 143, 0x000000, 0},
      {"portrait's right edge", 287, 300, 0xFF0000, 2},
      {"right of the portrait", 289, 300, 0x000000, 0},
      {"plate", 350, 362, 0x00FF00, 2},
      {"plate's corner", 320, 354, 0x00FF00, 2},
      {"above the plate", 350, 353, 0x000000, 0},
      {"below the plate", 350, 371, 0x000000, 0},
      {"window over the portrait", 200, 425, 0xFFC0C0, 4},
      {"window over black", 350, 425, 0xC0C0C0, 4},
      {"below the window", 350, 433, 0x000000, 0},
      {"portrait left of the window", 47, 425, 0xFF0000, 2},
  };
  for (const Probe& p : probes) ExpectColor(Pixel(p.x, p.y), p);

  // The text: ink in the window's first line, in the red gradient (white above, red below), and
  // the window's own colour right after the four letters.
  int inked = 0;
  uint32_t lowest = 0;
  for (int y = 388; y < 412; ++y) {
    const uint32_t c = Pixel(78, y);
    if (((c >> 8) & 0xFF) < 0xB0 && ((c >> 16) & 0xFF) > 0xE0) {
      ++inked;
      lowest = c;
    }
  }
  EXPECT_GT(inked, 4) << "no red ink in the first line";
  EXPECT_LT((lowest >> 8) & 0xFF, 0x90u) << std::hex << lowest;  // the gradient's red end
  ExpectColor(Pixel(74 + 60, 398), {"after the text", 134, 398, 0xFFC0C0, 4});
  ExpectColor(Pixel(70, 398), {"before the text", 70, 398, 0xFFC0C0, 4});
}

}  // namespace
}  // namespace dialogue_test
