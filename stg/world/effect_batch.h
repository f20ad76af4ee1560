// The effect manager's layer batch: the quads of the engine's many-sprite effects (sparks,
// explosions, particle bursts) collected during one draw layer and drawn with one call for every
// run of quads that share a texture, a blend mode and a filter. A run ends when the next quad
// differs in any of the three, when an effect that draws by itself comes next (so it still
// draws over everything before it), and at the end of the layer; so the pixels are those of
// drawing each quad at once, in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dxm.h"
#include "platform/gfx_types.h"

class CTextureData;

class CSTGEffectBatch {
 public:
  // Between Open and Close quads wait for the end of their run; while closed each is drawn at
  // once (an effect drawn outside a layer walk).
  void Open() { m_open = true; }
  bool IsOpen() const { return m_open; }
  // Draws what waits and closes.
  void Close();
  // Draws what waits: the blend mode and filter of the run, its texture, one call.
  void Flush();

  // The quad CTextureData::DrawSprite would draw (corners through the whole sprite transform,
  // snapped to pixels), in blend mode `blend` with filter `filter`.
  void AddSprite(CTextureData* texture, int blend, int filter, int32_t src_left, int32_t src_top,
                 int32_t src_right, int32_t src_bottom, float x, float y, float z,
                 float scale_x, float scale_y, float angle1, float angle2, float angle3,
                 uint32_t diffuse, uint32_t specular);
  // The quad CSpriteList::AddSprite would append (never snapped; the short transform for quads
  // turned about the screen's axis alone).
  void AddBatchSprite(CTextureData* texture, int blend, int filter, int32_t src_left,
                      int32_t src_top, int32_t src_right, int32_t src_bottom, float x, float y,
                      float z, float scale_x, float scale_y, float angle1, float angle2,
                      float angle3, uint32_t diffuse, uint32_t specular);

  // Quads waiting for their run's draw (tests).
  size_t PendingQuads() const { return m_vertices.size() / kVerticesPerQuad; }

 private:
  static constexpr size_t kVerticesPerQuad = 6;
  // Ends the run when the quad's texture or states differ from it.
  void Begin(CTextureData* texture, int blend, int filter);
  // The quad's two triangles, snapped or not, in the corner order of the draw it stands for.
  void Append(const dxm::Vec4 corners[4], CTextureData* texture, int32_t src_left,
              int32_t src_top, int32_t src_right, int32_t src_bottom, uint32_t diffuse,
              uint32_t specular, bool snap);
  // A closed batch draws each quad as it comes.
  void End() {
    if (!m_open) Flush();
  }

  std::vector<gfx::ScreenVertex> m_vertices;
  CTextureData* m_texture = nullptr;
  int m_blend = 0;
  int m_filter = 0;
  bool m_open = false;
};
