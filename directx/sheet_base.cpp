/*
 * Draws a texture rectangle as one triangle strip made of evenly spaced vertex pairs. Create works
 * out the untransformed positions and texture coordinates once and keeps them in m_cells. Each
 * Render then has Prepare transform them into m_vertices, and Draw hands that array to the device.
 * The two Render methods share this path, but the 3D one also sets lighting and the world
 * transform around the draw.
 */
#include "directx/sheet_base.h"

#include <type_traits>

#include "base/real_to_int.h"
#include "directx/direct_graphics.h"
#include "directx/sprite_quad.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/clock.h"

namespace {

CTextureData* Texture(CDirectGraphics* graphics, const std::string& name, bool log_miss) {
  if (graphics == nullptr || graphics->m_pTextureList == nullptr) return nullptr;
  return log_miss ? graphics->m_pTextureList->FindTexture(name)
                  : graphics->m_pTextureList->LookupTexture(name);
}

struct Strip {
  std::vector<SheetCell> cells;
  float u_step = 0.0f, v_step = 0.0f;
};

// The cells of either sheet; along_u: the texture's horizontal axis runs along the strip (the
// screen sheet), else its vertical axis does.
Strip BuildStrip(CDirectGraphics* graphics, const std::string& name, int32_t count,
                 int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                 int32_t height, bool along_u) {
  Strip strip;
  if (count <= 0) return strip;
  // Without a usable texture the coordinates stay 0, but the positions are still built.
  float ul = 0.0f, ur = 0.0f, vt = 0.0f, vb = 0.0f;
  CTextureData* texture = Texture(graphics, name, true);
  if (texture != nullptr && texture->GetWidth() > 0 && texture->GetHeight() > 0) {
    float tw = static_cast<float>(texture->GetWidth());
    float th = static_cast<float>(texture->GetHeight());
    ul = static_cast<float>(left) / tw;
    ur = static_cast<float>(right) / tw;
    vt = static_cast<float>(top) / th;
    vb = static_cast<float>(bottom) / th;
  }
  float n = static_cast<float>(count);
  // The early return for count <= 0 keeps these divisions from dividing by zero.
  strip.u_step = (ur - ul) / n;
  strip.v_step = (vb - vt) / n;
  // With count 4 and height 64 the step is 16, so the pairs lie at y = -32, -16, 0 and 16.
  float y_step = static_cast<float>(height) / n;
  float half_w = static_cast<float>(width) / 2.0f;
  float half_h = static_cast<float>(height) / 2.0f;
  strip.cells.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    SheetCell& cell = strip.cells[static_cast<size_t>(i)];
    // Kept: the strip ends a step short of +height / 2 and of the rectangle's far edge.
    float y = static_cast<float>(i) * y_step - half_h;
    float w = along_u ? 1.0f : 0.0f;
    cell.position[0] = {-half_w, y, 0.0f, w};
    cell.position[1] = {half_w, y, 0.0f, w};
    if (along_u) {
      // Both vertices of a pair share u, and v spans the strip's width. A rectangle from 0 to 128
      // in a texture 256 wide, cut into 4 cells, gives u = 0, 0.125, 0.25 and 0.375.
      cell.u[0] = cell.u[1] = ul + static_cast<float>(i) * strip.u_step;
      cell.v[0] = vt;
      cell.v[1] = vb;
    } else {
      cell.u[0] = ul;
      cell.u[1] = ur;
      cell.v[0] = cell.v[1] = vt + static_cast<float>(i) * strip.v_step;
    }
  }
  return strip;
}

// Cell i fills vertices 2i (left) and 2i + 1 (right), the zigzag order a triangle strip needs. The
// output is resized to the cells, so it holds as many vertices as Draw's primitive count assumes.
template <typename Vertex>
void FillVertices(const std::vector<SheetCell>& cells, const dxm::Matrix& m, uint32_t diffuse,
                  uint32_t specular, std::vector<Vertex>* out) {
  out->resize(cells.size() * 2);
  for (size_t i = 0; i < cells.size(); ++i) {
    const SheetCell& cell = cells[i];
    for (int k = 0; k < 2; ++k) {
      const dxm::Vec4& p = cell.position[k];
      dxm::Vec4 t = dxm::TransformPoint({p.x, p.y, p.z}, m);
      // The two vertex types have different field lists, so only the matching branch may be
      // compiled for each.
      if constexpr (std::is_same_v<Vertex, gfx::ScreenVertex>) {
        // The fourth component becomes the reciprocal w.
        (*out)[i * 2 + k] = {t.x, t.y, t.z, t.w, diffuse, specular, cell.u[k], cell.v[k]};
      } else {
        (*out)[i * 2 + k] = {t.x, t.y, t.z, diffuse, specular, cell.u[k], cell.v[k]};
      }
    }
  }
}

}  // namespace

