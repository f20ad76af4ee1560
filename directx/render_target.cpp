// The render-target selection of the graphics object: "DEFAULT" (the back buffer, or "BACK2"
// while the BACK2 flag is on), textures by name, their clearing and the scene render target.
#include "base/config.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "directx/texture_list.h"

namespace {

const char* const kDefault = "DEFAULT";
const char* const kBack2 = "BACK2";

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
