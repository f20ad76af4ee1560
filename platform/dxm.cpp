/*
 * Builds the 4x4 matrices that take points through rotation, view and projection, and applies
 * them. The builders keep no state and return by value; Multiply chains their results with the
 * first transform on the left. TransformPoint applies the product and leaves the division by w to
 * its caller.
 */
#include "platform/dxm.h"

#include <cmath>

namespace dxm {
namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalize(const Vec3& v) {
  float len = std::sqrt(Dot(v, v));
  // A zero vector comes back as it is, since dividing by its length would give NaN.
  if (len == 0.0f) return v;
  return {v.x / len, v.y / len, v.z / len};
}

}  // namespace

Matrix Identity() {
  Matrix r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

Matrix Scaling(float sx, float sy, float sz) {
  Matrix r;
  r.m[0][0] = sx;
  r.m[1][1] = sy;
  r.m[2][2] = sz;
  r.m[3][3] = 1.0f;
  return r;
}

Matrix Translation(float x, float y, float z) {
  Matrix r = Identity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Matrix RotationX(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  Matrix r = Identity();
  r.m[1][1] = c;
  // The sines sit where row vectors need them: a quarter turn sends (0, 1, 0) to row 1, which is
  // then (0, 0, 1).
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

Matrix RotationY(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  Matrix r = Identity();
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

Matrix RotationZ(float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  Matrix r = Identity();
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

Matrix RotationYawPitchRoll(float yaw, float pitch, float roll) {
  // The product RotationZ(roll) * RotationX(pitch) * RotationY(yaw) written out.
  float cy = std::cos(yaw), sy = std::sin(yaw);
  float cp = std::cos(pitch), sp = std::sin(pitch);
  float cr = std::cos(roll), sr = std::sin(roll);
  Matrix r;
  r.m[0][0] = cr * cy + sr * sp * sy;
  r.m[0][1] = sr * cp;
  r.m[0][2] = sr * sp * cy - cr * sy;
  r.m[1][0] = cr * sp * sy - sr * cy;
  r.m[1][1] = cr * cp;
  r.m[1][2] = sr * sy + cr * sp * cy;
  r.m[2][0] = cp * sy;
  r.m[2][1] = -sp;
  r.m[2][2] = cp * cy;
  r.m[3][3] = 1.0f;
  return r;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

Vec4 TransformPoint(const Vec3& v, const Matrix& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2],
          v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3]};
}

Matrix LookAtRH(const Vec3& eye, const Vec3& at, const Vec3& up) {
  Vec3 z = Normalize(Sub(eye, at));
  // up must not be parallel to the line of sight, or this cross product is zero and the x and y
  // axes vanish.
  Vec3 x = Normalize(Cross(up, z));
  Vec3 y = Cross(z, x);
  Matrix r;
  r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x;
  r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y;
  r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z;
  // The offset is the eye measured along the new axes, so that eye itself maps to (0, 0, 0).
  r.m[3][0] = -Dot(x, eye);
  r.m[3][1] = -Dot(y, eye);
  r.m[3][2] = -Dot(z, eye);
  r.m[3][3] = 1.0f;
  return r;
}

Matrix PerspectiveFovRH(float fovy, float aspect, float zn, float zf) {
  float ys = 1.0f / std::tan(fovy / 2.0f);
  Matrix r;
  r.m[0][0] = ys / aspect;
  r.m[1][1] = ys;
  // zn and zf must differ. With zn = 1 and zf = 101 both terms are -1.01: z = -1 gives 0, and z =
  // -101 gives 101, which divided by w = 101 is depth 1.
  r.m[2][2] = zf / (zn - zf);
  r.m[2][3] = -1.0f;
  r.m[3][2] = zn * zf / (zn - zf);
  return r;
}

}  // namespace dxm
