// The render states of the graphics object: blend modes, texture filters, materials, the
// viewport with its projection, fog and the default states.
#include "base/config.h"
#include "directx/direct_graphics.h"

namespace {

// Degrees of the vertical field of view, as radians (a quarter of pi in single precision).
constexpr float kFieldOfView = 0.7853982f;
// The far plane of the default projection (replaced at the first SetViewport).
constexpr float kDefaultFarPlane = 20000.0f;

struct BlendRow {
  uint32_t alpha_arg2, alpha_op, src, dest;
};
// Modes 0-4. In every mode but 1 the alpha is the texture's alone (still alpha-tested).
const BlendRow kBlendModes[] = {
    {gfx::kTaCurrent, gfx::kTopSelectArg1, gfx::kBlendOne, gfx::kBlendZero},
    {gfx::kTaDiffuse, gfx::kTopModulate, gfx::kBlendSrcAlpha, gfx::kBlendInvSrcAlpha},
    {gfx::kTaCurrent, gfx::kTopSelectArg1, gfx::kBlendOne, gfx::kBlendOne},
    {gfx::kTaCurrent, gfx::kTopSelectArg1, gfx::kBlendZero, gfx::kBlendSrcColor},
    {gfx::kTaCurrent, gfx::kTopSelectArg1, gfx::kBlendZero, gfx::kBlendInvSrcColor},
};

}  // namespace

void CDirectGraphics::SetBlendMode(int mode) {
  if (m_device == nullptr || mode < 0 || mode > 4) return;
  const BlendRow& row = kBlendModes[mode];
  m_device->SetTextureStageState(0, gfx::kTssColorOp, gfx::kTopModulate);
  m_device->SetTextureStageState(0, gfx::kTssAlphaArg2, row.alpha_arg2);
  m_device->SetTextureStageState(0, gfx::kTssAlphaOp, row.alpha_op);
  m_device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
  m_device->SetRenderState(gfx::kRsSrcBlend, row.src);
  m_device->SetRenderState(gfx::kRsDestBlend, row.dest);
}

void CDirectGraphics::SetTextureFilter(int mode) {
  if (m_device == nullptr) return;
  uint32_t filter;
  if (mode == 5) {
    filter = gfx::kTexfNone;
  } else if (mode == 6) {
    filter = gfx::kTexfLinear;
  } else {
    return;
  }
  m_device->SetTextureStageState(0, gfx::kTssMinFilter, filter);
  m_device->SetTextureStageState(0, gfx::kTssMagFilter, filter);
}

void CDirectGraphics::SetMaterial(float diffuse, float ambient, float emissive, float alpha) {
  if (m_device == nullptr) return;
  gfx::Material m;
  m.diffuse = {diffuse, diffuse, diffuse, alpha};
  m.ambient = {ambient, ambient, ambient, 0.0f};
  m.emissive = {emissive, emissive, emissive, 0.0f};
  m_device->SetMaterial(m);
}

void CDirectGraphics::SetMaterialColor(float emissive_r, float emissive_g, float emissive_b,
                                       float diffuse, float ambient) {
  if (m_device == nullptr) return;
  gfx::Material m;
  m.diffuse = {diffuse, diffuse, diffuse, 1.0f};
  m.ambient = {ambient, ambient, ambient, 0.0f};
  m.emissive = {emissive_r, emissive_g, emissive_b, 0.0f};
  m_device->SetMaterial(m);
}

void CDirectGraphics::SetViewport(int x, int y, int width, int height) {
  m_viewport = {x, y, width, height, 0.0f, 1.0f};
  // An empty viewport would give an infinite aspect and a projection of NaNs; the last
  // projection stays.
  if (width > 0 && height > 0) {
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    m_projectionMatrix = dxm::PerspectiveFovRH(kFieldOfView, aspect, static_cast<float>(m_nearPlane),
                                               static_cast<float>(m_farPlane));
  }
  if (m_device == nullptr) return;
  m_device->SetViewport(m_viewport);
  m_device->SetTransform(gfx::kTsView, m_viewMatrix);
  m_device->SetTransform(gfx::kTsProjection, m_projectionMatrix);
}

void CDirectGraphics::SetFog(int enable, float start, float end, uint32_t color) {
  if (m_device == nullptr) return;
  if (enable != 0 && AppConfig().flag12 != 1) {
    m_device->SetRenderState(gfx::kRsFogEnable, 1);
    m_device->SetRenderState(gfx::kRsFogColor, color);
    m_device->SetRenderState(gfx::kRsFogVertexMode, gfx::kFogLinear);
    m_device->SetRenderState(gfx::kRsFogStart, gfx::FloatBits(start));
    m_device->SetRenderState(gfx::kRsFogEnd, gfx::FloatBits(end));
  } else {
    m_device->SetRenderState(gfx::kRsFogEnable, 0);
  }
}

void CDirectGraphics::SetDefaultStates() {
  if (m_device == nullptr) return;
  m_eyePosition = {0.0f, 300.0f, 800.0f};
  m_viewMatrix = dxm::LookAtRH(m_eyePosition, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  // Kept: height over width, the inverse of an aspect; the first SetViewport replaces it.
  float aspect = m_width != 0 ? static_cast<float>(m_height) / static_cast<float>(m_width) : 1.0f;
  m_projectionMatrix = dxm::PerspectiveFovRH(kFieldOfView, aspect, 10.0f, kDefaultFarPlane);
  m_device->SetTransform(gfx::kTsView, m_viewMatrix);
  m_device->SetTransform(gfx::kTsProjection, m_projectionMatrix);

  m_device->SetRenderState(gfx::kRsCullMode, gfx::kCullNone);
  m_device->SetRenderState(gfx::kRsShadeMode, gfx::kShadeGouraud);
  m_device->SetRenderState(gfx::kRsAmbient, 0x00FFFFFFu);
  m_device->SetRenderState(gfx::kRsLighting, 1);
  m_device->SetRenderState(gfx::kRsAlphaTestEnable, 1);
  m_device->SetRenderState(gfx::kRsAlphaRef, 0);
  m_device->SetRenderState(gfx::kRsAlphaFunc, gfx::kCmpGreater);
  m_device->SetRenderState(gfx::kRsAlphaBlendEnable, 1);
  m_device->SetRenderState(gfx::kRsZEnable, 0);
  m_device->SetRenderState(gfx::kRsZWriteEnable, 0);
  m_device->SetTextureStageState(0, gfx::kTssMinFilter, gfx::kTexfLinear);
  m_device->SetTextureStageState(0, gfx::kTssMagFilter, gfx::kTexfLinear);
}
