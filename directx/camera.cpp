/*
 * Places the eye on a sphere around the focus point and derives the view matrix from it. Setters
 * only store values; UpdateView does the computing and writes the eye and matrix into the graphics
 * object, if there is one.
 */
#include "directx/camera.h"

#include <cmath>

#include "directx/direct_graphics.h"

CCamera3D* g_pCamera3D = nullptr;

namespace {

// Degrees to radians in single precision, as every 3-D helper of the engine converts.
constexpr float kDegToRad = 0.017453292f;
// Straight above or below the focus the view has no up direction.
constexpr float kMaxElevation = 89.9f;

}  // namespace

CCamera3D::CCamera3D(CDirectGraphics* graphics) : m_pGraphics(graphics) {
  g_pCamera3D = this;
  if (m_pGraphics != nullptr) m_pGraphics->m_pCamera = this;
}

CCamera3D::~CCamera3D() {
  // Cleared only if it still points here, so a camera created later stays registered.
  if (m_pGraphics != nullptr && m_pGraphics->m_pCamera == this) m_pGraphics->m_pCamera = nullptr;
  if (g_pCamera3D == this) g_pCamera3D = nullptr;
}

void CCamera3D::SetFocusPoint(float x, float y, float z) { m_focus = {x, y, z}; }

void CCamera3D::SetEyeAngles(float distance, float azimuth, float elevation) {
  m_distance = distance;
  m_azimuth = azimuth;
  if (elevation >= kMaxElevation) elevation = kMaxElevation;
  if (elevation <= -kMaxElevation) elevation = -kMaxElevation;
  m_elevation = elevation;
}

void CCamera3D::GetEyeAngles(float* distance, float* azimuth, float* elevation) const {
  *distance = m_distance;
  *azimuth = m_azimuth;
  *elevation = m_elevation;
}

void CCamera3D::UpdateView() {
  float a = m_azimuth * kDegToRad;
  float e = m_elevation * kDegToRad;
  // With the starting values 1000, 121 and 30 and the focus at the origin, the eye is at about
  // (-446, 500, 742).
  m_eye = {m_focus.x + m_distance * std::cos(a) * std::cos(e), m_focus.y + m_distance * std::sin(e),
           m_focus.z + m_distance * std::sin(a) * std::cos(e)};
  if (m_pGraphics == nullptr) return;
  m_pGraphics->m_eyePosition = m_eye;
  m_pGraphics->m_viewMatrix = dxm::LookAtRH(m_eye, m_focus, {0.0f, 1.0f, 0.0f});
}
