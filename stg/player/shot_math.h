// The arithmetic every bullet and laser shares. Replays reproduce a play only when each shot
// computes exactly as before, so these rules hold everywhere in the shots:
// - angles are float degrees, turned into radians by the float product with kShotDegToRad;
// - cos and sin are taken in double of that float, and a position or velocity is computed in
//   double and rounded to float once, when it is stored;
// - degrees come back from atan2 through the factor each call site names (kShotRadToDeg for the
//   velocity forms, the object base's 180 / 3.14 for the angle to the player);
// - every real becomes an integer through RealToInt, and colour components keep its low 8 bits;
// - counters that scripts can set wrap in 32 bits instead of overflowing.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/real_to_int.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

// Degrees to radians: the engine's single-precision factor, not pi / 180.
constexpr float kShotDegToRad = 0.017453292f;
// Radians to degrees in the velocity forms (the float nearest 57.295776).
constexpr float kShotRadToDeg = 57.2957763671875f;
// 1 / 255 in single precision: the colour rules multiply by it instead of dividing.
constexpr float kShotInv255 = 1.0f / 255.0f;

// The keep-value marker of scheduled changes: the script constant NULL (2147483647) as a float.
constexpr float kShotKeepValue = 2147483648.0f;
// The keep marker of a scheduled graphic.
constexpr int32_t kShotKeepGraphic = 0x7FFFFFFF;
// A target angle that means the angle to the player when the change applies.
constexpr float kShotAimAtPlayer = 65536.0f;

// Owner kinds of a shot.
enum ShotOwnerKind : int32_t { kOwnerPlayer = 0, kOwnerEnemy = 1, kOwnerSpell = 2 };
// The shot manager's direction type: how creators read their angle argument.
enum ShotDirectionType : int32_t {
  SHOT_DIRECTION_PLAYER = 0,
  SHOT_DIRECTION_ABSOLUTE = 1,
  SHOT_DIRECTION_SEQUENCE = 2,
};

// The radians of a float angle in degrees.
inline float ShotRadians(float degrees) { return degrees * kShotDegToRad; }

// cos and sin of a float angle in degrees.
struct ShotDirection {
  double c = 1.0;
  double s = 0.0;
};
// Computed afresh.
inline ShotDirection ComputeShotDirection(float degrees) {
  double a = static_cast<double>(ShotRadians(degrees));
  ShotDirection d;
  // One call for both: the C library's sincos gives exactly its sin and cos.
  ::sincos(a, &d.s, &d.c);
  return d;
}
// The same values, remembered by the angle's bits: a frame turns thousands of bullets to the
// few angles a pattern uses (a ring, a spiral's steps), and sincos is most of a bullet's Work.
// A remembered pair is the one ComputeShotDirection gave for those very bits, so it never
// differs from computing it again.
ShotDirection ShotDirectionOf(float degrees);

// v + d x k, computed in double and stored as float.
inline float ShotStep(float v, double d, float k) {
  return static_cast<float>(static_cast<double>(v) + d * static_cast<double>(k));
}

// One subtraction or addition of 360, as the bullets and lasers bring their angles back.
inline float ShotWrapAngleOnce(float a) {
  if (a >= 360.0f) return a - 360.0f;
  if (a < 0.0f) return a + 360.0f;
  return a;
}

// The limit rule of accelerating shots: with a negative acceleration the value does not fall
// below the limit, with a positive one it does not rise above it; 0 never clamps.
inline float ShotClampToLimit(float v, float acceleration, float limit) {
  if (acceleration < 0.0f && v < limit) return limit;
  if (acceleration > 0.0f && v > limit) return limit;
  return v;
}

// Two's complement sums: life and kill time are script-set counters.
inline int32_t ShotWrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A colour component from a real: truncated by the engine's rule, then its low 8 bits.
inline uint32_t ShotByte(double v) {
#if defined(__x86_64__)
  // The processor's 64-bit truncation gives 0x8000000000000000 for NaN and for every real
  // outside the range RealToInt converts, where RealToInt gives 0: the low byte is 0 either
  // way, so the range test can go (a bullet's draw takes four of these).
  return static_cast<uint32_t>(_mm_cvttsd_si64(_mm_set_sd(v))) & 0xFFu;
#else
  return static_cast<uint32_t>(RealToInt(v)) & 0xFFu;
#endif
}
inline uint32_t ShotArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// The alpha colour: alpha f x a / 255, red, green and blue the factors x 255 (f the draw alpha,
// a the object's alpha, all in single precision).
inline uint32_t ShotAlphaColor(int32_t f, float a, float r, float g, float b) {
  float alpha = static_cast<float>(f) * a * kShotInv255;
  return ShotArgb(ShotByte(alpha), ShotByte(r * 255.0f), ShotByte(g * 255.0f),
                  ShotByte(b * 255.0f));
}
// The additive colour: alpha 255, each of red, green and blue f x factor x a / 255.
inline uint32_t ShotAdditiveColor(int32_t f, float a, float r, float g, float b) {
  float fv = static_cast<float>(f);
  return ShotArgb(0xFF, ShotByte(fv * r * a * kShotInv255), ShotByte(fv * g * a * kShotInv255),
                  ShotByte(fv * b * a * kShotInv255));
}
// The timed lasers' colour: alpha 255, each of red, green and blue f x factor.
inline uint32_t ShotScaledColor(int32_t f, float r, float g, float b) {
  float fv = static_cast<float>(f);
  return ShotArgb(0xFF, ShotByte(fv * r), ShotByte(fv * g), ShotByte(fv * b));
}
