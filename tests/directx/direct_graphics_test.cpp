// The graphics object on the recording device: creation, the capability check, the lost
// device, the screen-mode switch, the frame redraw count and the window messages.
#include <gtest/gtest.h>

#include "directx/texture_data.h"
#include "graphics_fixture.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/gfx_recording_device.h"

namespace {

using Graphics = GraphicsFixture;

// StartRecording's predicate refuses each device attempt it returns true for. Refusing only
// hardware vertex processing fails attempts[0] and lets attempts[1] through, which is still HAL
// but with software vertex processing.
TEST_F(Graphics, CreationFallsBackFromHardwareToTheReferenceAndTheSoftwareDevice) {
  ASSERT_EQ(StartRecording(0, [](const gfx::DeviceParams& p) { return p.hardware_vertex_processing; }), 1);
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(attempts[1].type, gfx::kDeviceHal);
  EXPECT_FALSE(attempts[1].hardware_vertex_processing);
  EXPECT_TRUE(Logged("CDirectGraphicsを初期化成功。"));
  graphics.reset();
  // Emptied between starts so that the indexes below count from the first attempt of the next
  // start.
  attempts.clear();

  // With every attempt refused the whole chain shows: two HAL attempts, then the reference device
  // at index 2 and the software device at index 3, before the start gives 0.
  EXPECT_EQ(StartRecording(0, [](const gfx::DeviceParams&) { return true; }), 0);
  ASSERT_EQ(attempts.size(), 4u);
  EXPECT_EQ(attempts[2].type, gfx::kDeviceRef);
  EXPECT_EQ(attempts[3].type, gfx::kDeviceSw);
  EXPECT_TRUE(Logged("CDirectGraphics初期化失敗。\r\n"));
  graphics.reset();
  attempts.clear();

  // Only the reference rasterizer when the settings ask for it; it runs, with the warning.
  AppConfig().flag11 = 1;
  ASSERT_EQ(StartRecording(0), 1);
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0].type, gfx::kDeviceRef);
  EXPECT_TRUE(Logged("HAL無し。3DHEL動作します。たぶん、ゲームにならないと思います。"));
  auto boxes = plat::RecordedDialogs();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, cp932::Lit("3DHEL動作します。たぶん、ゲームにならないと思います。"));
  EXPECT_EQ(boxes[0].caption, "CDirectGraphics");
  graphics.reset();
  attempts.clear();
  // With flag11 still set there is no fallback: one refused reference attempt ends the start.
  EXPECT_EQ(StartRecording(0, [](const gfx::DeviceParams&) { return true; }), 0);
  EXPECT_EQ(attempts.size(), 1u);
}

TEST_F(Graphics, TheDeviceMustOfferTexturesOf1024By512) {
  struct Row {
    int w, h, mode, result;
    bool box;
  };
  // The first row sits exactly on both limits and passes, so the comparison is inclusive. One
  // texel less in either direction fails. The last row fails in mode 1, where the message goes to
  // the log but no box is shown.
  const Row rows[] = {{1024, 512, 0, 1, false}, {1023, 512, 0, 0, true}, {1024, 511, 0, 0, true},
                      {1023, 512, 1, 0, false}};
  for (const Row& r : rows) {
    // Emptied for each row, so that the box count below belongs to this start alone.
    plat::ClearRecordedDialogs();
    int got = StartRecording(r.mode, nullptr, [&](gfx::RecordingDevice& d) {
      d.caps.max_texture_width = r.w;
      d.caps.max_texture_height = r.h;
    });
    EXPECT_EQ(got, r.result) << r.w << "x" << r.h;
    auto boxes = plat::RecordedDialogs();
    ASSERT_EQ(boxes.size(), r.box ? 1u : 0u) << r.w << "x" << r.h;
    if (r.box) EXPECT_EQ(boxes[0].text, cp932::Lit("Texture最大サイズ不足でゲームを実行できません。"));
    if (r.result == 0) EXPECT_TRUE(Logged("Texture最大サイズ不足でゲームを実行できません"));
    graphics.reset();
  }
}

