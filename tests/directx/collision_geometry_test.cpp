#include "directx/collision_geometry.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(CollisionGeometry, Circles) {
  EXPECT_FALSE(IsIntersectedCircleCircle(0, 0, 5, 10, 0, 5));  // touching is no hit
  EXPECT_TRUE(IsIntersectedCircleCircle(0, 0, 5, 9.99, 0, 5));
  EXPECT_FALSE(IsIntersectedCircleCircle(0, 0, 5, NAN, 0, 5));
}

struct LineCircleCase {
  double x1, y1, x2, y2, w, cx, cy, r;
  bool hit;
};

TEST(CollisionGeometry, WideSegmentAgainstCircle) {
  const LineCircleCase cases[] = {
      {0, 0, 100, 0, 10, 50, 7, 2.1, true},
      {0, 0, 100, 0, 10, 50, 7, 2, false},     // 7 is not below 5 + 2
      {0, 0, 100, 0, 10, -3, 0, 50, false},    // centre farther than the length from the far end
      {0, 0, 100, 0, 10, 101, 0, 50, false},   // the radius plays no part in the end tests
      {0, 0, 100, 0, 10, 100, 0, 0.1, true},   // the end itself
      {0, 0, 0, 0, 10, 0, 0, 50, false},       // length 0 never hits
      {0, 0, 0, 100, 4, -3, 50, 1.5, true},    // vertical segment
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsIntersectedLineCircle(c.x1, c.y1, c.x2, c.y2, c.w, c.cx, c.cy, c.r), c.hit)
        << c.cx << "," << c.cy << " r " << c.r;
  }
}

TEST(CollisionGeometry, WideSegmentAgainstWideSegment) {
  EXPECT_TRUE(IsIntersectedLineLine(0, 0, 10, 10, 1, 0, 10, 10, 0, 1));  // crossing centre lines
  EXPECT_TRUE(IsIntersectedLineLine(0, 0, 10, 10, 1, 10, 0, 0, 10, 1));  // the other orientation
  EXPECT_TRUE(IsIntersectedLineLine(0, 0, 100, 0, 10, 0, 8, 100, 8, 10));  // corner (0, 5) inside
  EXPECT_FALSE(IsIntersectedLineLine(0, 0, 100, 0, 10, 0, 20, 100, 20, 10));
  // Parallel centre lines never pass the crossing test; only the corners decide.
  EXPECT_FALSE(IsIntersectedLineLine(0, 0, 100, 0, 2, 200, 0, 300, 0, 2));
}

TEST(CollisionGeometry, WideSegmentTestIsNotSymmetric) {
  // A short segment wholly inside a long, wide one, off its centre line: only the short one's
  // corners lie inside the other rectangle.
  EXPECT_TRUE(IsIntersectedLineLine(40, 5, 60, 5, 2, 0, 0, 100, 0, 40));
  EXPECT_FALSE(IsIntersectedLineLine(0, 0, 100, 0, 40, 40, 5, 60, 5, 2));
}

}  // namespace
