// The immediate quad draws of a texture: rectangle to rectangle, sprite around a centre, sprite
// from an explicit rectangle (all pre-transformed and snapped) and one world-space quad.
#include <cmath>

#include "directx/direct_graphics.h"
#include "directx/texture_data.h"

// Fills m_screenQuad for DrawScreenQuad. Corners come in strip order (top left, top right, bottom
// left, bottom right), and the texture coordinates must follow the same order or the picture is
// twisted.
void CTextureData::FillScreenQuad(const dxm::Vec4 corners[4], const SourceRect& src,
                                  uint32_t diffuse, uint32_t specular, bool snap) {
  float u[4], v[4];
  // The divisors are the texture's full size, not its content size: source pixel 64 of a 256 wide
  // texture becomes 0.25. Both sizes must therefore be other than 0.
  QuadTexCoords(src, m_width, m_height, u, v);
  for (int k = 0; k < 4; ++k) {
    gfx::ScreenVertex& out = m_screenQuad[k];
    out.x = corners[k].x;
    out.y = corners[k].y;
    // For example 10.7 becomes 9.5, and -0.7 becomes -0.5, where rounding down would give -1.5.
    if (snap) {
      // Toward zero, not down: a sprite left of 0 moves one pixel, as it always has.
      out.x = std::trunc(out.x) - 0.5f;
      out.y = std::trunc(out.y) - 0.5f;
    }
    out.z = corners[k].z;
    out.rhw = corners[k].w;
    out.diffuse = diffuse;
    out.specular = specular;
    out.u = u[k];
    out.v = v[k];
  }
}

// Draws whatever FillScreenQuad last left in m_screenQuad, so the fill must come first. Without a
// device nothing is drawn and the result is still 1; callers cannot tell the difference.
int CTextureData::DrawScreenQuad() {
  gfx::Device* device = Device();
  if (device == nullptr) return 1;
  device->SetTexture(0, m_texture.get());
  // Four vertices in strip order make the two triangles; the second shares the top right and
  // bottom left corners with the first.
  device->DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, m_screenQuad);
  return 1;
}

int CTextureData::DrawRect(int32_t src_left, int32_t src_top, int32_t src_right,
                           int32_t src_bottom, int32_t dst_left, int32_t dst_top,
                           int32_t dst_right, int32_t dst_bottom, uint32_t diffuse,
                           uint32_t specular) {
  float l = static_cast<float>(dst_left), t = static_cast<float>(dst_top);
  float r = static_cast<float>(dst_right), b = static_cast<float>(dst_bottom);
  // The corners are already screen positions, so no matrix is involved. Depth and w are fixed at
  // 1, which leaves the texture without perspective.
  const dxm::Vec4 corners[4] = {{l, t, 1.0f, 1.0f}, {r, t, 1.0f, 1.0f}, {l, b, 1.0f, 1.0f},
                                {r, b, 1.0f, 1.0f}};
  FillScreenQuad(corners, {src_left, src_top, src_right, src_bottom}, diffuse, specular, true);
  return DrawScreenQuad();
}

int CTextureData::DrawSprite(int32_t src_left, int32_t src_top, int32_t src_right,
                             int32_t src_bottom, float x, float y, float z, float scale_x,
                             float scale_y, float angle1, float angle2, float angle3,
                             uint32_t diffuse, uint32_t specular) {
  // The division drops an odd pixel: a source 33 wide gives a half of 16 and a quad from -16 to
  // 16, so 33 source pixels are drawn across 32 at scale 1.
  int32_t half_w = (src_right - src_left) / 2;
  int32_t half_h = (src_bottom - src_top) / 2;
  // The z scale is fixed at 0 here, while the depth z goes both into the matrix and into
  // TransformQuad; a change to the depth has to cover both.
  dxm::Matrix m = SpriteTransform(scale_x, scale_y, 0.0f, angle1, angle2, angle3, x, y, z);
  dxm::Vec4 corners[4];
  TransformQuad(static_cast<float>(-half_w), static_cast<float>(-half_h),
                static_cast<float>(half_w), static_cast<float>(half_h), z, m, corners);
  FillScreenQuad(corners, {src_left, src_top, src_right, src_bottom}, diffuse, specular, true);
  return DrawScreenQuad();
}

