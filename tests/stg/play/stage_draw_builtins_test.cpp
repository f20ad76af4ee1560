// The stage script's own picture: its texture, rectangle, scale and colour drawn as a screen
// sprite and as a quad of the 3-D scene, its script folder, and the background's frame drawing.
#include <gtest/gtest.h>

#include <memory>

#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/gfx_recording_device.h"
#include "play_fixture.h"
#include "stg/play/stage_script.h"
#include "stg/world/background_stage.h"

namespace {

class StageDraw : public playtest::PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    CDirectGraphics::SetDeviceFactory([this](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
      auto d = std::make_unique<gfx::RecordingDevice>(p);
      device = d.get();
      return std::unique_ptr<gfx::Device>(std::move(d));
    });
    graphics = std::make_unique<CDirectGraphics>();
    ASSERT_EQ(graphics->Initialize("stage", 0, 640, 480), 1);
    list = std::make_unique<CTextureList>(graphics.get(), 0);
    g_pTextureList = list.get();
    auto* t = new CTextureData(graphics.get());
    ASSERT_EQ(t->CreateTexture(64, 64, gfx::kFmtA8R8G8B8), 1);
    ASSERT_EQ(list->AddTexture("img\\t.png", t), 1);
    play = AddPlay();
  }
  void TearDown() override {
    tasks->DeleteTask(TASK_STAGE_SCRIPT);
    tasks->DeleteTask(TASK_STG_SYSTEM);
    g_pTextureList = nullptr;
    list.reset();
    graphics.reset();
    CDirectGraphics::SetDeviceFactory(nullptr);
    PlayFixture::TearDown();
  }
  // A stage script whose "MainLoop" runs `main_loop` once, on the first Work.
  void Stage(const std::string& main_loop) {
    app.Write("script/st/stage.txt",
              "script_stage_main {\n let once = true;\n @MainLoop {\n if (once) { once = false;\n" +
                  main_loop + "\n }\n }\n}\n");
    tasks->AddTask(new CSTGStageScriptKW(app.In("script\\st\\stage.txt")), TASK_STAGE_SCRIPT, 4, 8);
    device->ClearLog();
    tasks->Work();
  }
  std::unique_ptr<CDirectGraphics> graphics;
  std::unique_ptr<CTextureList> list;
  gfx::RecordingDevice* device = nullptr;
  CSTGSystem* play = nullptr;
};

TEST_F(StageDraw, ASpriteAndAQuadInTheScriptsColours) {
  Stage(R"(SetTexture("img\t.png"); SetGraphicRect(0, 0, 32, 17); SetGraphicScale(2, 3);
           SetAlpha(128); SetColor(300, -1, 255);
           DrawGraphic(100, 50);
           SetGraphicExpansion(1, 1); SetGraphicAngle(0, 90.7, 0); DrawGraphic3D(1, 2, 3);
           SetTexture("img\none.png"); DrawGraphic(0, 0); DrawGraphic3D(0, 0, 0);)");
  ASSERT_EQ(device->draws.size(), 2u);
  const gfx::RecordingDevice::DrawRecord& sprite = device->draws[0];
  ASSERT_EQ(sprite.kind, "screen");
  // Each component modulo 256: 300 is 44 and -1 is 255.
  EXPECT_EQ(sprite.screen[0].diffuse, 0x802CFFFFu);
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (const gfx::ScreenVertex& v : sprite.screen) {
    left = std::min(left, v.x), right = std::max(right, v.x);
    top = std::min(top, v.y), bottom = std::max(bottom, v.y);
  }
  EXPECT_EQ(right - left, 64.0f);   // 32 wide, scaled by 2
  EXPECT_EQ(bottom - top, 48.0f);   // half of 17 is 8: 16 high, scaled by 3
  EXPECT_EQ((left + right) / 2, 100.0f - 0.5f);

  const gfx::RecordingDevice::DrawRecord& quad = device->draws[1];
  ASSERT_EQ(quad.kind, "world");
  EXPECT_EQ(quad.world[0].diffuse, 0x802CFFFFu);
  const dxm::Matrix world = device->GetTransform(gfx::kTsWorld);
  EXPECT_EQ(world.m[3][0], 1.0f);
  EXPECT_EQ(world.m[3][1], 2.0f);
  EXPECT_EQ(world.m[3][2], 3.0f);
  // Yaw of a whole 90 degrees: x turns into -z.
  EXPECT_NEAR(world.m[0][2], -1.0f, 1e-6f);
  EXPECT_EQ(Dialogs().size(), 0u);
}

TEST_F(StageDraw, TheScriptFolderAndTheFrameFlag) {
  auto* background = new CSTGBackGround_StageBottom;
  tasks->AddTask(background, TASK_STAGE_BACKGROUND, 2, 2);
  ASSERT_EQ(background->m_frameFlag, 1);
  Stage(R"(SetRenderFrame(0); RaiseError(GetCurrentScriptDirectory(), "dir");)");
  EXPECT_EQ(background->m_frameFlag, 0);
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].text, "script\\st\\");
}

}  // namespace
