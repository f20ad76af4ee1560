// The render-target selection of the graphics object: "DEFAULT" (the back buffer, or "BACK2"
// while the BACK2 flag is on), textures by name, their clearing and the scene render target.
#include <algorithm>
#include <vector>

#include "base/config.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"

namespace {

const char* const kDefault = "DEFAULT";
const char* const kBack2 = "BACK2";
constexpr uint32_t kOpaque = 0xFF000000u;

}  // namespace

int CDirectGraphics::SetBack2Enable(int flag) {
  if (flag == 1) {
    bool exists = m_pTextureList != nullptr && m_pTextureList->HasTexture(kBack2) == 1;
    m_back2Flag = exists ? 1 : 0;
    return exists ? 1 : 0;
  }
  m_back2Flag = 0;
  return 1;
}

int CDirectGraphics::SetRenderTarget(const std::string& name) {
  CTextureData* texture = nullptr;
  if (name != kDefault) {
    texture = m_pTextureList != nullptr ? m_pTextureList->LookupTexture(name) : nullptr;
    if (texture != nullptr) {
      // A loaded image has no surface: the colour target stays, its depth goes.
      if (m_device != nullptr) {
        m_device->SetRenderTarget(texture->GetSurface(), texture->GetDepthSurface());
      }
      m_renderTargetName = name;
      return 1;
    }
    SelectBackBuffer();
    m_renderTargetName = kDefault;
    return 0;
  }
  if (m_back2Flag == 1) {
    texture = m_pTextureList != nullptr ? m_pTextureList->LookupTexture(kBack2) : nullptr;
    if (texture != nullptr) {
      if (m_device != nullptr) {
        m_device->SetRenderTarget(texture->GetSurface(), texture->GetDepthSurface());
      }
      // The name is the one asked for: a caller that remembers it and selects it again later
      // must come back here, not to whichever target was selected before.
      m_renderTargetName = kDefault;
      return 1;
    }
  }
  SelectBackBuffer();
  m_renderTargetName = kDefault;
  return 1;
}

int CDirectGraphics::ClearRenderTarget(const std::string& name) {
  std::string remembered = m_renderTargetName;
  SetRenderTarget(name);
  if (m_device != nullptr) {
    unsigned flags = gfx::kClearTarget | (AppConfig().flag10 == 1 ? 0u : gfx::kClearZBuffer);
    if (m_back2Flag == 1 || name != kDefault) {
      m_device->Clear(flags, 0x00000000u, 1.0f);
    } else {
      // The back buffer keeps what lies outside the stored viewport (the frame image).
      gfx::Rect rect{m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height};
      m_device->Clear(1, &rect, flags, 0xFF000000u, 1.0f);
    }
  }
  SetRenderTarget(remembered);
  return 1;
}

int CDirectGraphics::SetSceneRenderTarget(const std::string& name) {
  m_sceneRenderTargetName = name;
  m_sceneRenderTargetPending = 1;
  return 1;
}

void CDirectGraphics::StartScenePicture() {
  CTextureData* picture =
      m_pTextureList != nullptr ? m_pTextureList->LookupTexture(m_sceneRenderTargetName) : nullptr;
  if (picture == nullptr) {
    // Gone before a drawn frame caught it: the frame goes to the screen as any other.
    m_sceneRenderTargetPending = 0;
    return;
  }
  gfx::Texture* texture = picture->GetTexture();
  if (picture->GetKind() != CTextureData::kKindRenderTarget || texture == nullptr) {
    ClearRenderTarget(m_sceneRenderTargetName);
    SetRenderTarget(m_sceneRenderTargetName);
    return;
  }
  // The frame image and the panel around the play field are drawn again only now and then,
  // and a paused play draws its field from an older picture: what the screen shows is the
  // back buffer as this frame starts (its viewport already cleared, or under "BACK2" nothing
  // cleared) with the frame drawn over it, so the picture starts as that back buffer.
  const int width = texture->Width(), height = texture->Height();
  const int w = std::min(width, gfx::kBackBufferWidth), h = std::min(height, gfx::kBackBufferHeight);
  std::vector<uint32_t> screen = m_device->ReadPixels(m_backBufferSurface, {0, 0, w, h});
  std::vector<uint32_t> texels(static_cast<size_t>(width) * static_cast<size_t>(height), kOpaque);
  if (screen.size() == static_cast<size_t>(w) * static_cast<size_t>(h)) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        texels[static_cast<size_t>(y) * width + x] = screen[static_cast<size_t>(y) * w + x] | kOpaque;
      }
    }
  }
  texture->Upload(texels.data());
  SetRenderTarget(m_sceneRenderTargetName);
  if (picture->GetDepthSurface() != nullptr && AppConfig().flag10 != 1) {
    m_device->Clear(gfx::kClearZBuffer, 0u, 1.0f);
  }
}
