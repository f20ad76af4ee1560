// The scene render target on the real GL device: a frame caught in an opaque target holds what
// the same frame leaves on the screen (the frame image around the play field included, and the
// water of a lit, fogged sheet on the 3-D camera drawn translucent and then inverse-multiplied),
// and drawing that picture translucent, as the pause does, shows it whole.
#include <gtest/gtest.h>

#include "directx/camera.h"
#include "directx/light.h"
#include "directx/sheet_base.h"
#include "graphics_fixture.h"

namespace {

constexpr uint32_t kFrameColour = 0xFF2040C0u;
constexpr int kW = 640, kH = 480;

class SceneTarget : public GraphicsFixture {
 protected:
  void SetUp() override {
    GraphicsFixture::SetUp();
    StartGl();
    MakeList();
    dev = graphics->GetDevice();
    camera = std::make_unique<CCamera3D>(graphics.get());
    light = std::make_unique<CLight3D>(graphics.get());
    camera->SetFocusPoint(0.0f, 0.0f, 0.0f);
    camera->SetEyeAngles(800.0f, 90.0f, 45.0f);
    Solid("water", 512, 512, 0xFF80C0FFu);
    water.Create(graphics.get(), "water", 64, 0, 0, 511, 511, 1000.0f, 1500.0f);
    // The frame image, drawn some frames ago; the back buffer keeps it outside the play field.
    dev->SetRenderTarget(dev->BackBuffer(), dev->BackDepth());
    dev->Clear(gfx::kClearTarget, kFrameColour, 1.0f);
  }
  void TearDown() override {
    light.reset();
    camera.reset();
    GraphicsFixture::TearDown();
  }
  // A play's frame up to its EndScene: the default stage background's two passes of water,
  // the first lit and fogged, the second inverse-multiplied, both without depth.
  void DrawFrame() {
    graphics->SetViewport(32, 16, 384, 448);
    graphics->BeginScene();
    dev->SetRenderState(gfx::kRsAmbient, 0);
    light->SetDirectionalLight(1, 1, 1, 0, 0, 0, 0.15f, 0.15f, 0.15f, 1, -1, 1);
    dev->LightEnable(0, true);
    graphics->SetFog(1, 400.0f, 1400.0f, 0xFF000000u);
    dev->SetRenderState(gfx::kRsLighting, 1);
    graphics->SetTextureFilter(6);
    graphics->SetViewport(32, 16, 384, 448);
    graphics->SetBlendMode(1);
    water.Render(0.0f, 100.0f, 0.0f, 1.0f, 1.0f, 0.0f, 90.0f, 0.0f, 0xC0FFFFFFu, 0xFFFFFFFFu);
    graphics->SetBlendMode(4);
    graphics->SetFog(0, 400.0f, 1400.0f, 0xFF000000u);
    water.Render(0.0f, 500.0f, 0.0f, 1.0f, 1.0f, 0.0f, 90.0f, 0.0f, 0x80A0A050u, 0xFFFFFFFFu);
    dev->LightEnable(0, false);
  }
  std::vector<uint32_t> Screen() { return dev->ReadBackBuffer({0, 0, kW, kH}); }
  std::vector<uint32_t> Picture(const char* name) {
    return dev->ReadPixels(list->FindTexture(name)->GetSurface(), {0, 0, kW, kH});
  }
  // Pixels whose colour differs between the two pictures.
  static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
  }

  gfx::Device* dev = nullptr;
  std::unique_ptr<CCamera3D> camera;
  std::unique_ptr<CLight3D> light;
  CSheetBase3D water;
};

TEST_F(SceneTarget, ACaughtFrameIsWhatTheScreenShowsAndDrawsWholeThroughItsAlpha) {
  DrawFrame();
  graphics->EndScene();
  const std::vector<uint32_t> shown = Screen();
  int water_pixels = 0;
  for (uint32_t p : shown) water_pixels += (p & 0xFFFFFF) != 0 && p != kFrameColour;
  ASSERT_GT(water_pixels, 384 * 448 / 2);
  EXPECT_EQ(shown[5 * kW + 5], kFrameColour);

  ASSERT_EQ(list->CreateRenderTarget("STGPause", 1024, 512, true), 1);
  graphics->SetSceneRenderTarget("STGPause");
  DrawFrame();
  const std::vector<uint32_t> caught = Picture("STGPause");
  graphics->EndScene();
  EXPECT_EQ(Differing(caught, shown), 0);
  for (uint32_t p : caught) ASSERT_EQ(p >> 24, 0xFFu) << "a picture of the screen is opaque";
  EXPECT_EQ(Differing(Screen(), shown), 0) << "the copy at the frame's end changed the screen";

  // The frozen field: the picture drawn translucent over a cleared field shows it as it was.
  graphics->SetViewport(32, 16, 384, 448);
  graphics->BeginScene();
  graphics->SetBlendMode(1);
  list->FindTexture("STGPause")->DrawSprite(0, 0, kW, kH, kW / 2.0f, kH / 2.0f, 0.5f, 1.0f, 1.0f,
                                            0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0x00FFFFFFu);
  graphics->EndScene();
  EXPECT_EQ(Differing(Screen(), shown), 0);
}

