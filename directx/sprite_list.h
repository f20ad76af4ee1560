// The sprite batch: many quads of one texture (bullets, lasers, items) collected between two
// draws and drawn with one call. Batched quads are never snapped to pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "directx/sprite_quad.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"
#include "platform/gfx_types.h"
#include "platform/page_memory.h"

class CDirectGraphics;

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
  // beyond it. The room is on pages of its own: the batches of a play would otherwise take
  // and leave megabytes of the heap every play, and only what the sprites drawn touched of it
  // takes memory.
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
                      uint32_t specular) {
    return AddTurnedSprite(src, x, y, z, scale_x, scale_y, turn.c, turn.s, diffuse, specular);
  }
  // The same with the turn's cos and sin given. Written here so that it inlines into the
  // bullets' draw: when the texture, its size, the rectangle's texture coordinates and the room
  // are those kept, the sprite is written at once; anything else (a texture to look up,
  // coordinates to compute, a full batch) goes out of line.
  [[gnu::always_inline]] int AddTurnedSprite(const SourceRect& src, float x, float y, float z,
                                             float scale_x, float scale_y, float cr, float sr,
                                             uint32_t diffuse, uint32_t specular) {
    const CTextureList* list = *m_listSlot;
    const CTextureData* texture = m_cachedTexture;
    const TexCoordEntry& e = m_texCoords[TexCoordSlot(src)];
    if (list != m_cachedList || list == nullptr || texture == nullptr ||
        list->GetGeneration() != m_cachedGeneration || texture->GetWidth() != m_uvWidth ||
        texture->GetHeight() != m_uvHeight || !SameRect(src, e.src) ||
        m_writePosition + kCorners > m_vertices.size()) [[unlikely]] {
      return AddTurnedSpriteSlow(src, x, y, z, scale_x, scale_y, cr, sr, diffuse, specular);
    }
    WriteTurnedQuad(e, x, y, z, scale_x, scale_y, cr, sr, diffuse, specular, NextSprite());
    return 1;
  }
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
  // The texture of the batch: the one found last while the texture list and its generation are
  // those it was found in, else looked up again.
  CTextureData* Texture() {
    const CTextureList* list = *m_listSlot;
    if (list == m_cachedList && list != nullptr && list->GetGeneration() == m_cachedGeneration) {
      return m_cachedTexture;
    }
    return LookUpTexture();
  }
  CTextureData* LookUpTexture();
  // Room for one more sprite; its four vertices.
  gfx::ScreenVertex* NextSprite() {
    if (m_writePosition + kCorners > m_vertices.size()) Grow();
    m_lastPosition = m_writePosition;
    m_writePosition += kCorners;
    ++m_spriteCount;
    return m_vertices.data() + m_lastPosition;
  }
  void Grow();
  void AppendSprite(const SpriteRecord& record);
  void Fill(SpriteRecord* record, const dxm::Vec4 corners[4], const SourceRect& src,
            const CTextureData& texture, uint32_t diffuse, uint32_t specular);

  // What a source rectangle gives every sprite on the texture: its texture coordinates (u, v
  // of corner 0, then of corners 1, 2, 3) and the corners' offsets from the centre before the
  // turn (-half width, half width, -half height, half height: the integer halves of the
  // rectangle). One cache line.
  struct alignas(64) TexCoordEntry {
    SourceRect src{-1, -1, -1, -1};
    float uv[8] = {};
    float offset[4] = {};
  };
  static_assert(sizeof(TexCoordEntry) == 64);
  static bool SameRect(const SourceRect& a, const SourceRect& b) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, &a.left, 8);
    std::memcpy(&a1, &a.right, 8);
    std::memcpy(&b0, &b.left, 8);
    std::memcpy(&b1, &b.right, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  // Any rectangle may take any entry; the hash only spreads the few a batch repeats.
  static size_t TexCoordSlot(const SourceRect& src) {
    const uint32_t hash =
        (static_cast<uint32_t>(src.left) ^ (static_cast<uint32_t>(src.top) << 7) ^
         (static_cast<uint32_t>(src.right) << 13) ^ (static_cast<uint32_t>(src.bottom) << 19)) *
        0x9E3779B1u;
    return hash >> (32 - kTexCoordBits);
  }
  const TexCoordEntry& TexCoords(const SourceRect& src, const CTextureData& texture);
  int AddTurnedSpriteSlow(const SourceRect& src, float x, float y, float z, float scale_x,
                          float scale_y, float cr, float sr, uint32_t diffuse,
                          uint32_t specular);
  // The entries computed for a texture of another size are of no use any longer.
  void ForgetTexCoords(const CTextureData& texture);
  void ComputeTexCoords(const SourceRect& src, TexCoordEntry* e) const;
  // The turned quad of TurnedQuadBy (the same operations on the same numbers, two corners at a
  // time where the processor has the registers for it) written as four vertices with fewer
  // stores: a position and a colour-and-coordinates half each.
  static void WriteTurnedQuad(const TexCoordEntry& e, float x, float y, float z, float sx,
                              float sy, float cr, float sr, uint32_t diffuse, uint32_t specular,
                              gfx::ScreenVertex* out);

  static constexpr size_t kCorners = 4;
  CDirectGraphics* m_pGraphics;
  // The graphics object's texture list pointer (a null one without a graphics object).
  CTextureList* const* m_listSlot;
  // The texture coordinates of the latest source rectangles, by a hash of the rectangle, for
  // the texture size they were computed for: a batch repeats a few rectangles in any order.
  // Every entry is valid for that size, the unused ones for the rectangle (-1, -1, -1, -1); the
  // zeros they start with are those of a size of -1 x -1.
  static constexpr int kTexCoordBits = 4;
  TexCoordEntry m_texCoords[size_t{1} << kTexCoordBits];
  int32_t m_uvWidth = -1, m_uvHeight = -1;
  // Four vertices a sprite, corners 0 1 2 3.
  plat::PageArray<gfx::ScreenVertex> m_vertices;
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
  const CTextureList* m_cachedList = nullptr;
};

