/*
 * Owns the textures in a vector and finds them through an index of plain pointers by name. Append
 * and RebuildIndex keep the two in step and raise m_generation, which tells callers that a pointer
 * they kept may no longer be valid. LoadTexture and AddTexture refuse a name in use;
 * CreateRenderTarget does not look, so equal names can occur. Around a device reset
 * ReleaseRenderTargets must come before RecreateRenderTargets.
 */
#include "directx/texture_list.h"

#include <algorithm>

#include "base/config.h"
#include "base/error_log.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "directx/texture_data.h"
#include "platform/cp932.h"

CTextureList* g_pTextureList = nullptr;

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kMissing = "テクスチャが存在しません(%s)";
constexpr const char* kDeleted = "テクスチャを削除しました[%s]";
}  // namespace texts

// "BACK2": the copy of a whole 640 x 480 frame in a texture the device surely offers.
constexpr int kBack2Width = 1024;
// The smallest powers of two that hold 640 and 480.
constexpr int kBack2Height = 512;

}  // namespace

CTextureList::CTextureList(CDirectGraphics* graphics, int create_back2) : m_pGraphics(graphics) {
  g_pTextureList = this;
  // Registered before "BACK2" is made, because CreateRenderTarget hands the graphics object
  // nothing but the target's name.
  if (m_pGraphics != nullptr) m_pGraphics->m_pTextureList = this;
  if (create_back2 == 1) CreateRenderTarget("BACK2", kBack2Width, kBack2Height);
}

CTextureList::~CTextureList() {
  DeleteAllTextures();
  // Cleared only while they still point here, so a list made later stays registered when this one
  // goes.
  if (m_pGraphics != nullptr && m_pGraphics->m_pTextureList == this) {
    m_pGraphics->m_pTextureList = nullptr;
  }
  if (g_pTextureList == this) g_pTextureList = nullptr;
}

void CTextureList::RebuildIndex() {
  // Rebuilt whole rather than by removing one key: when the first of two equal names is deleted,
  // the second must take its place.
  m_index.clear();
  for (const auto& t : m_textures) m_index.emplace(t->GetName(), t.get());  // keeps the first
  ++m_generation;
}

void CTextureList::Append(std::unique_ptr<CTextureData> texture) {
  // The index copies the name, so it must be set before this call; a later SetName leaves the old
  // key until the next rebuild. An existing key is not overwritten.
  m_index.emplace(texture->GetName(), texture.get());
  m_textures.push_back(std::move(texture));
  ++m_generation;
}

int CTextureList::LoadTexture(const std::string& path, uint32_t color_key, gfx::Format format) {
  if (LookupTexture(path) != nullptr) return 0;
  auto texture = std::make_unique<CTextureData>(m_pGraphics);
  if (texture->LoadFromFile(path, color_key, format) == 0) return 0;
  Append(std::move(texture));
  return 1;
}

int CTextureList::AddTexture(const std::string& name, CTextureData* texture) {
  if (texture == nullptr || LookupTexture(name) != nullptr) return 0;
  texture->SetName(name);
  // The texture takes over the list's graphics object, and so its device, whatever its maker gave
  // it.
  texture->SetGraphics(m_pGraphics);
  Append(std::unique_ptr<CTextureData>(texture));
  return 1;
}

int CTextureList::CreateRenderTarget(const std::string& name, int width, int height,
                                     bool opaque) {
  auto texture = std::make_unique<CTextureData>(m_pGraphics);
  texture->SetName(name);
  bool no_depth = AppConfig().flag10 == 1;
  // Without a depth buffer the targets take the back buffer's format, which has no alpha.
  gfx::Format format = no_depth || opaque ? gfx::kFmtX8R8G8B8 : gfx::kFmtA8R8G8B8;
  if (texture->CreateRenderTargetSurfaces(width, height, format, !no_depth) == 0) {
    // A refused 640 x 480 is tried again as 640 x 640, and the texture then reports that size.
    // After a second refusal the list is unchanged.
    int side = std::max(width, height);
    if (texture->CreateRenderTargetSurfaces(side, side, format, !no_depth) == 0) return 0;
  }
  // Taken before the move, which leaves the local pointer empty.
  CTextureData* made = texture.get();
  Append(std::move(texture));
  if (m_pGraphics == nullptr) return 1;
  // Clear works on the current target, so the new one is selected for it and the earlier one put
  // back by name.
  std::string remembered = m_pGraphics->GetRenderTargetName();
  m_pGraphics->SetRenderTarget(name);
  if (gfx::Device* device = m_pGraphics->GetDevice()) {
    unsigned flags = gfx::kClearTarget | (made->GetDepthSurface() != nullptr ? gfx::kClearZBuffer : 0u);
    device->Clear(flags, 0x00000000u, 1.0f);
  }
  m_pGraphics->SetRenderTarget(remembered);
  return 1;
}

// Silent, because LoadTexture and AddTexture expect a miss when they test whether a name is free.
CTextureData* CTextureList::LookupTexture(const std::string& name) const {
  auto it = m_index.find(name);
  return it != m_index.end() ? it->second : nullptr;
}

CTextureData* CTextureList::FindTexture(const std::string& name) {
  CTextureData* texture = LookupTexture(name);
  if (texture == nullptr) {
    LogLine(FormatString(cp932::Lit(texts::kMissing).c_str(), name.c_str()));
  }
  return texture;
}

int CTextureList::DeleteTexture(const std::string& name) {
  auto it = std::find_if(m_textures.begin(), m_textures.end(),
                         [&](const auto& t) { return t->GetName() == name; });
  if (it == m_textures.end()) return 0;
  // Logged before the erase, since name may refer to the texture's own string, which goes with it.
  LogLine(FormatString(cp932::Lit(texts::kDeleted).c_str(), name.c_str()));
  m_textures.erase(it);
  RebuildIndex();
  return 1;
}

int CTextureList::DeleteAllTextures() {
  for (auto& t : m_textures) {
    LogLine(FormatString(cp932::Lit(texts::kDeleted).c_str(), t->GetName().c_str()));
    t.reset();
  }
  m_textures.clear();
  // Must follow the clear: the loop above has left null entries, which RebuildIndex would
  // dereference.
  RebuildIndex();
  return 1;
}

void CTextureList::ReleaseRenderTargets() {
  for (auto& t : m_textures) {
    if (t->GetKind() == CTextureData::kKindRenderTarget) t->ReleaseSurfaces();
  }
}

void CTextureList::RecreateRenderTargets() {
  for (auto& t : m_textures) {
    if (t->GetKind() == CTextureData::kKindRenderTarget) t->RecreateSurfaces();
  }
}
