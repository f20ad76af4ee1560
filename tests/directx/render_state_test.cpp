// Render states, the projection of the viewport, fog, the default states, the camera and the
// light, on the recording device.
#include <gtest/gtest.h>

#include <cmath>

#include "directx/camera.h"
#include "directx/light.h"
#include "graphics_fixture.h"

namespace {

using RenderStates = GraphicsFixture;

TEST_F(RenderStates, BlendModesSetStageZeroAndTheBlendFactors) {
  ASSERT_EQ(StartRecording(), 1);
  struct Row {
    int mode;
    uint32_t arg2, op, src, dest;
  };
  const Row rows[] = {
      {0, gfx::kTaCurrent, gfx::kTopSelectArg1, gfx::kBlendOne, gfx::kBlendZero},
      {1, gfx::kTaDiffuse, gfx::kTopModulate, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha},
      {2, gfx::kTaCurrent, gfx::kTopSelectArg1, gfx::kBlendOne, gfx::kBlendOne},
      {3, gfx::kTaCurrent, gfx::kTopSelectArg1, gfx::kBlendZero, gfx::kBlendSrcColor},
      {4, gfx::kTaCurrent, gfx::kTopSelectArg1, gfx::kBlendZero, gfx::kBlendInvSrcColor},
  };
  for (const Row& r : rows) {
    // Stage zero's colour op is spoiled before each row. Without that, the kTopModulate left by
    // the row before would pass the check even if SetBlendMode stopped writing it.
    device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopDisable);
    graphics->SetBlendMode(r.mode);
    EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssColorOp), gfx::kTopModulate) << r.mode;
    EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssAlphaArg2), r.arg2) << r.mode;
    EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssAlphaOp), r.op) << r.mode;
    EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssAlphaArg1), gfx::kTaTexture) << r.mode;
    EXPECT_EQ(device->GetRenderState(gfx::kRsAlphaBlendEnable), 1u) << r.mode;
    EXPECT_EQ(device->GetRenderState(gfx::kRsSrcBlend), r.src) << r.mode;
    EXPECT_EQ(device->GetRenderState(gfx::kRsDestBlend), r.dest) << r.mode;
  }
  // From here the log has to stay empty: blend modes 7 and -1 and filter 4 are not accepted, and
  // such a value must cause no device call, not even a partial change of state.
  device->ClearLog();
  graphics->SetBlendMode(7);
  graphics->SetBlendMode(-1);
  graphics->SetTextureFilter(4);
  EXPECT_TRUE(device->calls.empty());
  graphics->SetTextureFilter(5);
  EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssMinFilter), gfx::kTexfNone);
  EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssMagFilter), gfx::kTexfNone);
  graphics->SetTextureFilter(6);
  EXPECT_EQ(device->GetTextureStageState(0, gfx::kTssMinFilter), gfx::kTexfLinear);
  // The strings read stage, state, value. The list is compared whole, so an accepted filter makes
  // exactly two writes, state 17 before state 16, and the three refused calls above added nothing.
  EXPECT_EQ(device->calls, (std::vector<std::string>{"TSS 0 17 0", "TSS 0 16 0", "TSS 0 17 2", "TSS 0 16 2"}));
}

TEST_F(RenderStates, TheDefaultStatesSwitchDepthOffAndAlphaTestOn) {
  ASSERT_EQ(StartRecording(), 1);
  device->ClearLog();
  graphics->SetDefaultStates();
  std::vector<std::string> states;
  for (const auto& c : device->calls) {
    if (c.rfind("RS ", 0) == 0 || c.rfind("TSS ", 0) == 0) states.push_back(c);
  }
  EXPECT_EQ(states, (std::vector<std::string>{"RS 22 1", "RS 9 2", "RS 139 16777215", "RS 137 1",
                                              "RS 15 1", "RS 24 0", "RS 25 5", "RS 27 1",
                                              "RS 7 0", "RS 14 0", "TSS 0 17 2", "TSS 0 16 2"}));
  EXPECT_FLOAT_EQ(graphics->m_eyePosition.y, 300.0f);
  // Kept: height over width as the aspect, far 20000.
  dxm::Matrix proj = device->GetTransform(gfx::kTsProjection);
  // 2.41421 is cot(pi/8), a vertical field of view of 45 degrees. Divided by 480 / 640 = 0.75 it
  // gives about 3.219, whereas SetViewport divides by width over height, so a viewport set
  // afterwards replaces this scale.
  EXPECT_NEAR(proj.m[0][0], 2.41421f / 0.75f, 1e-4f);
  EXPECT_NEAR(proj.m[2][2], 20000.0f / (10.0f - 20000.0f), 1e-6f);
}