TEST_F(Graphics, FullScreenParametersFollowTheSettings) {
  // The settings must be in place before the start, because the values checked are those the
  // creation attempt was made with.
  AppConfig().flag9 = 1;
  AppConfig().flag10 = 1;
  ASSERT_EQ(StartRecording(1), 1);
  EXPECT_TRUE(attempts[0].full_screen);
  EXPECT_EQ(attempts[0].back_buffer_count, 1);
  EXPECT_FALSE(attempts[0].auto_depth);
  EXPECT_TRUE(attempts[0].refresh_60);
  EXPECT_EQ(graphics->m_screenMode, 1);
  EXPECT_TRUE(graphics->GetWindow()->IsFullScreen());
}

// EndScene drives the recovery: a failed present leads to polling the cooperative level, sleeping
// while the device is lost, then resetting it, making the textures again and restoring the default
// states and the render target.
TEST_F(Graphics, ThePresentFailsAndTheLostDeviceIsWaitedForResetAndRebuilt) {
  // The fake clock records the sleeps instead of waiting, so the test can check their number and
  // length without taking seconds.
  plat::FakeClock clock;
  plat::SetProcessClock(&clock);
  ASSERT_EQ(StartRecording(0), 1);
  MakeList();
  CTextureData* back2 = list->LookupTexture("BACK2");
  // Kept only to compare addresses after the reset, which replaces the texture.
  gfx::Texture* before = back2->GetTexture();
  device->present_results = {false};
  // Two lost answers cost one sleep of 500 each; the third says the device can be reset, so no
  // further sleep follows.
  device->cooperative_levels = {gfx::kCoopLost, gfx::kCoopLost, gfx::kCoopNotReset};
  // Moved away from its default on purpose: reading 0 after the recovery then proves that the
  // default states were applied again.
  device->SetRenderState(gfx::kRsZEnable, 1);
  graphics->BeginScene();
  graphics->EndScene();
  EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{500, 500}));
  EXPECT_EQ(device->resets, 1);
  EXPECT_TRUE(Logged("CDirectGraphics Restored"));
  ASSERT_NE(back2->GetTexture(), nullptr);
  EXPECT_NE(back2->GetTexture(), before);  // made again
  EXPECT_EQ(back2->GetWidth(), 1024);
  EXPECT_EQ(device->GetRenderState(gfx::kRsZEnable), 0u);  // the default states again
  EXPECT_EQ(device->GetRenderTarget(), device->BackBuffer());

  // A device that stays lost is reset all the same after six seconds.
  clock.ClearSleeps();
  device->present_results = {false};
  // Forty lost answers are more than the wait uses up. It gives up after 12 sleeps of 500 ms,
  // which is 6000 ms, and resets anyway.
  device->cooperative_levels.assign(40, gfx::kCoopLost);
  graphics->EndScene();
  EXPECT_EQ(clock.Sleeps().size(), 12u);
  EXPECT_EQ(device->resets, 2);
  // The clock is a local of this test, so the process must stop pointing to it before it goes out
  // of scope.
  plat::SetProcessClock(nullptr);
}

TEST_F(Graphics, AltEnterSwitchesModesAndKeepsTheRenderTargets) {
  ASSERT_EQ(StartRecording(0), 1);
  MakeList();
  list->CreateRenderTarget("X", 256, 128);
  int32_t active = 0;
  // The object writes through this pointer, so the variable has to outlive the calls that change
  // the mode or the activity.
  graphics->BindActiveFlag(&active);
  // Zeroed so that the 5 read below can only come from the switch.
  graphics->m_frameRedrawCount = 0;
  graphics->OnSysChar('\r', 0);
  EXPECT_EQ(graphics->m_screenMode, 1);
  EXPECT_EQ(AppConfig().windowMode, 1);
  EXPECT_EQ(active, 1);
  EXPECT_EQ(graphics->m_frameRedrawCount, 5);
  EXPECT_TRUE(graphics->GetWindow()->IsFullScreen());
  EXPECT_TRUE(Logged("FullScreenModeに変更します。"));
  EXPECT_EQ(device->calls.back(), "TSS 0 16 2");  // the default states ran last
  graphics->OnSysChar('a', 0);  // only Enter switches
  EXPECT_EQ(graphics->m_screenMode, 1);
  EXPECT_EQ(graphics->ToggleScreenMode(), 1);
  EXPECT_EQ(graphics->m_screenMode, 0);
  EXPECT_EQ(AppConfig().windowMode, 0);
  EXPECT_FALSE(graphics->GetWindow()->IsFullScreen());
  EXPECT_TRUE(Logged("WindowModeに変更します。"));
  // One reset per switch: Alt+Enter and the direct toggle make two, and the 'a' in between added
  // none.
  EXPECT_EQ(device->resets, 2);
  // Looked up after both switches, so size, format and depth surface are checked on a target that
  // has been through two resets.
  CTextureData* x = list->LookupTexture("X");
  ASSERT_NE(x->GetTexture(), nullptr);
  EXPECT_EQ(x->GetTexture()->Width(), 256);
  EXPECT_EQ(x->GetTexture()->GetFormat(), gfx::kFmtA8R8G8B8);  // the alpha stays
  EXPECT_NE(x->GetDepthSurface(), nullptr);
}

