// The stage script's own picture: its texture, rectangle, scale and colour drawn as a screen
// sprite and as a quad of the 3-D scene, its script folder, and the background's frame drawing.
#include <gtest/gtest.h>

#include <memory>

#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/gfx_recording_device.h"
#include "play_fixture.h"
#include "stg/play/stage_script_kw.h"
#include "stg/world/background_stage.h"
#include "stg/world/stg_effect_base.h"
#include "stg/world/stg_task_effect.h"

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

// The backgrounds the stage script draws: each runs its event with the script's alpha scaled by
// its fade and its red, green and blue full (the script's colour comes back after), dimmer while
// a bomb lives.
TEST_F(StageDraw, ScriptDrawnBackgroundsFadeTheirEventsPictures) {
  app.Write("script/st/layers.txt", R"(script_stage_main {
  @MainLoop { }
  @BackGround { SetTexture("img\t.png"); SetGraphicRect(0, 0, 32, 32); DrawGraphic(100, 100); }
  @DrawBottomObject { SetTexture("img\t.png"); SetGraphicRect(0, 0, 32, 32); DrawGraphic(100, 100); }
  @DrawTopObject { SetTexture("img\t.png"); SetGraphicRect(0, 0, 32, 32); DrawGraphic(100, 100); }
}
)");
  auto* host = new CSTGStageScriptKW(app.In("script\\st\\layers.txt"));
  tasks->AddTask(host, TASK_STAGE_SCRIPT, 4, 8);
  host->m_alpha = 200;
  host->m_red = 1;
  if (g_pSTGTaskEffect == nullptr) tasks->AddTask(new CSTGTaskEffect, TASK_EFFECT, 3, 3);
  // The diffuse colour of the script's sprite (the frame around the field is no sprite of its).
  auto drawn = [&](CTaskWorkSpace& b) -> int64_t {
    device->draws.clear();
    b.Render();
    for (const gfx::RecordingDevice::DrawRecord& d : device->draws) {
      if (d.kind == "screen" && d.screen.size() >= 4 && d.screen[0].x >= 80 && d.screen[0].x <= 120) {
        return d.screen[0].diffuse;
      }
    }
    return -1;
  };
  auto alpha = [](int64_t argb) { return argb >> 24; };
  for (bool bomb : {false, true}) {
    SCOPED_TRACE(bomb ? "bomb" : "no bomb");
    if (bomb) g_pSTGTaskEffect->AddEffect(new CSTGEffectBase, EFFECT_ID_PLAYER_BOMB);
    CSTGBackGround_Script script;
    for (int i = 0; i < 30; ++i) script.Work();
    EXPECT_NEAR(alpha(drawn(script)), 100, 1);  // half faded in (and half while a bomb lives)
    for (int i = 0; i < 60; ++i) script.Work();
    const int64_t full = drawn(script);
    EXPECT_EQ(alpha(full), bomb ? 100 : 200);
    EXPECT_EQ(full & 0xFFFFFF, 0xFFFFFF);
    EXPECT_EQ(host->m_alpha, 200);
    EXPECT_EQ(host->m_red, 1);
    CSTGBackGround_StageBottom bottom;
    EXPECT_EQ(alpha(drawn(bottom)), bomb ? 100 : 200);
    CSTGBackGround_StageTop top;
    EXPECT_EQ(alpha(drawn(top)), bomb ? 40 : 200);
    g_pSTGTaskEffect->DeleteAllEffects();
  }
  EXPECT_EQ(Dialogs().size(), 0u);
}

// The frame flag is read on the first pass, while the background lives: the error of the second
// ends the play, and the scene's clear takes the background with it.
TEST_F(StageDraw, TheScriptFolderAndTheFrameFlag) {
  auto* background = new CSTGBackGround_StageBottom;
  tasks->AddTask(background, TASK_STAGE_BACKGROUND, 2, 2);
  ASSERT_EQ(background->m_frameFlag, 1);
  app.Write("script/st/stage.txt", R"(script_stage_main {
  let pass = 0;
  @MainLoop {
    pass++;
    if (pass == 1) { SetRenderFrame(0); }
    if (pass == 2) { RaiseError(GetCurrentScriptDirectory(), "dir"); }
  }
}
)");
  tasks->AddTask(new CSTGStageScriptKW(app.In("script\\st\\stage.txt")), TASK_STAGE_SCRIPT, 4, 8);
  tasks->Work();
  ASSERT_EQ(tasks->GetTask(TASK_STAGE_BACKGROUND), background);
  EXPECT_EQ(background->m_frameFlag, 0);
  EXPECT_EQ(Dialogs().size(), 0u);
  tasks->Work();
  EXPECT_EQ(tasks->GetTask(TASK_STAGE_BACKGROUND), nullptr);  // the play is over
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].text, "script\\st\\");
}

}  // namespace
