// The geometry every textured quad shares: corners 0 = (left, top), 1 = (right, top),
// 2 = (left, bottom), 3 = (right, bottom); scaling x rotation x translation; texture
// coordinates from a source rectangle of texture pixels.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dxm.h"

// Degrees to radians in single precision, as every drawing helper of the engine converts.
constexpr float kSpriteDegToRad = 0.017453292f;

// Left, top, right, bottom in texture pixels.
struct SourceRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Scaling (sx, sy, sz) x rotation (yaw, pitch, roll = the three angles in degrees) x
// translation (x, y, z).
dxm::Matrix SpriteTransform(float sx, float sy, float sz, float angle1, float angle2,
                            float angle3, float x, float y, float z);

// The four corners of the rectangle at depth z, each transformed as a point (w kept).
void TransformQuad(float left, float top, float right, float bottom, float z,
                   const dxm::Matrix& m, dxm::Vec4 out[4]);

// The same four corners for the common sprite that turns about the screen's axis alone (the
// first two angles 0, no depth scaling): the products of SpriteTransform and TransformQuad
// without the ones the zero angles make, so the same numbers, for a batch of thousands.
void TurnedQuad(float left, float top, float right, float bottom, float z, float sx, float sy,
                float angle3, float x, float y, dxm::Vec4 out[4]);

// cos and sin of a sprite's turn about the screen's axis (angle3 in degrees), kept by the one
// who draws the sprite every frame: they are computed again only when the angle's bits change,
// so they are always the very values TurnedQuad would compute.
struct SpriteTurn {
  float c = 1.0f, s = 0.0f;
  uint32_t angleBits = 0;  // the bits of 0.0f, whose cos and sin are above
  void Set(float angle3) {
    if (std::bit_cast<uint32_t>(angle3) != angleBits) Turn(angle3);
  }
  // Sets the turn to angle3 and returns its cos and sin (in registers, for a caller that uses
  // them at once).
  struct Values {
    float c, s;
  };
  Values Turn(float angle3);
};

#if defined(__SSE2__)
// a + b and a x b lane by lane with a as the first operand, as the scalar code is written:
// where both are NaN the result is a's NaN, whatever order the compiler would pick.
inline __m128 AddInOrder(__m128 a, __m128 b) {
  asm("addps %1, %0" : "+x"(a) : "x"(b));
  return a;
}
inline __m128 MulInOrder(__m128 a, __m128 b) {
  asm("mulps %1, %0" : "+x"(a) : "x"(b));
  return a;
}

// The turned corners two at a time as (x, y, x, y): corners 0 and 1 in xy01, 2 and 3 in xy23,
// from the offsets (left, right, top, bottom); see TurnedQuadBy.
struct TurnedCorners {
  __m128 xy01, xy23;
};
inline TurnedCorners TurnCorners(__m128 offsets, float sx, float sy, float cr, float sr, float x,
                                 float y) {
  const __m128 px = _mm_shuffle_ps(offsets, offsets, _MM_SHUFFLE(1, 1, 0, 0));
  const __m128 py_top = _mm_shuffle_ps(offsets, offsets, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128 py_bottom = _mm_shuffle_ps(offsets, offsets, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128 row0 = MulInOrder(_mm_set1_ps(sx), _mm_setr_ps(cr, sr, cr, sr));
  const __m128 row1 = MulInOrder(_mm_set1_ps(sy), _mm_setr_ps(-sr, cr, -sr, cr));
  const __m128 at = _mm_setr_ps(x, y, x, y);
  const __m128 across = MulInOrder(px, row0);
  return {AddInOrder(AddInOrder(across, MulInOrder(py_top, row1)), at),
          AddInOrder(AddInOrder(across, MulInOrder(py_bottom, row1)), at)};
}
#endif

// TurnedQuad with the turn's cos and sin given: with m00 = sx * cr, m01 = sx * sr,
// m10 = sy * -sr, m11 = sy * cr (SpriteTransform's rows with yaw and pitch 0; the terms it adds
// beyond these are zeros) each corner (px, py) goes to px * m00 + py * m10 + x,
// px * m01 + py * m11 + y.
inline void TurnedQuadBy(float left, float top, float right, float bottom, float z, float sx,
                         float sy, float cr, float sr, float x, float y, dxm::Vec4 out[4]) {
#if defined(__SSE2__)
  const TurnedCorners t = TurnCorners(_mm_setr_ps(left, right, top, bottom), sx, sy, cr, sr, x, y);
  alignas(16) float xy[8];
  _mm_store_ps(xy, t.xy01);
  _mm_store_ps(xy + 4, t.xy23);
  for (int k = 0; k < 4; ++k) out[k] = {xy[2 * k], xy[2 * k + 1], z, 1.0f};
#else
  const float m00 = sx * cr, m01 = sx * sr;
  const float m10 = sy * -sr, m11 = sy * cr;
  auto corner = [&](float px, float py) {
    return dxm::Vec4{px * m00 + py * m10 + x, px * m01 + py * m11 + y, z, 1.0f};
  };
  out[0] = corner(left, top);
  out[1] = corner(right, top);
  out[2] = corner(left, bottom);
  out[3] = corner(right, bottom);
#endif
}

// u = x / width, v = y / height per corner; 0 for a texture of no size.
void QuadTexCoords(const SourceRect& src, int width, int height, float u[4], float v[4]);
