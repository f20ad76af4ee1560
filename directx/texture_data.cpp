/*
 * Makes, fills and remakes the device texture behind one CTextureData. Loading goes from a loose
 * file to an archive entry, and both ways meet in LoadFromMemory, which decodes, applies the
 * colour key, converts and uploads. The new texture replaces m_texture only once the device has
 * granted it, together with the sizes the draws divide by. Render targets go another way:
 * ReleaseSurfaces saves the texels and drops the device objects, then RecreateSurfaces rebuilds
 * them from the remembered size, format and depth choice.
 */
#include "directx/texture_data.h"

#include <cstdio>

#include "base/config.h"
#include "base/error_log.h"
#include "base/file_loader.h"
#include "base/text_util.h"
#include "directx/direct_graphics.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/img_decode.h"

namespace {

// System texts (UTF-8 here, code page 932 at run time through cp932::Lit).
namespace texts {
constexpr const char* kLoaded = "テクスチャを読み込みました[%s,(%d×%d)]";
constexpr const char* kUndecodable = "テクスチャを読み込めません[%s](%s)";
}  // namespace texts

// With flag8 at 1 the request is ignored. Otherwise the four listed formats pass and every other
// request becomes 32 bits with alpha. Only loaded images go through here; CreateTexture and render
// targets take the caller's format as it is.
gfx::Format LoadFormat(gfx::Format requested) {
  if (AppConfig().flag8 == 1) return gfx::kFmtA4R4G4B4;
  switch (requested) {
    case gfx::kFmtX8R8G8B8:
    case gfx::kFmtR5G6B5:
    case gfx::kFmtA1R5G5B5:
    case gfx::kFmtA4R4G4B4:
      return requested;
    default:
      return gfx::kFmtA8R8G8B8;
  }
}

}  // namespace

CTextureData::CTextureData(CDirectGraphics* graphics) : m_pGraphics(graphics) {}

CTextureData::~CTextureData() {
  m_depthSurface.reset();
  m_surface = nullptr;
  m_texture.reset();
}

// Asked of the graphics object at each use, so no device pointer is stored that could go stale. It
// may be null, and each caller tests for that.
gfx::Device* CTextureData::Device() const {
  return m_pGraphics != nullptr ? m_pGraphics->GetDevice() : nullptr;
}

int CTextureData::LoadFromFile(const std::string& path, uint32_t color_key, gfx::Format format) {
  m_name = path;
  FileLoader loose;
  if (loose.LoadFile(plat::AppDirectory() + path) == 1 &&
      LoadFromMemory(path, loose.GetReadPointer(), loose.GetSize(), color_key, format) == 1) {
    LogLine(FormatString(cp932::Lit(texts::kLoaded).c_str(), path.c_str(), m_width, m_height));
    return 1;
  }
  // A loose file that is there but gives no image does not hide the archives' copy.
  return LoadFromArchives(path, color_key, format);
}

int CTextureData::LoadFromArchives(const std::string& path, uint32_t color_key,
                                   gfx::Format format) {
  m_name = path;
  FileLoader packed;
  // Only the file name is looked up: "img\a.png" becomes the application directory + "a.png", so
  // paths that differ only in their folder find the same entry.
  if (packed.LoadFromArchives(plat::AppDirectory() + GetFileNamePart(path)) == 0) return 0;
  if (LoadFromMemory(path, packed.GetReadPointer(), packed.GetSize(), color_key, format) == 0) {
    return 0;
  }
  LogLine(FormatString(cp932::Lit(texts::kLoaded).c_str(), path.c_str(), m_width, m_height));
  return 1;
}

int CTextureData::LoadFromMemory(const std::string& name, const uint8_t* data, size_t size,
                                 uint32_t color_key, gfx::Format format) {
  m_name = name;
  // Name and format are set before anything can fail; texture, sizes and colour key change
  // together at the end.
  m_format = LoadFormat(format);
  img::Image image;
  std::string error;
  // A file that does not decode is refused: a texture without an image would divide its
  // texture coordinates by a size of 0.
  if (!img::Decode(data, size, &image, &error)) {
    LogLine(FormatString(cp932::Lit(texts::kUndecodable).c_str(), name.c_str(), error.c_str()));
    return 0;
  }
  gfx::Device* device = Device();
  if (device == nullptr) return 0;
  // The key is compared before the conversion: with fewer bits per channel, neighbouring colours
  // would merge and an exact match would be lost.
  img::ApplyColorKey(&image, color_key);
  std::unique_ptr<gfx::Texture> texture =
      device->CreateTexture(image.width, image.height, m_format, false);
  if (texture == nullptr) return 0;
  texture->Upload(img::ToFormat(image, m_format).data());
  m_texture = std::move(texture);
  m_width = m_contentWidth = image.width;
  m_height = m_contentHeight = image.height;
  m_colorKey = color_key;
  return 1;
}

