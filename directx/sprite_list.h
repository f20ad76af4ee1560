// The sprite batch: many quads of one texture (bullets, lasers, items) collected between two
// draws and drawn with one call. Batched quads are never snapped to pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "directx/sprite_quad.h"
#include "platform/gfx_types.h"

class CDirectGraphics;
class CTextureData;

// One appended quad: its four transformed corners, colours and texture coordinates.
struct SpriteRecord {
  dxm::Vec4 corner[4];  // x, y, z, rhw
  uint32_t diffuse = 0;
  uint32_t specular = 0;
  float u[4] = {};
  float v[4] = {};
};

class CSpriteList {
 public:
  // Room for this many vertices at first (43,861 sprites of four corners); the batch grows
  // beyond it.
  static constexpr size_t kInitialVertices = 4 * 43861;

  explicit CSpriteList(CDirectGraphics* graphics);
  ~CSpriteList();
  CSpriteList(const CSpriteList&) = delete;
  CSpriteList& operator=(const CSpriteList&) = delete;

  void SetTextureName(const std::string& name);
  const std::string& GetTextureName() const { return m_textureName; }

  // Each Add looks the texture up first and appends nothing when it is missing; 1 when a
  // sprite was appended, else 0.
  // The destination rectangle, z 0.5.
  int AddRect(int32_t src_left, int32_t src_top, int32_t src_right, int32_t src_bottom,
              int32_t dst_left, int32_t dst_top, int32_t dst_right, int32_t dst_bottom,
              uint32_t diffuse, uint32_t specular);
  // Around the centre (x, y) with integer half sizes of the source, as the immediate sprite.
  int AddSprite(int32_t src_left, int32_t src_top, int32_t src_right, int32_t src_bottom,
                float x, float y, float z, float scale_x, float scale_y, float angle1,
                float angle2, float angle3, uint32_t diffuse, uint32_t specular);
  // AddSprite with the first two angles 0 and the third's cos and sin kept by the caller (the
  // turn set to that angle): the same quad, for the thousands of bullets a frame draws.
  int AddTurnedSprite(const SourceRect& src, float x, float y, float z, float scale_x,
                      float scale_y, const SpriteTurn& turn, uint32_t diffuse,
                      uint32_t specular);
  int AddSpriteRect(int32_t src_left, int32_t src_top, int32_t src_right, int32_t src_bottom,
                    int32_t quad_left, int32_t quad_top, int32_t quad_right, int32_t quad_bottom,
                    float x, float y, float z, float scale_x, float scale_y, float angle1,
                    float angle2, float angle3, uint32_t diffuse, uint32_t specular);
  // The quad rectangle at z 1.0, then joined to the last appended quad (even one appended
  // before the last Draw): corner to1 takes the position and u of the last quad's corner
  // from1, corner to2 those of from2 (corner numbers 0..3); v stays its own.
  int AddSpriteRectAt(int32_t src_left, int32_t src_top, int32_t src_right, int32_t src_bottom,
                      int32_t quad_left, int32_t quad_top, int32_t quad_right,
                      int32_t quad_bottom, int32_t from1, int32_t from2, int32_t to1,
                      int32_t to2, float x, float y, float angle1, float angle2, float angle3,
                      uint32_t diffuse, uint32_t specular);

  // One draw of everything appended, then the batch is empty. With the texture missing nothing
  // is drawn and the batch is kept. The arguments are not used.
  void Draw(int32_t unused1 = 0, int32_t unused2 = 0, int32_t unused3 = 1);

  int32_t GetSpriteCount() const { return m_spriteCount; }
  // The last appended quad (zeros before the first).
  const SpriteRecord& GetLastRecord() const;
  // The batch as the triangle list it draws: six vertices a sprite, corners 0 1 2 3 2 1. Built
  // on request (the batch keeps four corners a sprite); valid until the next change.
  const gfx::ScreenVertex* GetVertices() const;

 private:
  CTextureData* Texture();
  // Room for one more sprite; its four vertices.
  gfx::ScreenVertex* NextSprite();
  void AppendSprite(const SpriteRecord& record);
  void Fill(SpriteRecord* record, const dxm::Vec4 corners[4], const SourceRect& src,
            const CTextureData& texture, uint32_t diffuse, uint32_t specular);
  // The texture coordinates of a source rectangle on the texture.
  struct TexCoordEntry {
    SourceRect src{-1, -1, -1, -1};
    float u[4] = {}, v[4] = {};
  };
  const TexCoordEntry& TexCoords(const SourceRect& src, const CTextureData& texture);

  CDirectGraphics* m_pGraphics;
  // The texture coordinates of the latest source rectangles, by a hash of the rectangle, for
  // the texture size they were computed for: a batch repeats a few rectangles in any order.
  static constexpr size_t kTexCoordEntries = 16;
  TexCoordEntry m_texCoords[kTexCoordEntries];
  int32_t m_uvWidth = -1, m_uvHeight = -1;
  // Four vertices a sprite, corners 0 1 2 3.
  std::unique_ptr<gfx::ScreenVertex[]> m_vertices;
  size_t m_capacity = 0;
  size_t m_writePosition = 0;  // in vertices
  int32_t m_spriteCount = 0;
  // Where the last appended quad's vertices begin; they stay there after a Draw until the next
  // append. npos before the first.
  size_t m_lastPosition = static_cast<size_t>(-1);
  mutable SpriteRecord m_last;
  mutable std::unique_ptr<gfx::ScreenVertex[]> m_listView;
  mutable size_t m_listViewCapacity = 0;
  std::string m_textureName;
  // The texture found last and the list's generation then: a batch of thousands looks up once.
  CTextureData* m_cachedTexture = nullptr;
  uint64_t m_cachedGeneration = 0;
  const void* m_cachedList = nullptr;
};
