#include "directx/sprite_list.h"

#include <cstring>

#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"

namespace {

// Two triangles per quad, from the corners in this order.
constexpr int kCornerOrder[6] = {0, 1, 2, 3, 2, 1};
constexpr int kVerticesPerSprite = 6;

}  // namespace

CSpriteList::CSpriteList(CDirectGraphics* graphics)
    : m_pGraphics(graphics),
      m_vertices(new gfx::ScreenVertex[kInitialVertices]),
      m_capacity(kInitialVertices) {}

CSpriteList::~CSpriteList() = default;

void CSpriteList::SetTextureName(const std::string& name) {
  m_textureName = name;
  m_cachedTexture = nullptr;
  m_cachedList = nullptr;
}

CTextureData* CSpriteList::Texture() {
  CTextureList* list = m_pGraphics != nullptr ? m_pGraphics->m_pTextureList : nullptr;
  // A batch that was given no texture draws untextured sprites; nothing is missing.
  if (list == nullptr || m_textureName.empty()) return nullptr;
  // A miss is kept too: a batch whose texture is missing looks it up (and logs it) once per
  // change of the list, not once per sprite.
  if (m_cachedList == list && m_cachedGeneration == list->GetGeneration()) {
    return m_cachedTexture;
  }
  CTextureData* texture = list->FindTexture(m_textureName);
  m_cachedTexture = texture;
  m_cachedList = list;
  m_cachedGeneration = list->GetGeneration();
  return texture;
}

void CSpriteList::Fill(SpriteRecord* record, const dxm::Vec4 corners[4], const SourceRect& src,
                       const CTextureData& texture, uint32_t diffuse, uint32_t specular) {
  for (int k = 0; k < 4; ++k) record->corner[k] = corners[k];
  record->diffuse = diffuse;
  record->specular = specular;
  if (src.left != m_uvSource.left || src.top != m_uvSource.top || src.right != m_uvSource.right ||
      src.bottom != m_uvSource.bottom || texture.GetWidth() != m_uvWidth ||
      texture.GetHeight() != m_uvHeight) {
    m_uvSource = src;
    m_uvWidth = texture.GetWidth();
    m_uvHeight = texture.GetHeight();
    QuadTexCoords(src, m_uvWidth, m_uvHeight, m_uvU, m_uvV);
  }
  for (int k = 0; k < 4; ++k) {
    record->u[k] = m_uvU[k];
    record->v[k] = m_uvV[k];
  }
}

void CSpriteList::AppendSprite(const SpriteRecord& record) {
  if (m_writePosition + kVerticesPerSprite > m_capacity) {
    // Grows instead of writing past the end: a frame of more sprites than ever expected still
    // draws them all, in order.
    size_t capacity = m_capacity * 2;
    std::unique_ptr<gfx::ScreenVertex[]> grown(new gfx::ScreenVertex[capacity]);
    std::memcpy(grown.get(), m_vertices.get(), m_writePosition * sizeof(gfx::ScreenVertex));
    m_vertices = std::move(grown);
    m_capacity = capacity;
  }
  gfx::ScreenVertex* out = m_vertices.get() + m_writePosition;
  for (int i = 0; i < kVerticesPerSprite; ++i) {
    int k = kCornerOrder[i];
    out[i] = {record.corner[k].x, record.corner[k].y, record.corner[k].z, record.corner[k].w,
              record.diffuse,     record.specular,    record.u[k],        record.v[k]};
  }
  m_writePosition += kVerticesPerSprite;
  ++m_spriteCount;
  if (&record != &m_last) m_last = record;
}

int CSpriteList::AddRect(int32_t src_left, int32_t src_top, int32_t src_right,
                         int32_t src_bottom, int32_t dst_left, int32_t dst_top,
                         int32_t dst_right, int32_t dst_bottom, uint32_t diffuse,
                         uint32_t specular) {
  CTextureData* texture = Texture();
  if (texture == nullptr) return 0;
  float l = static_cast<float>(dst_left), t = static_cast<float>(dst_top);
  float r = static_cast<float>(dst_right), b = static_cast<float>(dst_bottom);
  const dxm::Vec4 corners[4] = {{l, t, 0.5f, 1.0f}, {r, t, 0.5f, 1.0f}, {l, b, 0.5f, 1.0f},
                                {r, b, 0.5f, 1.0f}};
  SpriteRecord record;
  Fill(&record, corners, {src_left, src_top, src_right, src_bottom}, *texture, diffuse, specular);
  AppendSprite(record);
  return 1;
}

