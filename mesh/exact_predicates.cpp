#include "mesh/exact_predicates.h"

#include <cmath>
#include <vector>

namespace tarvenholm {

namespace {

// A number as an unrounded sum of doubles.
using Terms = std::vector<double>;

double Coord(const Vector3& v, int i) {
  return i == 0 ? v.X : i == 1 ? v.Y : v.Z;
}

// a * b as two doubles whose sum is exact.
void AddProduct(double a, double b, Terms& out) {
  const double p = a * b;
  out.push_back(p);
  out.push_back(std::fma(a, b, -p));
}

Terms Times(const Terms& x, const Terms& y) {
  Terms out;
  out.reserve(2 * x.size() * y.size());
  for (const double a : x) {
    for (const double b : y) AddProduct(a, b, out);
  }
  return out;
}

void AddTo(Terms& sum, const Terms& x, double sign) {
  for (const double a : x) sum.push_back(sign * a);
}

// The sign of the exact sum: the terms are added one by one into an
// expansion of non-overlapping doubles of rising magnitude (each addition's
// error kept as a term of its own), whose largest term has the sum's sign.
int SignOf(const Terms& terms) {
  Terms e;
  for (const double b : terms) {
    if (b == 0) continue;
    Terms h;
    h.reserve(e.size() + 1);
    double q = b;
    for (const double a : e) {
      const double s = q + a;
      const double bv = s - q;
      const double av = s - bv;
      const double error = (q - av) + (a - bv);
      if (error != 0) h.push_back(error);
      q = s;
    }
    if (q != 0) h.push_back(q);
    e.swap(h);
  }
  if (e.empty()) return 0;
  return e.back() > 0 ? 1 : -1;
}

// v - u coordinate by coordinate, each as exact terms; a mean point is
// scaled by its count (which changes no sign below).
Terms Difference(const Vector3& v, const Vector3& u, int i) {
  return {Coord(v, i), -Coord(u, i)};
}

Terms Difference(const MeanPoint& v, const Vector3& u, int i) {
  Terms out;
  for (int n = 0; n < v.count; ++n) out.push_back(Coord(v.p[n], i));
  AddProduct(-static_cast<double>(v.count), Coord(u, i), out);
  return out;
}

int ExactOrient3d(const Terms (&r)[3][3]) {
  Terms sum;
  AddTo(sum, Times(r[0][0], Times(r[1][1], r[2][2])), 1);
  AddTo(sum, Times(r[0][0], Times(r[1][2], r[2][1])), -1);
  AddTo(sum, Times(r[0][1], Times(r[1][2], r[2][0])), 1);
  AddTo(sum, Times(r[0][1], Times(r[1][0], r[2][2])), -1);
  AddTo(sum, Times(r[0][2], Times(r[1][0], r[2][1])), 1);
  AddTo(sum, Times(r[0][2], Times(r[1][1], r[2][0])), -1);
  return SignOf(sum);
}

template <typename Point>
int ExactOrient3dOf(const Vector3& a, const Vector3& b, const Vector3& c,
                    const Point& d) {
  Terms r[3][3];
  for (int i = 0; i < 3; ++i) {
    r[0][i] = Difference(b, a, i);
    r[1][i] = Difference(c, a, i);
    r[2][i] = Difference(d, a, i);
  }
  return ExactOrient3d(r);
}

template <typename Point>
int ExactOrient2dOf(const Vector3& u, const Vector3& v, const Point& w, int j,
                    int k) {
  Terms sum;
  AddTo(sum, Times(Difference(v, u, j), Difference(w, u, k)), 1);
  AddTo(sum, Times(Difference(v, u, k), Difference(w, u, j)), -1);
  return SignOf(sum);
}

int SignIfSure(double value, double bound) {
  if (value > bound) return 1;
  if (value < -bound) return -1;
  return 2;
}

}  // namespace

int Orient3d(const Vector3& a, const Vector3& b, const Vector3& c,
             const Vector3& d) {
  const double bx = b.X - a.X, by = b.Y - a.Y, bz = b.Z - a.Z;
  const double cx = c.X - a.X, cy = c.Y - a.Y, cz = c.Z - a.Z;
  const double dx = d.X - a.X, dy = d.Y - a.Y, dz = d.Z - a.Z;
  const double t1 = cy * dz, t2 = cz * dy;
  const double t3 = cz * dx, t4 = cx * dz;
  const double t5 = cx * dy, t6 = cy * dx;
  const double det = bx * (t1 - t2) + by * (t3 - t4) + bz * (t5 - t6);
  const double permanent = (std::abs(t1) + std::abs(t2)) * std::abs(bx) +
                           (std::abs(t3) + std::abs(t4)) * std::abs(by) +
                           (std::abs(t5) + std::abs(t6)) * std::abs(bz);
  // Above the bound of the rounding errors of these steps (7.8e-16 of the
  // permanent, the differences' rounding included), with room to spare.
  const int sign = SignIfSure(det, 1e-15 * permanent);
  if (sign != 2 && std::isfinite(permanent)) return sign;
  return ExactOrient3dOf(a, b, c, d);
}

int Orient3d(const Vector3& a, const Vector3& b, const Vector3& c,
             const MeanPoint& d) {
  if (d.count == 1) return Orient3d(a, b, c, d.p[0]);
  return ExactOrient3dOf(a, b, c, d);
}

int Orient2d(const Vector3& u, const Vector3& v, const Vector3& w, int j,
             int k) {
  const double t1 = (Coord(v, j) - Coord(u, j)) * (Coord(w, k) - Coord(u, k));
  const double t2 = (Coord(v, k) - Coord(u, k)) * (Coord(w, j) - Coord(u, j));
  // The rounding errors stay below 3.4e-16 of |t1| + |t2|.
  const double bound = 1e-15 * (std::abs(t1) + std::abs(t2));
  const int sign = SignIfSure(t1 - t2, bound);
  if (sign != 2 && std::isfinite(bound)) return sign;
  return ExactOrient2dOf(u, v, w, j, k);
}

int Orient2d(const Vector3& u, const Vector3& v, const MeanPoint& w, int j,
             int k) {
  if (w.count == 1) return Orient2d(u, v, w.p[0], j, k);
  return ExactOrient2dOf(u, v, w, j, k);
}

}  // namespace tarvenholm
