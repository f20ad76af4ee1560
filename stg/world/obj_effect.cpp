/*
 * Moves, fills and draws a vertex list that a script builds. The setters write into m_vertices in
 * the object's own coordinates; Render looks the texture up, transforms a copy into m_drawn and
 * hands that to the device as one primitive. Texture coordinates are worked out from the texture's
 * size at the moment they are set, so SetTexture has to come before SetVertexUV, and the list has
 * to be sized before a vertex is set.
 */
#include "stg/world/obj_effect.h"

#include <algorithm>
#include <cmath>

#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/dxm.h"

CSTGObjEffect::CSTGObjEffect() {
  m_speed = 0.0f;
  m_angle = 0.0f;
}

ObjEffectVertex CSTGObjEffect::FreshVertex() {
  ObjEffectVertex v{};
  v.rhw = 1.0f;
  v.diffuse = 0xFFFFFFFFu;
  v.specular = 0xFFFFFFFFu;
  return v;
}

void CSTGObjEffect::Work() {
  const double a = m_angle * kDegreesToRadians;
  m_x = static_cast<float>(m_x + std::cos(a) * m_speed);
  m_y = static_cast<float>(m_y + std::sin(a) * m_speed);
}

bool CSTGObjEffect::SetTexture(const std::string& name) {
  // The old name goes first, so a failed lookup leaves the object without a texture and Render
  // draws nothing.
  m_textureName.clear();
  if (g_pTextureList == nullptr || g_pTextureList->FindTexture(name) == nullptr) return false;
  m_textureName = name;
  return true;
}

CTextureData* CSTGObjEffect::GetTexture() const {
  if (m_textureName.empty() || g_pTextureList == nullptr) return nullptr;
  return g_pTextureList->LookupTexture(m_textureName);
}

void CSTGObjEffect::CreateVertex(int32_t n) {
  m_vertices.assign(static_cast<size_t>(std::clamp(n, 0, kMaxVertices)), FreshVertex());
}

void CSTGObjEffect::ResizeVertexCount(int32_t n) {
  m_vertices.resize(static_cast<size_t>(std::clamp(n, 0, kMaxVertices)), FreshVertex());
}

void CSTGObjEffect::SetVertexXY(int32_t i, float x, float y) {
  if (i < 0 || static_cast<size_t>(i) >= m_vertices.size()) return;
  // The half pixel comes off before Render scales and turns the vertex: x = 10 is stored as 9.5.
  m_vertices[i].x = x - 0.5f;
  m_vertices[i].y = y - 0.5f;
}

void CSTGObjEffect::SetVertexUV(int32_t i, int32_t tx, int32_t ty) {
  if (i < 0 || static_cast<size_t>(i) >= m_vertices.size()) return;
  CTextureData* t = GetTexture();
  if (t == nullptr || t->GetWidth() <= 0 || t->GetHeight() <= 0) return;
  m_vertices[i].u = static_cast<float>(tx) / static_cast<float>(t->GetWidth());
  m_vertices[i].v = static_cast<float>(ty) / static_cast<float>(t->GetHeight());
}

void CSTGObjEffect::SetVertexColor(int32_t i, int32_t a, int32_t r, int32_t g, int32_t b) {
  if (i < 0 || static_cast<size_t>(i) >= m_vertices.size()) return;
  const uint32_t ca = static_cast<uint32_t>(std::clamp(a, 0, 255));
  // Integer division rounds down: with alpha 128, a component of 100 becomes 100 * 128 / 255 = 50.
  auto premultiplied = [ca](int32_t c) { return static_cast<uint32_t>(std::clamp(c, 0, 255)) * ca / 255; };
  m_vertices[i].diffuse = ca << 24 | premultiplied(r) << 16 | premultiplied(g) << 8 | premultiplied(b);
}

int CSTGObjEffect::TriangleCount() const {
  const int n = static_cast<int>(m_vertices.size());
  switch (m_primitiveType) {
    case gfx::kPtTriangleList:
      return n / 3;
    case gfx::kPtTriangleStrip:
    case gfx::kPtTriangleFan:
      // A single vertex would give -1, hence the floor at 0.
      return std::max(n - 2, 0);
    default:
      return 0;
  }
}

void CSTGObjEffect::Render() {
  CTextureData* texture = GetTexture();
  const int triangles = TriangleCount();
  if (texture == nullptr || triangles <= 0 || g_pDirectGraphics == nullptr) return;
  gfx::Device* device = g_pDirectGraphics->GetDevice();
  if (device == nullptr) return;
  const float k = static_cast<float>(kDegreesToRadians);
  // Scaling and turning come before the move, so the vertices turn about their own origin, which
  // lands on m_x, m_y; m_angle plays no part here.
  dxm::Matrix world = dxm::Multiply(
      dxm::Multiply(dxm::Scaling(m_scaleX, m_scaleY, 0.0f),
                    dxm::RotationYawPitchRoll(m_angleY * k, m_angleX * k, m_angleZ * k)),
      dxm::Translation(m_x, m_y, 0.0f));
  // m_vertices has to keep the untransformed positions: changed in place, scale and move would
  // pile up with each draw.
  m_drawn = m_vertices;
  for (ObjEffectVertex& v : m_drawn) {
    dxm::Vec4 p = dxm::TransformPoint({v.x, v.y, 0.0f}, world);
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.rhw = p.w;
  }
  g_pDirectGraphics->SetBlendMode(m_blendMode);
  device->SetTexture(0, texture->GetTexture());
  device->DrawPrimitiveUP(static_cast<gfx::PrimitiveType>(m_primitiveType), triangles,
                          m_drawn.data());
}