TEST_F(Graphics, TheFrameRedrawCountRisesOnPaintAndFallsPerFrame) {
  ASSERT_EQ(StartRecording(0), 1);
  EXPECT_EQ(graphics->m_frameRedrawCount, 1);
  graphics->OnPaint(0, 0);
  EXPECT_EQ(graphics->m_frameRedrawCount, 30);
  // Each EndScene takes one off: 30 - 29 = 1.
  for (int i = 0; i < 29; ++i) graphics->EndScene();
  EXPECT_EQ(graphics->m_frameRedrawCount, 1);
  graphics->EndScene();
  // The first of these two calls reaches 0; the second shows that the count stops there and does
  // not go negative.
  graphics->EndScene();
  EXPECT_EQ(graphics->m_frameRedrawCount, 0);
  AppConfig().flag14 = 1;
  // With flag14 set, BeginScene lifts the count from 0 back to 1.
  graphics->BeginScene();
  EXPECT_EQ(graphics->m_frameRedrawCount, 1);
  graphics->SetFrameRedrawCount(20);
  EXPECT_EQ(graphics->GetFrameRedrawCount(), 20);
}

TEST_F(Graphics, PauseKeyF12AndActivationDriveTheActiveFlag) {
  ASSERT_EQ(StartRecording(0), 1);
  int32_t active = 1;
  graphics->BindActiveFlag(&active);
  graphics->OnKeyDown('P', 0);
  EXPECT_EQ(active, 0);
  graphics->OnKeyDown('P', 0);
  EXPECT_EQ(active, 1);
  // Unlike the P key, which flips the flag, activation sets it from the first argument.
  graphics->OnActivateApp(0, 0);
  EXPECT_EQ(active, 0);
  graphics->OnActivateApp(1, 0);
  EXPECT_EQ(active, 1);
  graphics->OnKeyDown(plat::kVkF12, 0);
  plat::Event e;
  bool closed = false;
  // F12 posts a close message instead of closing at once, so the queue is read to its end to find
  // it among other events.
  while (plat::PollEvent(&e)) {
    if (e.kind == plat::Event::kMessage && e.message.message == plat::kWmClose) closed = true;
  }
  EXPECT_TRUE(closed);
}

TEST_F(Graphics, TheMaximisedWindowKeepsFourByThree) {
  struct Row {
    int cx, cy, w, h;
  };
  // The first row is limited by its width: 1280 * 3 / 4 = 960 fits into 1024. The second is
  // limited by its height: 1920 would need 1440 lines, so the width becomes 1080 * 4 / 3 = 1440.
  // The third is 4:3 already and stays.
  const Row rows[] = {{1280, 1024, 1280, 960}, {1920, 1080, 1440, 1080}, {1024, 768, 1024, 768}};
  for (const Row& r : rows) {
    int w = 0, h = 0;
    CDirectGraphics::MaxWindowSize(r.cx, r.cy, &w, &h);
    EXPECT_EQ(w, r.w) << r.cx;
    EXPECT_EQ(h, r.h) << r.cx;
  }
}

}  // namespace