int CTextureData::CreateTexture(int width, int height, gfx::Format format) {
  gfx::Device* device = Device();
  if (device == nullptr) return 0;
  // Held in a local until granted, so a refusal leaves the old texture, format and sizes in place.
  std::unique_ptr<gfx::Texture> texture = device->CreateTexture(width, height, format, false);
  if (texture == nullptr) return 0;
  m_texture = std::move(texture);
  m_format = format;
  m_width = m_contentWidth = width;
  m_height = m_contentHeight = height;
  return 1;
}

int CTextureData::CreateRenderTargetSurfaces(int width, int height, gfx::Format format,
                                             bool with_depth) {
  // The wishes are stored before the device is asked, so RecreateSurfaces can repeat them even
  // after a refusal.
  m_kind = kKindRenderTarget;
  m_width = m_contentWidth = width;
  m_height = m_contentHeight = height;
  m_format = format;
  m_withDepth = with_depth;
  DropSurfaces();
  gfx::Device* device = Device();
  if (device == nullptr) return 0;
  std::unique_ptr<gfx::Surface> depth;
  // Depth surface and texture stay in locals until both exist; an early return frees whichever was
  // made.
  if (with_depth) {
    depth = device->CreateDepthStencilSurface(width, height);
    if (depth == nullptr) return 0;
  }
  std::unique_ptr<gfx::Texture> texture = device->CreateTexture(width, height, format, true);
  if (texture == nullptr) return 0;
  m_texture = std::move(texture);
  m_surface = m_texture->GetSurface();
  m_depthSurface = std::move(depth);
  return 1;
}

void CTextureData::DropSurfaces() {
  // The surface belongs to the texture, so the plain pointer goes before its owner.
  m_surface = nullptr;
  m_depthSurface.reset();
  m_texture.reset();
}

void CTextureData::ReleaseSurfaces() {
  // Cleared first, so that an older picture cannot return when this one is not read. A second call
  // before RecreateSurfaces finds no texture and loses the saved texels.
  m_keptTexels.clear();
  gfx::Device* device = Device();
  // The buffer holds one 32-bit value per texel, so targets with smaller texels are dropped
  // without being read.
  if (m_kind == kKindRenderTarget && m_texture != nullptr && device != nullptr &&
      gfx::BytesPerTexel(m_texture->GetFormat()) == 4) {
    m_keptTexels = device->ReadTexture(m_texture.get());
  }
  DropSurfaces();
}

void CTextureData::RecreateSurfaces() {
  // Moved into a local, so the memory is freed on return even when the device refuses the
  // surfaces.
  std::vector<uint32_t> kept = std::move(m_keptTexels);
  m_keptTexels = {};
  // Made again as they were made (format and depth), so that "BACK2" and the script targets
  // keep their alpha across a reset or a screen-mode switch.
  if (CreateRenderTargetSurfaces(m_width, m_height, m_format, m_withDepth) == 0) return;
  if (gfx::BytesPerTexel(m_texture->GetFormat()) != 4) return;
  const size_t texels =
      static_cast<size_t>(m_texture->Width()) * static_cast<size_t>(m_texture->Height());
  // Upload needs a value for every texel: 1024 x 512 takes 524288. An empty buffer or one of
  // another size is replaced by zeros, transparent black.
  if (kept.size() != texels) kept.assign(texels, 0u);
  m_texture->Upload(kept.data());
}

std::string GetFileNamePart(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size();) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    // A lead byte at the very end has no partner and counts as a single byte. In "a\" followed by
    // the bytes 83 5C, start becomes 2 at the separator, and the 5C inside the character is
    // stepped over.
    if (cp932::IsLeadByte(c) && i + 1 < path.size()) {
      i += 2;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') start = i + 1;
    ++i;
  }
  // After a trailing separator start equals the size, and substr gives an empty string.
  return path.substr(start);
}
