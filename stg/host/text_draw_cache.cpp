/*
 * Draws texts through a cache of rendered textures, so a repeated text is not rendered again while
 * its entry lasts. The list owns the textures, latest drawn first; the index maps each key to its
 * list position, and m_texels sums the entries' sizes, so all three must change together. A draw
 * finds or renders its texture, brings it to the front, draws it, then evicts from the back.
 */
#include "stg/host/text_draw_cache.h"

#include "directx/direct_graphics.h"
#include "directx/text_texture.h"
#include "directx/texture_data.h"
#include "platform/gfx_device.h"

namespace {

// The specular colour the text service draws its texts with.
constexpr uint32_t kTextSpecular = 0x00FFFFFF;

void AppendInt(std::string& key, int32_t v) {
  // Raw fixed-width bytes keep neighbouring numbers apart: 1, 23 and 12, 3 give different keys.
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

TextDrawCache::~TextDrawCache() { Clear(); }

void TextDrawCache::Clear() {
  for (Entry& e : m_entries) delete e.texture;
  m_entries.clear();
  m_index.clear();
  m_texels = 0;
}

void TextDrawCache::Evict() {
  // One entry always stays, even when it alone exceeds the texel limit.
  while (m_entries.size() > 1 && (m_entries.size() > kMaxEntries || m_texels > kMaxTexels)) {
    Entry& last = m_entries.back();
    // The index entry goes first because its key is read from the list entry removed below.
    m_index.erase(last.key);
    m_texels -= last.texels;
    delete last.texture;
    m_entries.pop_back();
  }
}

void TextDrawCache::DrawText(CTextTexture& texts, const std::string& text, int32_t x, int32_t y,
                             int32_t size, uint32_t color, int face, int weight, int italic,
                             int underline) {
  if (m_owner != &texts) {
    Clear();
    m_owner = &texts;
  }
  int32_t gradient = 0, bottom[3], top[3];
  texts.GetColors(&gradient, bottom, top);
  // Colour and position are left out because they apply at the draw: one text in red and in blue
  // shares a texture. The gradient colours are included, as CreateTexture is not passed them.
  std::string key;
  key.reserve(text.size() + 14 * sizeof(int32_t));
  for (int32_t v : {size, face, weight, italic, underline, gradient, bottom[0], bottom[1],
                    bottom[2], top[0], top[1], top[2]}) {
    AppendInt(key, v);
  }
  key += text;

  CTextureData* texture = nullptr;
  auto found = m_index.find(key);
  if (found != m_index.end()) {
    // Splicing moves the node without invalidating its iterator, so the index needs no update.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    texture = found->second->texture;
    // Rendering a text leaves the first stage unfiltered for the draws that follow; a text
    // drawn from the cache leaves the same.
    CDirectGraphics* graphics = texture->GetGraphics();
    gfx::Device* device = graphics != nullptr ? graphics->GetDevice() : nullptr;
    if (device != nullptr) {
      device->SetTextureStageState(0, gfx::kTssMinFilter, gfx::kTexfNone);
      device->SetTextureStageState(0, gfx::kTssMagFilter, gfx::kTexfNone);
    }
  } else {
    texture = texts.CreateTexture(text, size, face, weight, italic, underline);
    ++m_rendered;
    // The full texture size is counted, not the content size drawn below.
    const size_t texels = static_cast<size_t>(texture->GetWidth()) *
                          static_cast<size_t>(texture->GetHeight());
    // Pushed before indexing so that begin() is the new entry; the key is copied here and moved
    // afterwards.
    m_entries.push_front(Entry{key, texture, texels});
    m_index.emplace(std::move(key), m_entries.begin());
    m_texels += texels;
  }
  const int32_t w = texture->GetContentWidth();
  const int32_t h = texture->GetContentHeight();
  texture->DrawRect(0, 0, w, h, x, y, x + w, y + h, color, kTextSpecular);
  // After the draw: the texture just drawn is the first entry and never leaves here.
  Evict();
}