int CSpriteList::AddSprite(int32_t src_left, int32_t src_top, int32_t src_right,
                           int32_t src_bottom, float x, float y, float z, float scale_x,
                           float scale_y, float angle1, float angle2, float angle3,
                           uint32_t diffuse, uint32_t specular) {
  CTextureData* texture = Texture();
  if (texture == nullptr) return 0;
  int32_t half_w = (src_right - src_left) / 2;
  int32_t half_h = (src_bottom - src_top) / 2;
  // Built where the last record is kept: one copy less for every sprite of a batch.
  SpriteRecord& record = m_last;
  if (angle1 == 0.0f && angle2 == 0.0f) {
    TurnedQuad(static_cast<float>(-half_w), static_cast<float>(-half_h),
               static_cast<float>(half_w), static_cast<float>(half_h), z, scale_x, scale_y,
               angle3, x, y, record.corner);
  } else {
    dxm::Matrix m = SpriteTransform(scale_x, scale_y, 0.0f, angle1, angle2, angle3, x, y, z);
    TransformQuad(static_cast<float>(-half_w), static_cast<float>(-half_h),
                  static_cast<float>(half_w), static_cast<float>(half_h), z, m, record.corner);
  }
  Fill(&record, record.corner, {src_left, src_top, src_right, src_bottom}, *texture, diffuse,
       specular);
  AppendSprite(record);
  return 1;
}

int CSpriteList::AddSpriteRect(int32_t src_left, int32_t src_top, int32_t src_right,
                               int32_t src_bottom, int32_t quad_left, int32_t quad_top,
                               int32_t quad_right, int32_t quad_bottom, float x, float y,
                               float z, float scale_x, float scale_y, float angle1,
                               float angle2, float angle3, uint32_t diffuse,
                               uint32_t specular) {
  CTextureData* texture = Texture();
  if (texture == nullptr) return 0;
  // Built where the last record is kept: one copy less for every sprite of a batch.
  SpriteRecord& record = m_last;
  if (angle1 == 0.0f && angle2 == 0.0f) {
    TurnedQuad(static_cast<float>(quad_left), static_cast<float>(quad_top),
               static_cast<float>(quad_right), static_cast<float>(quad_bottom), z, scale_x,
               scale_y, angle3, x, y, record.corner);
  } else {
    dxm::Matrix m = SpriteTransform(scale_x, scale_y, 0.0f, angle1, angle2, angle3, x, y, z);
    TransformQuad(static_cast<float>(quad_left), static_cast<float>(quad_top),
                  static_cast<float>(quad_right), static_cast<float>(quad_bottom), z, m,
                  record.corner);
  }
  Fill(&record, record.corner, {src_left, src_top, src_right, src_bottom}, *texture, diffuse,
       specular);
  AppendSprite(record);
  return 1;
}

int CSpriteList::AddSpriteRectAt(int32_t src_left, int32_t src_top, int32_t src_right,
                                 int32_t src_bottom, int32_t quad_left, int32_t quad_top,
                                 int32_t quad_right, int32_t quad_bottom, int32_t from1,
                                 int32_t from2, int32_t to1, int32_t to2, float x, float y,
                                 float angle1, float angle2, float angle3, uint32_t diffuse,
                                 uint32_t specular) {
  CTextureData* texture = Texture();
  if (texture == nullptr) return 0;
  dxm::Matrix m = SpriteTransform(1.0f, 1.0f, 0.0f, angle1, angle2, angle3, x, y, 1.0f);
  SpriteRecord record;
  TransformQuad(static_cast<float>(quad_left), static_cast<float>(quad_top),
                static_cast<float>(quad_right), static_cast<float>(quad_bottom), 1.0f, m,
                record.corner);
  Fill(&record, record.corner, {src_left, src_top, src_right, src_bottom}, *texture, diffuse,
       specular);
  // Corner numbers outside 0..3 (every caller passes 0, 1, 2, 3) join nothing rather than
  // reading past the corners.
  auto valid = [](int32_t k) { return k >= 0 && k < 4; };
  if (valid(from1) && valid(to1)) {
    record.corner[to1] = m_last.corner[from1];
    record.u[to1] = m_last.u[from1];
  }
  if (valid(from2) && valid(to2)) {
    record.corner[to2] = m_last.corner[from2];
    record.u[to2] = m_last.u[from2];
  }
  AppendSprite(record);
  return 1;
}

void CSpriteList::Draw(int32_t, int32_t, int32_t) {
  CTextureData* texture = Texture();
  if (texture == nullptr) return;
  gfx::Device* device = m_pGraphics->GetDevice();
  if (device != nullptr) {
    device->SetTexture(0, texture->GetTexture());
    if (m_spriteCount > 0) {
      device->DrawPrimitiveUP(gfx::kPtTriangleList, 2 * m_spriteCount, m_vertices.get());
    }
  }
  m_spriteCount = 0;
  m_writePosition = 0;
}