// Pictures caught in either screen mode are the same, and each keeps what it caught through
// every switch between the modes and a restored device; drawn the pause's way afterwards it
// still shows the frame it caught.
TEST_F(SceneTarget, CaughtFramesAreTheSameInBothModesAndOutliveEverySwitch) {
  DrawFrame();
  graphics->EndScene();
  const std::vector<uint32_t> shown = Screen();
  ASSERT_EQ(list->CreateRenderTarget("STGPause", 1024, 512, true), 1);
  graphics->SetSceneRenderTarget("STGPause");
  DrawFrame();
  graphics->EndScene();
  const std::vector<uint32_t> caught = Picture("STGPause");
  ASSERT_EQ(Differing(caught, shown), 0);

  ASSERT_EQ(graphics->ToggleScreenMode(), 1);
  ASSERT_TRUE(graphics->GetWindow()->IsFullScreen());
  EXPECT_EQ(Differing(Picture("STGPause"), caught), 0) << "lost on the switch to full screen";
  ASSERT_EQ(list->CreateRenderTarget("PrintScreen", 1024, 512, true), 1);
  graphics->SetSceneRenderTarget("PrintScreen");
  DrawFrame();
  graphics->EndScene();
  EXPECT_EQ(Differing(Picture("PrintScreen"), caught), 0) << "caught otherwise in full screen";

  // Window, full screen, window, a lost device restored, full screen, window.
  for (int step = 0; step < 6; ++step) {
    if (step == 3) {
      graphics->RestoreDevice();
    } else {
      ASSERT_EQ(graphics->ToggleScreenMode(), 1);
    }
    ASSERT_EQ(graphics->m_screenMode, step == 0 || step == 2 || step == 3 || step == 5 ? 0 : 1);
    EXPECT_EQ(Differing(Picture("STGPause"), caught), 0) << "step " << step;
    EXPECT_EQ(Differing(Picture("PrintScreen"), caught), 0) << "step " << step;
  }

  graphics->SetViewport(32, 16, 384, 448);
  graphics->BeginScene();
  graphics->SetBlendMode(1);
  list->FindTexture("STGPause")->DrawSprite(0, 0, kW, kH, kW / 2.0f, kH / 2.0f, 0.5f, 1.0f, 1.0f,
                                            0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0x00FFFFFFu);
  graphics->EndScene();
  EXPECT_EQ(Differing(Screen(), shown), 0);
}

TEST_F(SceneTarget, AnUndrawnFrameLeavesTheTargetWaitingAndADeletedOneIsForgotten) {
  ASSERT_EQ(list->CreateRenderTarget("PrintScreen", 1024, 512, true), 1);
  graphics->SetSceneRenderTarget("PrintScreen");
  graphics->SetDrawless(true);
  graphics->BeginScene();
  EXPECT_EQ(graphics->GetRenderTargetName(), "DEFAULT");
  graphics->EndScene();
  graphics->SetDrawless(false);
  DrawFrame();
  EXPECT_EQ(graphics->GetRenderTargetName(), "PrintScreen");
  graphics->EndScene();
  const std::vector<uint32_t> shown = Screen();
  EXPECT_EQ(Differing(Picture("PrintScreen"), shown), 0);

  graphics->SetSceneRenderTarget("PrintScreen");
  list->DeleteTexture("PrintScreen");
  log_->ClearLines();
  DrawFrame();
  EXPECT_EQ(graphics->GetRenderTargetName(), "DEFAULT");
  graphics->EndScene();
  EXPECT_EQ(Differing(Screen(), shown), 0);
  EXPECT_TRUE(log_->GetLines().empty()) << log_->GetLines().front();
}

}  // namespace