inline void CSpriteList::WriteTurnedQuad(const TexCoordEntry& e, float x, float y, float z,
                                         float sx, float sy, float cr, float sr,
                                         uint32_t diffuse, uint32_t specular,
                                         gfx::ScreenVertex* out) {
#if defined(__SSE2__)
  const TurnedCorners t = TurnCorners(_mm_load_ps(e.offset), sx, sy, cr, sr, x, y);
  const __m128 zw = _mm_setr_ps(z, 1.0f, z, 1.0f);
  // diffuse, specular, u, v of each corner.
  const __m128i colours = _mm_set_epi32(static_cast<int>(specular), static_cast<int>(diffuse),
                                        static_cast<int>(specular), static_cast<int>(diffuse));
  const __m128i uv01 = _mm_load_si128(reinterpret_cast<const __m128i*>(e.uv));
  const __m128i uv23 = _mm_load_si128(reinterpret_cast<const __m128i*>(e.uv + 4));
  float* o = &out[0].x;
  _mm_storeu_ps(o + 0, _mm_movelh_ps(t.xy01, zw));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4), _mm_unpacklo_epi64(colours, uv01));
  _mm_storeu_ps(o + 8, _mm_movehl_ps(zw, t.xy01));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), _mm_unpackhi_epi64(colours, uv01));
  _mm_storeu_ps(o + 16, _mm_movelh_ps(t.xy23, zw));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 20), _mm_unpacklo_epi64(colours, uv23));
  _mm_storeu_ps(o + 24, _mm_movehl_ps(zw, t.xy23));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 28), _mm_unpackhi_epi64(colours, uv23));
#else
  dxm::Vec4 corner[4];
  TurnedQuadBy(e.offset[0], e.offset[2], e.offset[1], e.offset[3], z, sx, sy, cr, sr, x, y,
               corner);
  for (size_t k = 0; k < kCorners; ++k) {
    out[k] = {corner[k].x, corner[k].y, corner[k].z, corner[k].w,
              diffuse,     specular,    e.uv[2 * k], e.uv[2 * k + 1]};
  }
#endif
}
