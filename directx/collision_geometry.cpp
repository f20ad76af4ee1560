#include "directx/collision_geometry.h"

#include <cmath>

namespace {

// Kept: the angle of a wide segment goes through degrees with the single-precision value of pi,
// which script results have always carried in their last bits.
constexpr double kFloatPi = static_cast<double>(3.14159265358979323846f);

struct Vec {
  double x, y;
};

Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double Length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// Corners of a wide segment in the order P1 + k1, P2 + k1, P2 + k2, P1 + k2.
void Corners(Vec p1, Vec p2, double width, Vec out[4]) {
  double degrees = std::atan2(p2.y - p1.y, p2.x - p1.x) * 180.0 / kFloatPi;
  double h = width / 2.0;
  double a1 = (degrees - 90.0) * kFloatPi / 180.0;
  double a2 = (degrees + 90.0) * kFloatPi / 180.0;
  Vec k1{h * std::cos(a1), h * std::sin(a1)};
  Vec k2{h * std::cos(a2), h * std::sin(a2)};
  out[0] = {p1.x + k1.x, p1.y + k1.y};
  out[1] = {p2.x + k1.x, p2.y + k1.y};
  out[2] = {p2.x + k2.x, p2.y + k2.y};
  out[3] = {p1.x + k2.x, p1.y + k2.y};
}

bool InsideRectangle(Vec c, const Vec q[4]) {
  for (int i = 0; i < 4; ++i) {
    const Vec& a = q[i];
    const Vec& b = q[(i + 1) % 4];
    if (Dot(Sub(c, a), Sub(b, a)) < 0.0) return false;
  }
  return true;
}

}  // namespace

bool IsIntersectedCircleCircle(double x1, double y1, double r1, double x2, double y2, double r2) {
  double d = Length({x2 - x1, y2 - y1});
  return d < r1 + r2;
}

bool IsIntersectedLineCircle(double x1, double y1, double x2, double y2, double w, double cx,
                             double cy, double r) {
  Vec p1{x1, y1}, p2{x2, y2}, c{cx, cy};
  Vec d = Sub(p2, p1);
  double exact = Length(d);
  if (!(exact > 0.0)) return false;  // a segment of length 0 never hits
  // Kept: the length is held in single precision, and the ends are tested against the length
  // alone, without the radius.
  float len = static_cast<float>(exact);
  if (Length(Sub(c, p1)) > len) return false;
  if (Length(Sub(c, p2)) > len) return false;
  Vec u{d.x / exact, d.y / exact};
  Vec cp = Sub(c, p1);
  double t = Dot(cp, u);
  Vec p{cp.x - t * u.x, cp.y - t * u.y};
  return Length(p) < w / 2.0 + r;
}

bool IsIntersectedLineLine(double x1, double y1, double x2, double y2, double w1, double x3,
                           double y3, double x4, double y4, double w2) {
  Vec p1{x1, y1}, p2{x2, y2}, p3{x3, y3}, p4{x4, y4};
  Vec first[4], second[4];
  Corners(p1, p2, w1, first);
  Corners(p3, p4, w2, second);

  Vec a = Sub(p3, p1), b = Sub(p4, p1), d = Sub(p2, p1);
  double k = Cross(a, b), l = Cross(d, b), m = Cross(a, d);
  if (k > 0.0 && l >= 0.0 && m >= 0.0 && (l + m) / k >= 1.0) return true;
  if (k < 0.0 && l <= 0.0 && m <= 0.0 && (l + m) / k >= 1.0) return true;

  for (const Vec& c : first) {
    if (InsideRectangle(c, second)) return true;
  }
  return false;
}
