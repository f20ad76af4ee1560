// One texture known by a name: a loaded image, a render target (with its own depth surface) or
// a texture its maker fills (text); and its immediate quad draws (texture_draw.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "directx/sprite_quad.h"
#include "platform/gfx_device.h"

class CDirectGraphics;

class CTextureData {
 public:
  // Kind of a render-target texture; every other texture is kind 0.
  static constexpr int32_t kKindRenderTarget = 2;

  explicit CTextureData(CDirectGraphics* graphics = nullptr);
  virtual ~CTextureData();
  CTextureData(const CTextureData&) = delete;
  CTextureData& operator=(const CTextureData&) = delete;

  // Loads an image file under the name = path: the file in the application folder + path, and
  // when that is missing, unreadable or does not decode, the entry of its file name in the
  // registered archives (LoadFromArchives). Pixels exactly equal to the colour key become
  // transparent black. 1, or 0 when neither gives an image (a copy that does not decode is
  // logged) or the device refuses its size; the texture is then left without an image.
  int LoadFromFile(const std::string& path, uint32_t color_key, gfx::Format format);
  // The archives' part of LoadFromFile: the first registered archive with an entry of the
  // path's file name decides.
  int LoadFromArchives(const std::string& path, uint32_t color_key, gfx::Format format);
  // The same from an image file already in memory, without the log line of a success.
  int LoadFromMemory(const std::string& name, const uint8_t* data, size_t size,
                     uint32_t color_key, gfx::Format format);
  // A texture of that size and format for its maker to fill (Upload); its content size is its
  // size. 1, or 0 when the device refuses it.
  int CreateTexture(int width, int height, gfx::Format format);
  // A render target of kind 2 with or without a depth surface. 1, or 0 when the device
  // refuses either (nothing is kept then).
  int CreateRenderTargetSurfaces(int width, int height, gfx::Format format, bool with_depth);
  // Around a device reset or a screen-mode switch: a render target's device objects go and
  // are made again with the same size, format and depth choice. The picture it holds stays
  // with it: read back before its surfaces go and put back once they are made again, so a
  // frozen picture or a script's target shows the same after the switch (a target the device
  // could not read comes back transparent black, never with whatever memory the device gave).
  void ReleaseSurfaces();
  void RecreateSurfaces();

  // Immediate draws of one quad (each returns 1). Pre-transformed quads are snapped: x and y
  // of every corner truncated toward zero, then 0.5 subtracted, so texels meet pixel centres.
  int DrawRect(int32_t src_left, int32_t src_top, int32_t src_right, int32_t src_bottom,
               int32_t dst_left, int32_t dst_top, int32_t dst_right, int32_t dst_bottom,
               uint32_t diffuse, uint32_t specular);
  // Around the centre (x, y); half sizes are integer halves of the source rectangle.
  int DrawSprite(int32_t src_left, int32_t src_top, int32_t src_right, int32_t src_bottom,
                 float x, float y, float z, float scale_x, float scale_y, float angle1,
                 float angle2, float angle3, uint32_t diffuse, uint32_t specular);
  // The quad rectangle is relative to the centre (x, y).
  int DrawSpriteRect(int32_t src_left, int32_t src_top, int32_t src_right, int32_t src_bottom,
                     int32_t quad_left, int32_t quad_top, int32_t quad_right,
                     int32_t quad_bottom, float x, float y, float z, float scale_x,
                     float scale_y, float angle1, float angle2, float angle3, uint32_t diffuse,
                     uint32_t specular);
  // A world-space quad with lighting off for the draw; the world transform stays set.
  int DrawSprite3D(int32_t src_left, int32_t src_top, int32_t src_right, int32_t src_bottom,
                   int32_t quad_left, int32_t quad_top, int32_t quad_right, int32_t quad_bottom,
                   float x, float y, float z, float scale_x, float scale_y, float scale_z,
                   int32_t angle1, int32_t angle2, int32_t angle3, uint32_t diffuse,
                   uint32_t specular);

  int32_t GetKind() const { return m_kind; }
  const std::string& GetName() const { return m_name; }
  void SetName(const std::string& name) { m_name = name; }
  CDirectGraphics* GetGraphics() const { return m_pGraphics; }
  void SetGraphics(CDirectGraphics* graphics) { m_pGraphics = graphics; }
  gfx::Format GetFormat() const { return m_format; }
  uint32_t GetColorKey() const { return m_colorKey; }
  // Texture coordinates are source pixels divided by these.
  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  int32_t GetContentWidth() const { return m_contentWidth; }
  int32_t GetContentHeight() const { return m_contentHeight; }
  void SetContentSize(int32_t width, int32_t height) {
    m_contentWidth = width;
    m_contentHeight = height;
  }
  // Null when loading failed.
  gfx::Texture* GetTexture() const { return m_texture.get(); }
  gfx::Surface* GetSurface() const { return m_surface; }
  gfx::Surface* GetDepthSurface() const { return m_depthSurface.get(); }

 private:
  gfx::Device* Device() const;
  void FillScreenQuad(const dxm::Vec4 corners[4], const SourceRect& src, uint32_t diffuse,
                      uint32_t specular, bool snap);
  void FillWorldQuad(int32_t left, int32_t top, int32_t right, int32_t bottom,
                     const SourceRect& src, uint32_t diffuse, uint32_t specular);
  int DrawScreenQuad();
  // The device objects of a render target released, nothing kept.
  void DropSurfaces();

  int32_t m_kind = 0;
  // The quads of the immediate draws, kept with the texture.
  gfx::ScreenVertex m_screenQuad[4] = {};
  gfx::WorldVertex m_worldQuad[4] = {};
  gfx::Format m_format = gfx::kFmtA8R8G8B8;
  std::string m_name;
  CDirectGraphics* m_pGraphics;
  std::unique_ptr<gfx::Texture> m_texture;
  gfx::Surface* m_surface = nullptr;  // level 0 of a render target (owned by the texture)
  std::unique_ptr<gfx::Surface> m_depthSurface;
  bool m_withDepth = false;
  // A render target's texels (0xAARRGGBB, rows top first) between ReleaseSurfaces and
  // RecreateSurfaces.
  std::vector<uint32_t> m_keptTexels;
  int32_t m_width = 0, m_height = 0;
  int32_t m_contentWidth = 0, m_contentHeight = 0;
  uint32_t m_colorKey = 0;
};

// The file name of a path: the part after the last '\', '/' or ':', stepping over double-byte
// characters (whose second byte may be a '\'); a path without separators whole.
std::string GetFileNamePart(const std::string& path);