int CTextureData::DrawSpriteRect(int32_t src_left, int32_t src_top, int32_t src_right,
                                 int32_t src_bottom, int32_t quad_left, int32_t quad_top,
                                 int32_t quad_right, int32_t quad_bottom, float x, float y,
                                 float z, float scale_x, float scale_y, float angle1,
                                 float angle2, float angle3, uint32_t diffuse,
                                 uint32_t specular) {
  // The quad need not surround the centre or match the source size: with the quad 0, 0, 32, 32 the
  // point (x, y) is its top left corner, and a 16 x 16 source is stretched to twice its size.
  dxm::Matrix m = SpriteTransform(scale_x, scale_y, 0.0f, angle1, angle2, angle3, x, y, z);
  dxm::Vec4 corners[4];
  TransformQuad(static_cast<float>(quad_left), static_cast<float>(quad_top),
                static_cast<float>(quad_right), static_cast<float>(quad_bottom), z, m, corners);
  FillScreenQuad(corners, {src_left, src_top, src_right, src_bottom}, diffuse, specular, true);
  return DrawScreenQuad();
}

// Unlike FillScreenQuad this keeps the corners untransformed, at z 0 and without the half pixel
// snap, because the device applies the world matrix when it draws.
void CTextureData::FillWorldQuad(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 const SourceRect& src, uint32_t diffuse, uint32_t specular) {
  float u[4], v[4];
  QuadTexCoords(src, m_width, m_height, u, v);
  // These two arrays spell out the strip order: left, right, left, right against top, top, bottom,
  // bottom.
  const float xs[4] = {static_cast<float>(left), static_cast<float>(right),
                       static_cast<float>(left), static_cast<float>(right)};
  const float ys[4] = {static_cast<float>(top), static_cast<float>(top),
                       static_cast<float>(bottom), static_cast<float>(bottom)};
  for (int k = 0; k < 4; ++k) {
    m_worldQuad[k] = {xs[k], ys[k], 0.0f, diffuse, specular, u[k], v[k]};
  }
}

int CTextureData::DrawSprite3D(int32_t src_left, int32_t src_top, int32_t src_right,
                               int32_t src_bottom, int32_t quad_left, int32_t quad_top,
                               int32_t quad_right, int32_t quad_bottom, float x, float y,
                               float z, float scale_x, float scale_y, float scale_z,
                               int32_t angle1, int32_t angle2, int32_t angle3, uint32_t diffuse,
                               uint32_t specular) {
  gfx::Device* device = Device();
  // Tested before any state is changed, so this return cannot leave lighting switched off.
  if (device == nullptr) return 1;
  device->SetRenderState(gfx::kRsLighting, 0);
  FillWorldQuad(quad_left, quad_top, quad_right, quad_bottom,
                {src_left, src_top, src_right, src_bottom}, diffuse, specular);
  dxm::Matrix world = SpriteTransform(scale_x, scale_y, scale_z, static_cast<float>(angle1),
                                      static_cast<float>(angle2), static_cast<float>(angle3), x,
                                      y, z);
  // Must be set before the draw, since the vertices hold only positions relative to the sprite. A
  // later world-space draw has to set its own matrix.
  device->SetTransform(gfx::kTsWorld, world);
  device->SetTexture(0, m_texture.get());
  device->DrawPrimitiveUP(gfx::kPtTriangleStrip, 2, m_worldQuad);
  // Lighting is set to 1, not to its earlier value: a caller that draws with lighting off must
  // switch it off again after this call.
  device->SetRenderState(gfx::kRsLighting, 1);
  return 1;
}
