// Sheets: strips of vertex pairs cut from one named texture, which derived classes bend each
// frame (the boss's magic circle, the water of the default background) and draw as one
// triangle strip: CSheetBase in screen space, CSheetBase3D in world space.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/mersenne_twister.h"
#include "platform/dxm.h"
#include "platform/gfx_types.h"

class CDirectGraphics;

// One pair of the strip: two positions (x, y, z, w), then u of both and v of both.
struct SheetCell {
  dxm::Vec4 position[2];
  float u[2];
  float v[2];
};
static_assert(sizeof(SheetCell) == 12 * sizeof(float));

class CTextureData;

// What both sheets are: the cells, the source rectangle and sizes Create was given, the
// vertices of the last Render and the generator. kAlongU: the texture's horizontal axis runs
// along the strip (the screen sheet), else its vertical axis does.
template <typename Vertex, bool kAlongU>
class SheetStrip {
 public:
  // Empty until Create; derived classes construct it.
  SheetStrip() = default;
  virtual ~SheetStrip() = default;
  // Per frame, for derived classes that move the cells.
  virtual void Work() {}
  SheetStrip(const SheetStrip&) = delete;
  SheetStrip& operator=(const SheetStrip&) = delete;

  // count pairs from y = -height / 2 in steps of height / count (the last one a step short of
  // +height / 2), x at -width / 2 and +width / 2, the texture coordinate along the strip
  // stepping across the source rectangle. Without the texture the cells get u = v = 0 and the
  // sheet draws nothing.
  void Create(CDirectGraphics* graphics, const std::string& texture, int32_t count,
              int32_t left, int32_t top, int32_t right, int32_t bottom, float width,
              float height);

  std::vector<SheetCell>& GetCells() { return m_cells; }
  int32_t GetCellCount() const { return m_cellCount; }
  // Seeded from the clock at Create; for derived classes, and never the game's generator
  // (replays would drift).
  MersenneTwister* GetRandom() const { return m_random.get(); }
  const std::string& GetTextureName() const { return m_textureName; }
  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  float GetUStep() const { return m_uStep; }
  float GetVStep() const { return m_vStep; }

 protected:
  // The cells through scaling (sx, sy, 0) x rotation (degrees) x translation into the
  // vertices; the texture to draw them with, or null (nothing to draw: no device, no texture
  // or fewer than 2 cells).
  CTextureData* Prepare(float x, float y, float z, float scale_x, float scale_y, float angle1,
                        float angle2, float angle3, uint32_t diffuse, uint32_t specular);
  // The strip of 2 x count - 2 triangles.
  void Draw(CTextureData* texture);

  CDirectGraphics* m_pGraphics = nullptr;
  std::vector<Vertex> m_vertices;
  int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
  int32_t m_width = 0, m_height = 0;
  int32_t m_cellCount = 0;
  float m_uStep = 0.0f, m_vStep = 0.0f;
  std::string m_textureName;
  std::vector<SheetCell> m_cells;
  std::unique_ptr<MersenneTwister> m_random;
};

// Screen space: the texture's horizontal axis runs along the strip.
class CSheetBase : public SheetStrip<gfx::ScreenVertex, true> {
 public:
  // As one strip, not snapped to pixels.
  void Render(float x, float y, float z, float scale_x, float scale_y, float angle1,
              float angle2, float angle3, uint32_t diffuse, uint32_t specular);
};

// World space: the texture's vertical axis runs along the strip; drawn unlit with an identity
// world transform.
class CSheetBase3D : public SheetStrip<gfx::WorldVertex, false> {
 public:
  // As CSheetBase::Render in world units, lighting off for the draw and on after it.
  void Render(float x, float y, float z, float scale_x, float scale_y, float angle1,
              float angle2, float angle3, uint32_t diffuse, uint32_t specular);
};