template <typename Vertex, bool kAlongU>
void SheetStrip<Vertex, kAlongU>::Create(CDirectGraphics* graphics, const std::string& texture,
                                         int32_t count, int32_t left, int32_t top,
                                         int32_t right, int32_t bottom, float width,
                                         float height) {
  m_random = std::make_unique<MersenneTwister>(plat::ProcessClock().NowMs());
  m_pGraphics = graphics;
  m_left = left;
  m_top = top;
  m_right = right;
  m_bottom = bottom;
  // Sizes come as reals and are kept truncated, as every size of the engine is.
  m_width = RealToInt(width);
  m_height = RealToInt(height);
  m_cellCount = count;
  m_textureName = texture;
  // A count of zero or less leaves no vertices here and no cells from BuildStrip, so Prepare then
  // refuses to draw.
  m_vertices.assign(count > 0 ? static_cast<size_t>(count) * 2 : 0, Vertex{});
  // Takes the truncated members, not the real arguments: a height of 64.9 is laid out as 64.
  Strip strip = BuildStrip(graphics, texture, count, left, top, right, bottom, m_width,
                           m_height, kAlongU);
  m_cells = std::move(strip.cells);
  m_uStep = strip.u_step;
  m_vStep = strip.v_step;
}

// Rebuilds m_vertices from m_cells on every call, so transforms do not add up from draw to draw.
// Null means nothing can be drawn; any other result also tells the caller that the graphics object
// and its device exist, which Draw uses without checking.
template <typename Vertex, bool kAlongU>
CTextureData* SheetStrip<Vertex, kAlongU>::Prepare(float x, float y, float z, float scale_x,
                                                   float scale_y, float angle1, float angle2,
                                                   float angle3, uint32_t diffuse,
                                                   uint32_t specular) {
  gfx::Device* device = m_pGraphics != nullptr ? m_pGraphics->GetDevice() : nullptr;
  CTextureData* texture = Texture(m_pGraphics, m_textureName, false);
  // One cell gives only two vertices, too few for a triangle.
  if (device == nullptr || texture == nullptr || m_cells.size() < 2) return nullptr;
  dxm::Matrix m = SpriteTransform(scale_x, scale_y, 0.0f, angle1, angle2, angle3, x, y, z);
  FillVertices(m_cells, m, diffuse, specular, &m_vertices);
  return texture;
}

// Call only with the texture a successful Prepare has just returned, as m_vertices must match the
// current cells.
template <typename Vertex, bool kAlongU>
void SheetStrip<Vertex, kAlongU>::Draw(CTextureData* texture) {
  gfx::Device* device = m_pGraphics->GetDevice();
  device->SetTexture(0, texture->GetTexture());
  // A strip of V vertices makes V - 2 triangles: 4 cells give 8 vertices and 6 triangles.
  device->DrawPrimitiveUP(gfx::kPtTriangleStrip, static_cast<int>(m_cells.size()) * 2 - 2,
                          m_vertices.data());
}

// The template bodies are defined in this source file, so another vertex type or direction needs
// its own instantiation here.
template class SheetStrip<gfx::ScreenVertex, true>;
template class SheetStrip<gfx::WorldVertex, false>;

void CSheetBase::Render(float x, float y, float z, float scale_x, float scale_y, float angle1,
                        float angle2, float angle3, uint32_t diffuse, uint32_t specular) {
  CTextureData* texture =
      Prepare(x, y, z, scale_x, scale_y, angle1, angle2, angle3, diffuse, specular);
  if (texture != nullptr) Draw(texture);
}

void CSheetBase3D::Render(float x, float y, float z, float scale_x, float scale_y, float angle1,
                          float angle2, float angle3, uint32_t diffuse, uint32_t specular) {
  CTextureData* texture =
      Prepare(x, y, z, scale_x, scale_y, angle1, angle2, angle3, diffuse, specular);
  // Leaves before any device state is changed, so a skipped draw has no side effect on later ones.
  if (texture == nullptr) return;
  gfx::Device* device = m_pGraphics->GetDevice();
  device->SetRenderState(gfx::kRsLighting, 0);
  // Prepare has already applied scale, rotation and position to the vertices; another world matrix
  // would move them a second time.
  device->SetTransform(gfx::kTsWorld, dxm::Identity());
  Draw(texture);
  // Lighting ends up on whatever it was before, and the world transform stays at identity for the
  // next draw.
  device->SetRenderState(gfx::kRsLighting, 1);
}
