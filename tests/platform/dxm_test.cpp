#include "platform/dxm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(const dxm::Matrix& a, const dxm::Matrix& b, float tol = 1e-5f) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << i << "," << j;
  }
}

TEST(Dxm, YawPitchRollIsRollThenPitchThenYaw) {
  const float angles[][3] = {{0.3f, 0.0f, 0.0f}, {0.0f, 0.7f, 0.0f}, {0.0f, 0.0f, -1.1f},
                             {0.4f, -0.9f, 2.5f}, {3.0f, 1.5f, -0.2f}};
  for (const auto& a : angles) {
    dxm::Matrix expect = dxm::Multiply(dxm::Multiply(dxm::RotationZ(a[2]), dxm::RotationX(a[1])),
                                       dxm::RotationY(a[0]));
    ExpectNear(dxm::RotationYawPitchRoll(a[0], a[1], a[2]), expect);
  }
}

TEST(Dxm, RowVectorsTurnAndMoveInTheOrderOfTheProduct) {
  // Roll a quarter turn: x goes to y (row vectors, y down on the screen turns clockwise).
  dxm::Vec4 p = dxm::TransformPoint({1.0f, 0.0f, 0.0f}, dxm::RotationZ(1.5707964f));
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);
  EXPECT_EQ(p.w, 1.0f);
  // Scaling then translation: (2, 3, 4) * 2 + (10, 0, 0).
  dxm::Matrix m = dxm::Multiply(dxm::Scaling(2, 2, 2), dxm::Translation(10, 0, 0));
  dxm::Vec4 q = dxm::TransformPoint({2, 3, 4}, m);
  EXPECT_EQ(q.x, 14.0f);
  EXPECT_EQ(q.y, 6.0f);
  EXPECT_EQ(q.z, 8.0f);
  EXPECT_EQ(m.m[3][0], 10.0f);  // the translation is the fourth row
  // The other order moves first.
  dxm::Vec4 r = dxm::TransformPoint({2, 3, 4}, dxm::Multiply(dxm::Translation(10, 0, 0), dxm::Scaling(2, 2, 2)));
  EXPECT_EQ(r.x, 24.0f);
}

TEST(Dxm, RightHandedViewAndProjection) {
  dxm::Matrix view = dxm::LookAtRH({0, 300, 800}, {0, 0, 0}, {0, 1, 0});
  // The focus lies straight ahead on -z at the eye's distance.
  dxm::Vec4 at = dxm::TransformPoint({0, 0, 0}, view);
  EXPECT_NEAR(at.x, 0.0f, 1e-3f);
  EXPECT_NEAR(at.y, 0.0f, 1e-3f);
  EXPECT_NEAR(at.z, -std::sqrt(300.0f * 300.0f + 800.0f * 800.0f), 1e-2f);

  dxm::Matrix proj = dxm::PerspectiveFovRH(0.7853982f, 384.0f / 448.0f, 10.0f, 1500.0f);
  EXPECT_NEAR(proj.m[0][0], 2.81658f, 1e-4f);
  EXPECT_NEAR(proj.m[1][1], 2.41421f, 1e-4f);
  EXPECT_NEAR(proj.m[2][2], -1.006711f, 1e-5f);
  EXPECT_EQ(proj.m[2][3], -1.0f);
  EXPECT_NEAR(proj.m[3][2], -10.06711f, 1e-4f);
  EXPECT_EQ(proj.m[3][3], 0.0f);
  // Depth 0 at the near plane, 1 at the far one.
  dxm::Vec4 n = dxm::TransformPoint({0, 0, -10}, proj);
  dxm::Vec4 f = dxm::TransformPoint({0, 0, -1500}, proj);
  EXPECT_NEAR(n.z / n.w, 0.0f, 1e-5f);
  EXPECT_NEAR(f.z / f.w, 1.0f, 1e-5f);
}

}  // namespace
