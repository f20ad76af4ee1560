// The shots drawn on the real GL device and read back: bullets of both blend modes (the
// additive ones under the alpha ones whatever the order of the shots), a straight laser and a
// sinuate laser's ribbon, from a bullet image made here.
#include <gtest/gtest.h>

#include <cstdlib>

#include "stg/player/shot_bullets.h"
#include "stg/player/shot_fixture.h"
#include "stg/player/shot_lasers.h"
#include "stg/player/shot_sinuate.h"

namespace shot_test {
namespace {

class ShotPixelTest : public ShotDrawTest {
 protected:
  bool UseGl() const override { return true; }
  void SetUp() override {
    ShotDrawTest::SetUp();
    dev = graphics->GetDevice();
    graphics->SetViewport(0, 0, 640, 480);
    dev->SetRenderState(gfx::kRsLighting, 0);
  }
  uint32_t Pixel(int x, int y) { return dev->ReadBackBuffer({x, y, 1, 1})[0]; }
  void Clear() {
    dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
    dev->Clear(gfx::kClearTarget, 0xFF000000u, 1.0f);
  }
  gfx::Device* dev = nullptr;
};

void ExpectColor(uint32_t got, uint32_t want, int tolerance) {
  for (int shift : {0, 8, 16}) {
    int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
    EXPECT_LE(std::abs(g - w), tolerance) << std::hex << "got 0x" << got << " want 0x" << want;
  }
}

TEST_F(ShotPixelTest, BulletsLasersAndARibbonShowInTheirBlendModes) {
  // The fixture's "img\Shot.png" is white: each sprite shows its colour over its whole quad.
  auto set_factors = [this](float r, float g, float b) {
    shots->m_colorR = r;
    shots->m_colorG = g;
    shots->m_colorB = b;
  };
  set_factors(1, 0, 0);
  Fire(new CSTGShot301(100, 100, 0, 0, -65535, 0, 5));  // red, alpha-blended, 19 x 19
  set_factors(0, 1, 0);
  Fire(new CSTGShot301(100, 100, 0, 0, -65519, 0, 5));  // green, additive, 63 x 63
  Fire(new CSTGShot301(300, 100, 0, 0, -65519, 0, 5));
  set_factors(0, 0, 1);
  Fire(new CSTGShot301(300, 100, 0, 0, -65519, 0, 5));  // blue on green adds up to cyan
  set_factors(1, 1, 1);
  auto* laser = new CSTGObjLaser;
  laser->m_x = 100;
  laser->m_y = 300;
  laser->m_length = 100;
  laser->m_widening = 1.0f;
  laser->m_source = 0;
  Fire(laser);
  auto* ribbon = Fire(new CSTGObjSinuatableLaser);
  ribbon->m_x = 100;
  ribbon->m_y = 400;
  ribbon->m_speed = 4;
  ribbon->m_trailLength = 16;
  ribbon->m_width = 12;
  ribbon->SetGraphicFromType(-65535);
  Frames(16);
  Clear();
  shots->Render();

  ExpectColor(Pixel(100, 100), 0xFFFF0000, 2);  // the alpha bullet over the additive one
  ExpectColor(Pixel(120, 100), 0xFF00FF00, 2);  // the additive one around it
  ExpectColor(Pixel(300, 100), 0xFF00FFFF, 2);
  ExpectColor(Pixel(150, 300), 0xFFFFFFFF, 2);  // the laser, 16 wide
  ExpectColor(Pixel(150, 312), 0xFF000000, 0);
  ExpectColor(Pixel(250, 300), 0xFF000000, 0);
  // The ribbon between the oldest point (104) and the head (164): bright in its older half,
  // dark at the head.
  uint32_t old_half = Pixel(118, 400);
  EXPECT_GT(old_half & 0xFF, 96u) << std::hex << old_half;
  EXPECT_LT(Pixel(163, 400) & 0xFF, 64u);
  ExpectColor(Pixel(118, 410), 0xFF000000, 0);
}

}  // namespace
}  // namespace shot_test
