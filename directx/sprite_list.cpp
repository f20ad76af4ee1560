/*
 * Collects textured quads in one vertex array and submits them with a single device call. Each Add
 * method resolves the texture through a cached lookup, works out four corners, takes texture
 * coordinates from a small table keyed by source rectangle, and appends four vertices; Draw
 * submits the array and rewinds it. The write position and the sprite count advance and reset
 * together, so the position stays four times the count. Appended quads carry no texture of their
 * own: the whole batch is drawn with the texture named when Draw runs, so draw before changing the
 * name.
 */
#include "directx/sprite_list.h"

#include <cstring>

#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"

namespace {

// Two triangles per quad, from the corners in this order.
constexpr int kCornerOrder[6] = {0, 1, 2, 3, 2, 1};
constexpr int kTriangleVerticesPerSprite = 6;

// The texture list of a batch without a graphics object.
CTextureList* const kNoList = nullptr;

}  // namespace

// Keeps the address of the graphics object's list pointer, not its value, so a list replaced later
// is noticed at the next append; the graphics object must therefore outlive the batch. Without
// one, the slot reads as null, each texture lookup gives null, and Draw returns before it reaches
// m_pGraphics.
CSpriteList::CSpriteList(CDirectGraphics* graphics)
    : m_pGraphics(graphics),
      m_listSlot(graphics != nullptr ? &graphics->m_pTextureList : &kNoList),
      m_vertices(kInitialVertices) {}

CSpriteList::~CSpriteList() = default;

void CSpriteList::SetTextureName(const std::string& name) {
  m_textureName = name;
  // A null cached list never passes the test in Texture(), so the next append or draw looks the
  // new name up.
  m_cachedTexture = nullptr;
  m_cachedList = nullptr;
}

CTextureData* CSpriteList::LookUpTexture() {
  CTextureList* list = *m_listSlot;
  // A batch that was given no texture draws untextured sprites; nothing is missing.
  if (list == nullptr || m_textureName.empty()) return nullptr;
  // A miss is kept too: a batch whose texture is missing looks it up (and logs it) once per
  // change of the list, not once per sprite.
  CTextureData* texture = list->FindTexture(m_textureName);
  m_cachedTexture = texture;
  m_cachedList = list;
  m_cachedGeneration = list->GetGeneration();
  return texture;
}

// Unused entries hold real coordinates for the rectangle (-1, -1, -1, -1), so a lookup needs only
// the rectangle comparison and no separate valid flag. The size is stored first because
// ComputeTexCoords reads it from the members.
void CSpriteList::ForgetTexCoords(const CTextureData& texture) {
  m_uvWidth = texture.GetWidth();
  m_uvHeight = texture.GetHeight();
  TexCoordEntry unused;
  ComputeTexCoords(unused.src, &unused);
  for (TexCoordEntry& e : m_texCoords) e = unused;
}

// The size is compared before the entry, as a matching rectangle proves nothing once the texture's
// size has changed. Two rectangles that share a slot simply replace each other, so use the
// returned reference before the next call.
const CSpriteList::TexCoordEntry& CSpriteList::TexCoords(const SourceRect& src,
                                                         const CTextureData& texture) {
  if (texture.GetWidth() != m_uvWidth || texture.GetHeight() != m_uvHeight) {
    ForgetTexCoords(texture);
  }
  TexCoordEntry& e = m_texCoords[TexCoordSlot(src)];
  if (!SameRect(src, e.src)) ComputeTexCoords(src, &e);
  return e;
}

