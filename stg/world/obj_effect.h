// The effect objects scripts build themselves: a free list of pre-transformed, coloured,
// textured vertices that the script fills by id and the engine moves, scales, rotates and draws
// as one primitive (CSTGObjEffect), and the same with the spell object's kind, whose script can
// also lay bomb areas (CSTGObjSpell). Both live in the effect manager under a fresh id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx_types.h"
#include "stg/world/stg_effect_base.h"

class CTextureData;

// A vertex as the script sets it: position, rhw, diffuse, specular, one texture coordinate.
using ObjEffectVertex = gfx::ScreenVertex;

class CSTGObjEffect : public CSTGEffectBase {
 public:
  // Vertex lists longer than this are cut to it: the script asks, the frame pays.
  static constexpr int32_t kMaxVertices = 1 << 16;

  CSTGObjEffect();

  // x, y += cos, sin of the angle (degrees) times the speed; nothing else happens.
  void Work() override;
  // With a texture: the vertices, scaled, rotated and moved to the position, as one primitive in
  // the object's blend mode; without one nothing.
  void Render() override;

  // The loaded texture of that name, or none when no texture of that name is loaded; whether
  // one was found. The name is looked up again at every draw, so a texture the script deleted
  // meanwhile draws nothing.
  bool SetTexture(const std::string& name);
  CTextureData* GetTexture() const;
  void SetRenderState(int32_t mode) { m_blendMode = mode; }
  void SetPrimitiveType(int32_t type) { m_primitiveType = type; }
  void SetScale(float sx, float sy) {
    m_scaleX = sx;
    m_scaleY = sy;
  }
  void SetAngleXYZ(float ax, float ay, float az) {
    m_angleX = ax;
    m_angleY = ay;
    m_angleZ = az;
  }
  // n fresh vertices (a negative n is 0, one above the limit the limit).
  void CreateVertex(int32_t n);
  // n vertices: the first ones kept, added ones fresh.
  void ResizeVertexCount(int32_t n);
  // Indexes outside the list are ignored.
  void SetVertexXY(int32_t i, float x, float y);
  // Texels: u = tx / the texture's width, v = ty / its height; nothing without a texture.
  void SetVertexUV(int32_t i, int32_t tx, int32_t ty);
  // Each component clamped to 0..255; the colour stored multiplied by its alpha.
  void SetVertexColor(int32_t i, int32_t a, int32_t r, int32_t g, int32_t b);

  const std::vector<ObjEffectVertex>& GetVertices() const { return m_vertices; }
  // Triangles one draw makes of the list: a list takes 3 vertices a triangle, a strip or a fan
  // one after the first two; another type none.
  int TriangleCount() const;

  int32_t m_primitiveType = 4;  // 4 list, 5 strip, 6 fan
  int32_t m_blendMode = 1;      // 1 alpha, 2 additive, 3 multiply, 4 inverse multiply
  float m_scaleX = 1.0f;
  float m_scaleY = 1.0f;
  float m_angleX = 0.0f;
  float m_angleY = 0.0f;
  float m_angleZ = 0.0f;

 private:
  static ObjEffectVertex FreshVertex();

  std::vector<ObjEffectVertex> m_vertices;
  std::string m_textureName;  // empty: none
  // The transformed copy a draw is made from (kept to spare an allocation per frame).
  std::vector<ObjEffectVertex> m_drawn;
};

class CSTGObjSpell : public CSTGObjEffect {
 public:
  CSTGObjSpell() { m_objectKind = OBJ_SPELL; }
};
