/*
 * Turns lighting on and fills the device's light slot 0 on request. The device is fetched anew
 * from the graphics object on each use, and nothing is set when either is missing.
 */
#include "directx/light.h"

#include "directx/direct_graphics.h"

CLight3D* g_pLight3D = nullptr;

CLight3D::CLight3D(CDirectGraphics* graphics) : m_pGraphics(graphics) {
  // The newest light takes the global, even when there is no device to set up.
  g_pLight3D = this;
  gfx::Device* device = m_pGraphics != nullptr ? m_pGraphics->GetDevice() : nullptr;
  if (device == nullptr) return;
  device->SetRenderState(gfx::kRsAmbient, 0x00FFFFFFu);
  device->SetRenderState(gfx::kRsLighting, 1);
}

CLight3D::~CLight3D() {
  // A light created later may hold the global by now; it must keep it.
  if (g_pLight3D == this) g_pLight3D = nullptr;
}

void CLight3D::SetDirectionalLight(float diffuse_r, float diffuse_g, float diffuse_b,
                                   float ambient_r, float ambient_g, float ambient_b,
                                   float specular_r, float specular_g, float specular_b,
                                   float dir_x, float dir_y, float dir_z) {
  gfx::Device* device = m_pGraphics != nullptr ? m_pGraphics->GetDevice() : nullptr;
  if (device == nullptr) return;
  gfx::Light light;
  light.type = gfx::kLightDirectional;
  light.diffuse = {diffuse_r, diffuse_g, diffuse_b, 0.0f};
  light.ambient = {ambient_r, ambient_g, ambient_b, 0.0f};
  light.specular = {specular_r, specular_g, specular_b, 0.0f};
  light.direction = {dir_x, dir_y, dir_z};
  device->SetLight(0, light);
  device->SetRenderState(gfx::kRsLighting, 1);
}
