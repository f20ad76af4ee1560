/*
 * Turns sprites into screen-space triangles and holds them until a draw is due. An added sprite
 * first passes Begin, which draws the held quads if its texture, blend mode or filter differs from
 * theirs; its corners are then computed and appended as six vertices, and End draws at once unless
 * the batch is open. The texture, blend and filter members describe the quads now held, so they
 * may change only after those are drawn. The texture is kept as a bare pointer that the draw
 * reads, so it must stay alive until its run has been drawn.
 */
#include "stg/world/effect_batch.h"

#include <cmath>

#include "directx/direct_graphics.h"
#include "directx/sprite_quad.h"
#include "directx/texture_data.h"

namespace {

// A snapped quad stands for the immediate draw's two-triangle strip: (0, 1, 2) and (2, 1, 3),
// each with its vertices in the order the strip hands them over. The order matters: the
// rasteriser's sums differ in the last bit with another one, and a few pixels change.
constexpr int kStripOrder[6] = {0, 1, 2, 2, 1, 3};
// The sprite batch's order.
constexpr int kListOrder[6] = {0, 1, 2, 3, 2, 1};

}  // namespace

void CSTGEffectBatch::Close() {
  Flush();
  m_open = false;
}

// The held quads are dropped even without a device, so they can't pile up or appear in a later
// draw. The run's texture and states stay set, and a following quad that matches them simply
// starts the next run.
void CSTGEffectBatch::Flush() {
  if (m_vertices.empty()) return;
  gfx::Device* device = g_pDirectGraphics != nullptr ? g_pDirectGraphics->GetDevice() : nullptr;
  if (device != nullptr) {
    g_pDirectGraphics->SetBlendMode(m_blend);
    g_pDirectGraphics->SetTextureFilter(m_filter);
    device->SetTexture(0, m_texture->GetTexture());
    // The count is in triangles: two quads are 12 vertices, so 4.
    device->DrawPrimitiveUP(gfx::kPtTriangleList, static_cast<int>(m_vertices.size() / 3),
                            m_vertices.data());
  }
  m_vertices.clear();
}

void CSTGEffectBatch::Begin(CTextureData* texture, int blend, int filter) {
  // The old run has to be drawn before the members are overwritten, or its quads would get the new
  // texture and states. On the first sprite m_texture is still null, but Flush returns on the
  // empty list before reading it.
  if (texture != m_texture || blend != m_blend || filter != m_filter) {
    Flush();
    m_texture = texture;
    m_blend = blend;
    m_filter = filter;
  }
}

void CSTGEffectBatch::Append(const dxm::Vec4 corners[4], CTextureData* texture,
                             int32_t src_left, int32_t src_top, int32_t src_right,
                             int32_t src_bottom, uint32_t diffuse, uint32_t specular,
                             bool snap) {
  float u[4], v[4];
  QuadTexCoords({src_left, src_top, src_right, src_bottom}, texture->GetWidth(),
                texture->GetHeight(), u, v);
  gfx::ScreenVertex quad[4];
  for (int k = 0; k < 4; ++k) {
    float x = corners[k].x;
    float y = corners[k].y;
    // For example 100.7 becomes 99.5, and -0.7 becomes -0.5, where rounding down would give -1.5.
    if (snap) {
      // As the immediate draws snap: toward zero, then half a pixel back.
      x = std::trunc(x) - 0.5f;
      y = std::trunc(y) - 0.5f;
    }
    quad[k] = {x, y, corners[k].z, corners[k].w, diffuse, specular, u[k], v[k]};
  }
  // Both orders give the same two triangles with the same winding; only the vertex that starts the
  // second one differs.
  const int* order = snap ? kStripOrder : kListOrder;
  const size_t at = m_vertices.size();
  m_vertices.resize(at + kVerticesPerQuad);
  // Taken after the resize, which may move the vertices to new memory.
  gfx::ScreenVertex* out = m_vertices.data() + at;
  for (size_t i = 0; i < kVerticesPerQuad; ++i) out[i] = quad[order[i]];
}

void CSTGEffectBatch::AddSprite(CTextureData* texture, int blend, int filter, int32_t src_left,
                                int32_t src_top, int32_t src_right, int32_t src_bottom, float x,
                                float y, float z, float scale_x, float scale_y, float angle1,
                                float angle2, float angle3, uint32_t diffuse,
                                uint32_t specular) {
  // Leaves before Begin, so a missing texture doesn't break the run that is waiting.
  if (texture == nullptr) return;
  Begin(texture, blend, filter);
  // Integer halves: a cell 13 wide gives 6, so the quad is 12 wide at scale 1 while its texture
  // coordinates still span all 13 texels.
  const int32_t half_w = (src_right - src_left) / 2;
  const int32_t half_h = (src_bottom - src_top) / 2;
  const dxm::Matrix m = SpriteTransform(scale_x, scale_y, 0.0f, angle1, angle2, angle3, x, y, z);
  dxm::Vec4 corners[4];
  TransformQuad(static_cast<float>(-half_w), static_cast<float>(-half_h),
                static_cast<float>(half_w), static_cast<float>(half_h), z, m, corners);
  Append(corners, texture, src_left, src_top, src_right, src_bottom, diffuse, specular, true);
  End();
}

void CSTGEffectBatch::AddBatchSprite(CTextureData* texture, int blend, int filter,
                                     int32_t src_left, int32_t src_top, int32_t src_right,
                                     int32_t src_bottom, float x, float y, float z,
                                     float scale_x, float scale_y, float angle1, float angle2,
                                     float angle3, uint32_t diffuse, uint32_t specular) {
  if (texture == nullptr) return;
  Begin(texture, blend, filter);
  const int32_t half_w = (src_right - src_left) / 2;
  const int32_t half_h = (src_bottom - src_top) / 2;
  dxm::Vec4 corners[4];
  // The test is for exactly 0, so the smallest tilt about x or y takes the full matrix. Particles
  // that leave angleX and angleY at their default 0 take the short way.
  if (angle1 == 0.0f && angle2 == 0.0f) {
    TurnedQuad(static_cast<float>(-half_w), static_cast<float>(-half_h),
               static_cast<float>(half_w), static_cast<float>(half_h), z, scale_x, scale_y,
               angle3, x, y, corners);
  } else {
    const dxm::Matrix m =
        SpriteTransform(scale_x, scale_y, 0.0f, angle1, angle2, angle3, x, y, z);
    TransformQuad(static_cast<float>(-half_w), static_cast<float>(-half_h),
                  static_cast<float>(half_w), static_cast<float>(half_h), z, m, corners);
  }
  Append(corners, texture, src_left, src_top, src_right, src_bottom, diffuse, specular, false);
  End();
}
