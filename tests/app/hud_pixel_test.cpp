// The heads-up display drawn with the system task's number drawer on the real GL device and read
// back; absurd lives and bombs counted on the recording device.
#include "stg/play/hud.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "app/system.h"
#include "directx/graphics_fixture.h"
#include "directx/text_texture.h"
#include "platform/app_dir.h"
#include "platform/temp_folder.h"

namespace {

constexpr uint32_t kFrame = 0xFF2040C0u;
constexpr uint32_t kSystem = 0xFF30E030u;
constexpr uint32_t kLife = 0xFFFFFF00u;
constexpr uint32_t kBlack = 0xFF000000u;

// The colour of digit d in the test's digit font.
uint32_t DigitColour(int d) { return 0xFF000000u | static_cast<uint32_t>(10 + 20 * d) << 16 | 0x4040u; }

class HudTest : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    plat::SetAppDirectory(dir.Os());
  }
  void TearDown() override {
    system.reset();
    delete g_pTextTexture;
    g_pTextTexture = nullptr;
    g_pTextureList = nullptr;
    g_pDirectGraphics = nullptr;
    GraphicsFixture::TearDown();
  }
  // The globals the display draws through, with the images it names.
  void Globals() {
    MakeList();
    g_pDirectGraphics = graphics.get();
    g_pTextureList = list.get();
    g_pTextTexture = new CTextTexture(graphics.get());
    system = std::make_unique<CSystem>();
    Solid("img\\STG_Frame.png", 640, 480, kFrame);
    Solid("img\\System.png", 256, 512, kSystem);
    Solid("img\\life.png", 32, 32, kLife);
    // The digit font: 36-pixel cells, each digit its own colour.
    auto* font = new CTextureData(graphics.get());
    ASSERT_EQ(font->CreateTexture(512, 32, gfx::kFmtA8R8G8B8), 1);
    std::vector<uint32_t> texels(512 * 32, kBlack);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 360; ++x) texels[static_cast<size_t>(y * 512 + x)] = DigitColour(x / 36);
    }
    font->GetTexture()->Upload(texels.data());
    ASSERT_EQ(list->AddTexture("img\\Font.png", font), 1);
  }
  static HudState State() {
    HudState s;
    s.score = 1234;
    s.graze = 56;
    s.point = 7;
    s.normPoint = 0;
    HudPlayer p;
    p.x = 100.0f;
    p.lives = 3;
    p.bombs = 2.5;
    p.lifeImage = "img\\life.png";
    p.lifeRect[2] = 16;
    p.lifeRect[3] = 16;
    s.player = p;
    HudBoss b;
    b.x = 200.0f;
    b.life = 100.0;
    s.boss = b;
    s.enemyMarker = 1;
    return s;
  }
  uint32_t Pixel(int x, int y) { return graphics->GetDevice()->ReadBackBuffer({x, y, 1, 1})[0]; }

  TempFolder dir;
  std::unique_ptr<CSystem> system;
};

void ExpectColor(uint32_t got, uint32_t want, int tolerance, const char* what) {
  for (int shift : {0, 8, 16}) {
    const int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
    EXPECT_LE(std::abs(g - w), tolerance) << what << std::hex << ": got 0x" << got << " want 0x" << want;
  }
}

TEST_F(HudTest, OneFrameOnTheScreen) {
  StartGl();
  Globals();
  gfx::Device* dev = graphics->GetDevice();
  dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
  graphics->SetViewport(0, 0, 640, 480);
  dev->Clear(gfx::kClearTarget, kBlack, 1.0f);
  DrawHud(State());

  // Numbers from their top-left corners, each digit 12 pixels wide: the score with ten digits,
  // the graze as it is, the point and the norm point with four.
  struct Number {
    int x, y;
    const char* digits;
  } numbers[] = {{506, 58, "0000001234"}, {506, 84, "56"}, {506, 110, "0007"}, {572, 110, "0000"}};
  for (const Number& n : numbers) {
    for (int k = 0; n.digits[k] != 0; ++k) {
      SCOPED_TRACE(testing::Message() << n.digits << " digit " << k);
      EXPECT_EQ(Pixel(n.x + 12 * k + 6, n.y + 12), DigitColour(n.digits[k] - '0'));
    }
  }
  EXPECT_EQ(Pixel(506 + 12 * 10 + 6, 70), kBlack);  // no eleventh digit

  struct Probe {
    int x, y;
    uint32_t argb;
    const char* what;
  } probes[] = {
      {630, 200, kFrame, "lives row redrawn"},
      {630, 237, kFrame, "bombs row redrawn"},
      {630, 175, kBlack, "between the rows nothing"},
      {630, 250, kBlack, "below the rows nothing"},
      {512, 230, kSystem, "bomb 1"},
      {532, 230, kSystem, "bomb 2"},
      {552, 230, kSystem, "bomb 3 of 2.5"},
      {572, 230, kFrame, "no bomb 4"},
      {560, 192, kFrame, "no third life icon"},
      {200, 474, 0xFF2FDA2Fu, "boss marker, alpha 248 over black"},
  };
  for (const Probe& p : probes) ExpectColor(Pixel(p.x, p.y), p.argb, 2, p.what);
  // Life icons: 3 lives, two icons, alpha 0xC0 over the frame.
  for (int x : {524, 542}) ExpectColor(Pixel(x, 192), 0xFFC8D02Fu, 3, "life icon");
  // The viewport is the play field again afterwards.
  EXPECT_EQ(graphics->GetViewport().x, 32);
  EXPECT_EQ(graphics->GetViewport().height, 448);
}

TEST_F(HudTest, WhatIsLeftOut) {
  StartGl();
  Globals();
  gfx::Device* dev = graphics->GetDevice();
  HudState s = State();
  s.statusVisible = false;
  s.boss->x = 32.0f;  // exactly on the play area's left edge: no marker
  dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
  graphics->SetViewport(0, 0, 640, 480);
  dev->Clear(gfx::kClearTarget, kBlack, 1.0f);
  DrawHud(s);
  for (auto [x, y] : {std::pair{512, 70}, {630, 200}, {512, 230}, {32, 474}, {33, 474}}) {
    EXPECT_EQ(Pixel(x, y), kBlack) << x << "," << y;
  }
  // The marker is faintest within 32 pixels of the player.
  s = State();
  s.statusVisible = false;
  s.boss->x = 110.0f;
  DrawHud(s);
  ExpectColor(Pixel(110, 474), 0xFF125412u, 2, "alpha 96");
}

TEST_F(HudTest, AbsurdLivesAndBombsDrawNoMoreThanARow) {
  ASSERT_EQ(StartRecording(), 1);
  Globals();
  HudState s = State();
  s.player->lives = std::numeric_limits<int32_t>::max();
  s.player->bombs = 1.0e18;
  device->calls.clear();
  DrawHud(s);
  const int huge = CountCalls("Draw ");
  s = State();
  s.player->lives = 0;
  s.player->bombs = 0.0;
  device->calls.clear();
  DrawHud(s);
  const int none = CountCalls("Draw ");
  // Icons whose centres stay on the screen: 7 lives from x 524, 7 bombs from x 512.
  EXPECT_EQ(huge - none, 7 + 7);
}

}  // namespace
