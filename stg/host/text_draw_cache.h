// The text textures of the scripts' DrawText kept for later frames: a script draws the same few
// texts every frame, and rendering a text is far dearer than drawing its texture. A texture is
// found again by everything that shapes its pixels (the text, size, face, weight, italic and
// underline flags and the text service's colours), so a text drawn from the cache looks exactly
// as one rendered afresh. The play owns one; it frees its textures with the play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

class CTextTexture;
class CTextureData;

class TextDrawCache {
 public:
  // The least recently drawn texts leave first once either limit is passed: a script that
  // draws a new text every frame (a running counter) must not fill the video memory.
  static constexpr size_t kMaxEntries = 256;
  static constexpr size_t kMaxTexels = size_t{4} << 20;  // 8 MB of A4R4G4B4 texels

  TextDrawCache() = default;
  ~TextDrawCache();
  TextDrawCache(const TextDrawCache&) = delete;
  TextDrawCache& operator=(const TextDrawCache&) = delete;

  // CTextTexture::DrawText through the cache: the text's top-left corner at (x, y), in the
  // vertex colour (0xAARRGGBB), with the same device states it leaves behind.
  void DrawText(CTextTexture& texts, const std::string& text, int32_t x, int32_t y, int32_t size,
                uint32_t color, int face, int weight, int italic, int underline);
  void Clear();

  size_t GetCount() const { return m_entries.size(); }
  // Textures rendered since the cache was made (a hit renders none).
  uint64_t GetRendered() const { return m_rendered; }

 private:
  struct Entry {
    std::string key;
    CTextureData* texture;
    size_t texels;
  };
  void Evict();

  // Most recently drawn first.
  std::list<Entry> m_entries;
  std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
  size_t m_texels = 0;
  uint64_t m_rendered = 0;
  // The text service the textures were made with; another one empties the cache.
  const CTextTexture* m_owner = nullptr;
};
