// Plain geometry shared by every layer: a point or vector in three
// dimensions, the few operations on them every layer repeats, and the
// triangles of closed surfaces. Quantities are whatever unit the owner
// states (the host's are metres).
//
// The operations are written out component by component in a fixed order,
// so that every user gets the same bits from them; sums that must not be
// fused into multiply-adds compile their users with -ffp-contract=off.

#ifndef TARVENHOLM_BASE_GEOMETRY_H_
#define TARVENHOLM_BASE_GEOMETRY_H_

#include <array>
#include <cmath>
#include <vector>

namespace tarvenholm {

struct Vector3 {
  double X = 0;
  double Y = 0;
  double Z = 0;
};

// A triangle of a closed surface, its vertices in order: counter-clockwise
// seen from outside, so the normal (B - A) x (C - A) points outward.
struct Triangle {
  Vector3 A;
  Vector3 B;
  Vector3 C;
};

using TriangleList = std::vector<Triangle>;

// A 3 × 3 matrix, rows first: an inertia tensor or a rotation.
using Tensor3 = std::array<std::array<double, 3>, 3>;

// a · b, summed x, y, z in that order.
inline double Dot(const Vector3& a, const Vector3& b) {
  return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

inline Vector3 Minus(const Vector3& a, const Vector3& b) {
  return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

inline Vector3 Plus(const Vector3& a, const Vector3& b) {
  return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}

inline Vector3 Times(double k, const Vector3& a) {
  return {k * a.X, k * a.Y, k * a.Z};
}

// Whether every coordinate is a finite number.
inline bool IsFinite(const Vector3& p) {
  return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
}

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_GEOMETRY_H_