TEST_F(RenderStates, TheViewportBringsItsProjection) {
  ASSERT_EQ(StartRecording(), 1);
  graphics->SetViewport(32, 16, 384, 448);
  EXPECT_EQ(device->GetViewport(), (gfx::Viewport{32, 16, 384, 448, 0.0f, 1.0f}));
  dxm::Matrix p = device->GetTransform(gfx::kTsProjection);
  EXPECT_NEAR(p.m[0][0], 2.81658f, 1e-4f);  // cot(pi/8) * 448 / 384
  EXPECT_NEAR(p.m[1][1], 2.41421f, 1e-4f);
  // Near 10 and far 1500 give 1500 / (10 - 1500) = -1.006711, and that times the near plane is the
  // -10.06711 below. The -1 in the fourth column makes w the negated view z, as a view looking
  // down -z needs.
  EXPECT_NEAR(p.m[2][2], -1.006711f, 1e-5f);
  EXPECT_EQ(p.m[2][3], -1.0f);
  EXPECT_NEAR(p.m[3][2], -10.06711f, 1e-4f);
  // An empty viewport keeps the last projection instead of one of NaNs.
  graphics->SetViewport(0, 0, 100, 0);
  EXPECT_NEAR(device->GetTransform(gfx::kTsProjection).m[0][0], 2.81658f, 1e-4f);
  // The clip planes the script built-in writes take effect at the next viewport.
  graphics->m_farPlane = 3000.0;
  graphics->SetViewport(0, 0, 640, 480);
  EXPECT_NEAR(device->GetTransform(gfx::kTsProjection).m[2][2], 3000.0f / (10.0f - 3000.0f), 1e-6f);
}

TEST_F(RenderStates, FogIsLinearUnlessTheSettingsForbidIt) {
  ASSERT_EQ(StartRecording(), 1);
  graphics->SetFog(1, 400.0f, 1400.0f, 0xFF000000);
  EXPECT_EQ(device->GetRenderState(gfx::kRsFogEnable), 1u);
  EXPECT_EQ(device->GetRenderState(gfx::kRsFogVertexMode), gfx::kFogLinear);
  // Render states are 32-bit integers, so the distances travel as the bit pattern of the float:
  // 400.0f is stored as 0x43C80000. Without BitsFloat the check would compare that integer.
  EXPECT_EQ(gfx::BitsFloat(device->GetRenderState(gfx::kRsFogStart)), 400.0f);
  EXPECT_EQ(gfx::BitsFloat(device->GetRenderState(gfx::kRsFogEnd)), 1400.0f);
  EXPECT_EQ(device->GetRenderState(gfx::kRsFogColor), 0xFF000000u);
  graphics->SetFog(0, 400.0f, 1400.0f, 0xFF000000);
  EXPECT_EQ(device->GetRenderState(gfx::kRsFogEnable), 0u);
  AppConfig().flag12 = 1;
  graphics->SetFog(1, 400.0f, 1400.0f, 0xFF000000);
  EXPECT_EQ(device->GetRenderState(gfx::kRsFogEnable), 0u);
}

TEST_F(RenderStates, MaterialsTakeTheirLevels) {
  ASSERT_EQ(StartRecording(), 1);
  graphics->SetMaterial(0.5f, 0.25f, 0.125f, 0.75f);
  gfx::Material m = device->GetMaterial();
  EXPECT_EQ(m.diffuse, (gfx::ColorValue{0.5f, 0.5f, 0.5f, 0.75f}));
  EXPECT_EQ(m.ambient.g, 0.25f);
  EXPECT_EQ(m.emissive.b, 0.125f);
  // The first three numbers are the emissive colour, then come the diffuse and ambient grey
  // levels, and the diffuse alpha becomes 1. The values differ so that swapped arguments would
  // show.
  graphics->SetMaterialColor(0.1f, 0.2f, 0.3f, 0.4f, 0.6f);
  m = device->GetMaterial();
  EXPECT_EQ(m.diffuse, (gfx::ColorValue{0.4f, 0.4f, 0.4f, 1.0f}));
  EXPECT_EQ(m.ambient.r, 0.6f);
  EXPECT_EQ(m.emissive.g, 0.2f);
}