namespace {

// The window asks its own handler for the maximised size, as the window system asks before it
// maximises a window: at creation and when the window comes back from full screen.
class AskedGraphics : public CDirectGraphics {
 public:
  int OnGetMinMaxInfo(uintptr_t wparam, intptr_t lparam) override {
    ++asked;
    auto* info = reinterpret_cast<MinMaxInfo*>(lparam);
    // The width carries the call number, so a size read from the window tells which request it
    // came from: 801 for the first, 802 for the second.
    info->max_width = 800 + asked;
    info->max_height = 600;
    return 0;
  }
  int asked = 0;
};

TEST_F(Graphics, TheWindowTakesTheMaximisedSizeItsHandlerGives) {
  // The derived class is built here without StartRecording, so the test sets a factory itself that
  // gives a recording device for any parameters.
  CDirectGraphics::SetDeviceFactory([](plat::GameWindow&, const gfx::DeviceParams& p, std::string*) {
    return std::unique_ptr<gfx::Device>(std::make_unique<gfx::RecordingDevice>(p));
  });
  auto asked = std::make_unique<AskedGraphics>();
  ASSERT_EQ(asked->Initialize("gfx", 0, 640, 480), 1);
  int w = 0, h = 0;
  asked->GetWindow()->GetMaximizedSize(&w, &h);
  EXPECT_EQ(asked->asked, 1);
  EXPECT_EQ(w, 801);
  EXPECT_EQ(h, 600);
  asked->ToggleScreenMode();
  // The first toggle goes to full screen and the second comes back. Only one more request is
  // counted for the pair.
  asked->ToggleScreenMode();
  asked->GetWindow()->GetMaximizedSize(&w, &h);
  EXPECT_EQ(asked->asked, 2);
  EXPECT_EQ(w, 802);
  asked.reset();

  // The engine's own handler: the largest 4:3 size of the display's work area.
  ASSERT_EQ(StartRecording(), 1);
  int cx = 0, cy = 0, mw = 0, mh = 0;
  graphics->GetWindow()->GetWorkAreaSize(&cx, &cy);
  // The expected size is computed from the window's own work area, so the check does not depend on
  // the display size.
  CDirectGraphics::MaxWindowSize(cx, cy, &mw, &mh);
  graphics->GetWindow()->GetMaximizedSize(&w, &h);
  EXPECT_EQ(w, mw);
  EXPECT_EQ(h, mh);
}

// The capability report: the lines that mean something on GL, each with the device's answer.
TEST_F(Graphics, TheCapabilityReportGivesTheDevicesAnswers) {
  ASSERT_EQ(StartRecording(0, nullptr, [](gfx::RecordingDevice& d) {
              // Cube textures and vertex tweening are not in this mask, so their lines carry the ×
              // mark while mipmapping gets ○.
              d.caps.features = gfx::kCapMipMap | gfx::kCapHardwareRasterization;
              d.caps.max_active_lights = 3;
            }),
            1);
  for (const char* line : {"○3DHAL", "■デバイスの能力(DevCaps)■", "○Sceneのラスタ化用のHAL",
                           "○T&L", "■テクスチャマッピング能力(TextureCaps)■",
                           "○ミップマップ化テクスチャをサポート", "×キューブ テクスチャをサポート",
                           "×頂点トゥイーニングをサポート", "MaxActiveLights=3",
                           "MaxVertexBlendMatrices=0"}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
  // Questions GL does not ask are left out.
  EXPECT_FALSE(Logged("×フルスクリーン モードでのダイナミック ガンマ ランプ調整のサポート"));
  EXPECT_FALSE(Logged("×5次ベジェ、Bスプライン"));
  graphics.reset();

  // The GL device answers for what its shaders do.
  StartGl();
  // The mipmap mark and the light count differ from those of the recording device, so these two
  // lines cannot be taken from the earlier report.
  for (const char* line : {"○テクスチャを拡大するポイントサンプルフィルタリングをサポート",
                           "○テクスチャを縮小するバイリニア補間フィルタリングをサポート",
                           "×ミップマップ化テクスチャをサポート", "○ディレクショナルライトをサポート",
                           "×局部ライト(ポイントライト、スポットライトなど)をサポート",
                           "MaxActiveLights=1"}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
}

}  // namespace
