#include "directx/sprite_quad.h"

#include <cmath>

namespace {

// Exactly cos and sin of 0 without a call: most sprites turn about one axis or none.
void CosSin(float a, float* c, float* s) {
  if (a == 0.0f) {
    *c = 1.0f;
    *s = 0.0f;
  } else {
    // One call for both; the same values as the two apart.
    ::sincosf(a, s, c);
  }
}

}  // namespace

dxm::Matrix SpriteTransform(float sx, float sy, float sz, float angle1, float angle2,
                            float angle3, float x, float y, float z) {
  float cy, sy_, cp, sp, cr, sr;
  CosSin(angle1 * kSpriteDegToRad, &cy, &sy_);
  CosSin(angle2 * kSpriteDegToRad, &cp, &sp);
  CosSin(angle3 * kSpriteDegToRad, &cr, &sr);
  // Scaling * RotationYawPitchRoll * Translation written out: the scaling scales the rows of
  // the rotation and the translation becomes the fourth row; the same numbers the three
  // matrix products give.
  dxm::Matrix m;
  m.m[0][0] = sx * (cr * cy + sr * sp * sy_);
  m.m[0][1] = sx * (sr * cp);
  m.m[0][2] = sx * (sr * sp * cy - cr * sy_);
  m.m[1][0] = sy * (cr * sp * sy_ - sr * cy);
  m.m[1][1] = sy * (cr * cp);
  m.m[1][2] = sy * (sr * sy_ + cr * sp * cy);
  m.m[2][0] = sz * (cp * sy_);
  m.m[2][1] = sz * (-sp);
  m.m[2][2] = sz * (cp * cy);
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  m.m[3][3] = 1.0f;
  return m;
}

namespace {

// dxm::TransformPoint written here so that the batch's inner loop inlines it; the same
// operations in the same order, so the same numbers.
inline dxm::Vec4 Transform(float x, float y, float z, const dxm::Matrix& m) {
  return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
          x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
          x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2],
          x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3]};
}

}  // namespace

void TransformQuad(float left, float top, float right, float bottom, float z,
                   const dxm::Matrix& m, dxm::Vec4 out[4]) {
  out[0] = Transform(left, top, z, m);
  out[1] = Transform(right, top, z, m);
  out[2] = Transform(left, bottom, z, m);
  out[3] = Transform(right, bottom, z, m);
}

void TurnedQuad(float left, float top, float right, float bottom, float z, float sx, float sy,
                float angle3, float x, float y, dxm::Vec4 out[4]) {
  float cr, sr;
  CosSin(angle3 * kSpriteDegToRad, &cr, &sr);
  TurnedQuadBy(left, top, right, bottom, z, sx, sy, cr, sr, x, y, out);
}

SpriteTurn::Values SpriteTurn::Turn(float angle3) {
  angleBits = std::bit_cast<uint32_t>(angle3);
  float cr, sr;
  CosSin(angle3 * kSpriteDegToRad, &cr, &sr);
  c = cr;
  s = sr;
  return {cr, sr};
}

void QuadTexCoords(const SourceRect& src, int width, int height, float u[4], float v[4]) {
  float l = 0.0f, r = 0.0f, t = 0.0f, b = 0.0f;
  if (width > 0) {
    float w = static_cast<float>(width);
    l = static_cast<float>(src.left) / w;
    r = static_cast<float>(src.right) / w;
  }
  if (height > 0) {
    float h = static_cast<float>(height);
    t = static_cast<float>(src.top) / h;
    b = static_cast<float>(src.bottom) / h;
  }
  u[0] = l; u[1] = r; u[2] = l; u[3] = r;
  v[0] = t; v[1] = t; v[2] = b; v[3] = b;
}
