// The 3-D math of the Direct3D extension library the engine uses, with its conventions: row
// vectors (a point is transformed as v * M), matrices stored row by row with the translation
// in the fourth row, and products in the order the transforms apply (Multiply(a, b) = a then b).
#pragma once

namespace dxm {

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Vec4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// m[row][column]; m[3][0..2] is the translation.
struct Matrix {
  float m[4][4] = {};
};

Matrix Identity();
Matrix Scaling(float sx, float sy, float sz);
Matrix Translation(float x, float y, float z);
// Rotations by an angle in radians; positive turns y towards z (X), z towards x (Y) and
// x towards y (Z) for row vectors.
Matrix RotationX(float angle);
Matrix RotationY(float angle);
Matrix RotationZ(float angle);
// Roll about z first, then pitch about x, then yaw about y: RotationZ * RotationX * RotationY.
Matrix RotationYawPitchRoll(float yaw, float pitch, float roll);
// a * b: the transform of a followed by that of b.
Matrix Multiply(const Matrix& a, const Matrix& b);

// (x, y, z, 1) * M with its w kept (no division).
Vec4 TransformPoint(const Vec3& v, const Matrix& m);

// Right-handed view: the eye looks along -z of its own space towards at.
Matrix LookAtRH(const Vec3& eye, const Vec3& at, const Vec3& up);
// Right-handed perspective with depth 0 at the near and 1 at the far plane; fovy in radians,
// aspect = width / height.
Matrix PerspectiveFovRH(float fovy, float aspect, float zn, float zf);

}  // namespace dxm