void CSpriteList::ComputeTexCoords(const SourceRect& src, TexCoordEntry* e) const {
  e->src = src;
  float u[4], v[4];
  QuadTexCoords(src, m_uvWidth, m_uvHeight, u, v);
  for (size_t k = 0; k < kCorners; ++k) {
    e->uv[2 * k] = u[k];
    e->uv[2 * k + 1] = v[k];
  }
  // Integer division drops the odd pixel: a source 33 wide gives offsets -16 and 16, a quad 32
  // wide, while the texture coordinates are still computed from the full rectangle.
  int32_t half_w = (src.right - src.left) / 2;
  int32_t half_h = (src.bottom - src.top) / 2;
  e->offset[0] = static_cast<float>(-half_w);
  e->offset[1] = static_cast<float>(half_w);
  e->offset[2] = static_cast<float>(-half_h);
  e->offset[3] = static_cast<float>(half_h);
}

// The corners may be the record's own array, as most callers pass; the loop then copies each
// corner onto itself.
void CSpriteList::Fill(SpriteRecord* record, const dxm::Vec4 corners[4], const SourceRect& src,
                       const CTextureData& texture, uint32_t diffuse, uint32_t specular) {
  for (int k = 0; k < 4; ++k) record->corner[k] = corners[k];
  record->diffuse = diffuse;
  record->specular = specular;
  const TexCoordEntry& e = TexCoords(src, texture);
  for (size_t k = 0; k < kCorners; ++k) {
    record->u[k] = e.uv[2 * k];
    record->v[k] = e.uv[2 * k + 1];
  }
}

void CSpriteList::Grow() {
  // Grows instead of writing past the end: a frame of more sprites than ever expected still
  // draws them all, in order.
  m_vertices.Resize(m_vertices.size() * 2);
}

void CSpriteList::AppendSprite(const SpriteRecord& record) {
  // NextSprite already counts the sprite, so all four vertices must be written before anything
  // reads the batch.
  gfx::ScreenVertex* out = NextSprite();
  for (size_t k = 0; k < kCorners; ++k) {
    out[k] = {record.corner[k].x, record.corner[k].y, record.corner[k].z, record.corner[k].w,
              record.diffuse,     record.specular,    record.u[k],        record.v[k]};
  }
}

// Rebuilt from the vertices because the inlined turned-sprite path never makes a record. The
// result is one shared member that the next call overwrites.
const SpriteRecord& CSpriteList::GetLastRecord() const {
  if (m_lastPosition == static_cast<size_t>(-1)) {
    m_last = SpriteRecord{};
    return m_last;
  }
  const gfx::ScreenVertex* in = m_vertices.data() + m_lastPosition;
  for (size_t k = 0; k < kCorners; ++k) {
    m_last.corner[k] = {in[k].x, in[k].y, in[k].z, in[k].rhw};
    m_last.u[k] = in[k].u;
    m_last.v[k] = in[k].v;
  }
  // All four vertices of a quad get the same colours, so the first one speaks for them.
  m_last.diffuse = in[0].diffuse;
  m_last.specular = in[0].specular;
  return m_last;
}

const gfx::ScreenVertex* CSpriteList::GetVertices() const {
  size_t need = static_cast<size_t>(m_spriteCount) * kTriangleVerticesPerSprite;
  if (need > m_listViewCapacity || m_listView == nullptr) {
    // An empty batch still gets room for one sprite, so the returned pointer is never null. Old
    // contents need no copying, since every call rebuilds the whole view.
    m_listViewCapacity = need > 0 ? need : kTriangleVerticesPerSprite;
    m_listView.reset(new gfx::ScreenVertex[m_listViewCapacity]);
  }
  for (size_t i = 0; i < static_cast<size_t>(m_spriteCount); ++i) {
    for (int j = 0; j < kTriangleVerticesPerSprite; ++j) {
      // For sprite 1 and j = 3, view vertex 9 comes from batch vertex 4 + 3 = 7.
      m_listView[i * kTriangleVerticesPerSprite + j] = m_vertices[i * kCorners + kCornerOrder[j]];
    }
  }
  return m_listView.get();
}

