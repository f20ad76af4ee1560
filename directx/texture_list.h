// The texture manager: every texture of the engine by its exact name (case matters, the first
// of equal names wins), in insertion order, loaded images and render targets alike.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx_types.h"

class CDirectGraphics;
class CTextureData;

class CTextureList {
 public:
  // The graphics object learns of the list; with create_back2 1 the list makes "BACK2"
  // (1024 x 512).
  CTextureList(CDirectGraphics* graphics, int create_back2);
  ~CTextureList();
  CTextureList(const CTextureList&) = delete;
  CTextureList& operator=(const CTextureList&) = delete;

  // 0 when a texture of that name exists (nothing is loaded) or the image cannot be loaded;
  // else the image is loaded under the name = path and 1.
  int LoadTexture(const std::string& path, uint32_t color_key, gfx::Format format);
  // The list takes the texture under that name and owns it from then on: 1. 0 when the name
  // exists (the caller keeps the object).
  int AddTexture(const std::string& name, CTextureData* texture);
  // A render target (its content transparent black); when the device refuses the size, both
  // sides become the larger one and it is tried once more. 1 or 0. An existing name is not
  // looked for. An opaque target has no alpha channel (it reads as opaque wherever it is
  // drawn): what pictures of the screen are made in, since the screen shows no alpha.
  int CreateRenderTarget(const std::string& name, int width, int height, bool opaque = false);
  // The first texture of that name, or null after logging the miss.
  CTextureData* FindTexture(const std::string& name);
  // The same without logging.
  CTextureData* LookupTexture(const std::string& name) const;
  int HasTexture(const std::string& name) const { return LookupTexture(name) != nullptr ? 1 : 0; }
  // 1 when a texture of that name was deleted, 0 when there was none.
  int DeleteTexture(const std::string& name);
  int DeleteAllTextures();
  // Around a device reset: the render targets' device objects go and come back.
  void ReleaseRenderTargets();
  void RecreateRenderTargets();

  // Changes whenever a texture is added or deleted, so that callers may keep what they found.
  uint64_t GetGeneration() const { return m_generation; }
  size_t GetCount() const { return m_textures.size(); }
  CTextureData* GetTexture(size_t index) const { return m_textures[index].get(); }

 private:
  void Append(std::unique_ptr<CTextureData> texture);
  void RebuildIndex();

  CDirectGraphics* m_pGraphics;
  std::vector<std::unique_ptr<CTextureData>> m_textures;
  // The first texture of each name: every draw looks its texture up by name.
  std::unordered_map<std::string, CTextureData*> m_index;
  uint64_t m_generation = 0;
};

// The application's texture manager while it exists.
extern CTextureList* g_pTextureList;