TEST_F(RenderStates, TheCameraOrbitsItsFocusAndReachesTheDeviceAtTheNextScene) {
  ASSERT_EQ(StartRecording(), 1);
  CCamera3D camera(graphics.get());
  EXPECT_EQ(graphics->m_pCamera, &camera);
  camera.UpdateView();
  dxm::Vec3 eye = camera.GetEyePosition();
  // These figures fit a starting orbit of distance 1000, angle 121 and elevation 30 degrees about
  // the origin: y = 1000 x sin 30 = 500, the horizontal radius is 866, and 866 x cos 121 = -446,
  // 866 x sin 121 = 742.3.
  EXPECT_NEAR(eye.x, -446.0f, 0.1f);
  EXPECT_NEAR(eye.y, 500.0f, 0.1f);
  EXPECT_NEAR(eye.z, 742.3f, 0.1f);
  EXPECT_FLOAT_EQ(graphics->m_eyePosition.z, eye.z);

  // Elevation is clamped to 89.9 degrees either way, 95 to 89.9 and -100 to -89.9. At exactly 90
  // the line of sight would be parallel to a vertical up vector and the view would have no defined
  // sideways axis.
  camera.SetEyeAngles(500.0f, 90.0f, 95.0f);
  float d, a, e;
  camera.GetEyeAngles(&d, &a, &e);
  EXPECT_EQ(d, 500.0f);
  EXPECT_EQ(e, 89.9f);
  camera.SetEyeAngles(500.0f, 90.0f, -100.0f);
  camera.GetEyeAngles(&d, &a, &e);
  EXPECT_EQ(e, -89.9f);
  // No UpdateView follows these two calls, so the stored view is still that of the first orbit,
  // which the next BeginScene has to send.
  camera.SetEyeAngles(500.0f, 90.0f, 89.9f);
  camera.SetFocusPoint(10.0f, 20.0f, 30.0f);

  // BeginScene sends the view of the last update, then the camera computes the next one.
  dxm::Matrix stored = graphics->m_viewMatrix;
  graphics->BeginScene();
  EXPECT_EQ(device->GetTransform(gfx::kTsView).m[3][2], stored.m[3][2]);
  eye = camera.GetEyePosition();
  EXPECT_NEAR(eye.y, 20.0f + 500.0f, 0.1f);  // almost straight above
  EXPECT_NEAR(eye.x, 10.0f, 1.0f);
  graphics->BeginScene();
  dxm::Vec4 focus = dxm::TransformPoint(camera.GetFocusPoint(), device->GetTransform(gfx::kTsView));
  EXPECT_NEAR(focus.z, -500.0f, 0.01f);  // the focus ahead at the distance
}

TEST_F(RenderStates, TheLightIsDirectionalAndLeftForTheCallerToSwitchOn) {
  ASSERT_EQ(StartRecording(), 1);
  device->SetRenderState(gfx::kRsLighting, 0);
  CLight3D light(graphics.get());
  EXPECT_EQ(device->GetRenderState(gfx::kRsAmbient), 0x00FFFFFFu);
  EXPECT_EQ(device->GetRenderState(gfx::kRsLighting), 1u);
  // Lighting is switched off again so that the last check sees the write made by
  // SetDirectionalLight and not the constructor's.
  device->SetRenderState(gfx::kRsLighting, 0);
  light.SetDirectionalLight(1, 0.5f, 0.25f, 0.1f, 0.2f, 0.3f, 0.15f, 0.15f, 0.15f, 1, -1, 1);
  EXPECT_EQ(device->GetLight().type, gfx::kLightDirectional);
  EXPECT_EQ(device->GetLight().diffuse, (gfx::ColorValue{1, 0.5f, 0.25f, 0}));
  EXPECT_EQ(device->GetLight().ambient.b, 0.3f);
  EXPECT_EQ(device->GetLight().direction.y, -1.0f);
  // The light itself still needs LightEnable from the caller, although the lighting state is
  // already on.
  EXPECT_FALSE(device->LightEnabled());
  EXPECT_EQ(device->GetRenderState(gfx::kRsLighting), 1u);
}

}  // namespace