int CSpriteList::AddRect(int32_t src_left, int32_t src_top, int32_t src_right,
                         int32_t src_bottom, int32_t dst_left, int32_t dst_top,
                         int32_t dst_right, int32_t dst_bottom, uint32_t diffuse,
                         uint32_t specular) {
  CTextureData* texture = Texture();
  if (texture == nullptr) return 0;
  float l = static_cast<float>(dst_left), t = static_cast<float>(dst_top);
  float r = static_cast<float>(dst_right), b = static_cast<float>(dst_bottom);
  // Corners run left top, right top, left bottom, right bottom; the triangles 0 1 2 and 3 2 1
  // share the diagonal from 1 to 2 and depend on this order.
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
  // With only the third angle in play, its cosine and sine are enough and no matrix is built.
  if (angle1 == 0.0f && angle2 == 0.0f) {
    SpriteTurn turn;
    turn.Set(angle3);
    return AddTurnedSprite({src_left, src_top, src_right, src_bottom}, x, y, z, scale_x,
                           scale_y, turn, diffuse, specular);
  }
  CTextureData* texture = Texture();
  if (texture == nullptr) return 0;
  // The same truncated halves as in ComputeTexCoords, so both paths give a quad of the same size.
  int32_t half_w = (src_right - src_left) / 2;
  int32_t half_h = (src_bottom - src_top) / 2;
  SpriteRecord record;
  dxm::Matrix m = SpriteTransform(scale_x, scale_y, 0.0f, angle1, angle2, angle3, x, y, z);
  TransformQuad(static_cast<float>(-half_w), static_cast<float>(-half_h),
                static_cast<float>(half_w), static_cast<float>(half_h), z, m, record.corner);
  Fill(&record, record.corner, {src_left, src_top, src_right, src_bottom}, *texture, diffuse,
       specular);
  AppendSprite(record);
  return 1;
}

// Refreshes whatever made the inlined test fail: the texture, the table entry or the room. A
// similar sprite that follows can then take the short path.
int CSpriteList::AddTurnedSpriteSlow(const SourceRect& src, float x, float y, float z,
                                     float scale_x, float scale_y, float cr, float sr,
                                     uint32_t diffuse, uint32_t specular) {
  CTextureData* texture = Texture();
  if (texture == nullptr) return 0;
  const TexCoordEntry& e = TexCoords(src, *texture);
  WriteTurnedQuad(e, x, y, z, scale_x, scale_y, cr, sr, diffuse, specular, NextSprite());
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
  SpriteRecord record;
  if (angle1 == 0.0f && angle2 == 0.0f) {
    // The caller's rectangle replaces the half sizes AddSprite derives from the source, so the
    // pivot (x, y) need not be the quad's middle.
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
  // Must be read before AppendSprite, which moves the last position to the new quad. The joins
  // come after Fill, which would overwrite them. With from 1, 3 and to 0, 2, the new quad's left
  // edge lands on the previous quad's right edge.
  const SpriteRecord& last = GetLastRecord();
  if (valid(from1) && valid(to1)) {
    record.corner[to1] = last.corner[from1];
    record.u[to1] = last.u[from1];
  }
  if (valid(from2) && valid(to2)) {
    record.corner[to2] = last.corner[from2];
    record.u[to2] = last.u[from2];
  }
  AppendSprite(record);
  return 1;
}

void CSpriteList::Draw(int32_t, int32_t, int32_t) {
  CTextureData* texture = Texture();
  if (texture == nullptr) return;
  // A texture was found, so the list came from a graphics object and m_pGraphics is not null here.
  gfx::Device* device = m_pGraphics->GetDevice();
  if (device != nullptr) {
    device->SetTexture(0, texture->GetTexture());
    if (m_spriteCount > 0) {
      // The count is in quads, not vertices.
      device->DrawQuadsUP(m_spriteCount, m_vertices.data());
    }
  }
  // Runs even without a device, so undrawn sprites do not pile up. The last position is left
  // alone, which lets AddSpriteRectAt join a quad to one already drawn.
  m_spriteCount = 0;
  m_writePosition = 0;
}
