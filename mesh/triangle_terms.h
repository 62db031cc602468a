// The terms each triangle adds to MeshMeasure's sums, shared with readers
// that feed the sums from their own records in a tight loop (the binary STL
// reader): the same operations in the same order, so that either way gives
// the same bits. Compile every user with -ffp-contract=off, as mesh/ is: a
// fused multiply-add would change the terms.

#ifndef TARVENHOLM_MESH_TRIANGLE_TERMS_H_
#define TARVENHOLM_MESH_TRIANGLE_TERMS_H_

#include <cmath>

#include "base/geometry.h"

namespace tarvenholm {
namespace mesh_terms {

// The slice loop's running sums, held in locals so that they stay in
// registers: the same operations as MeshMeasure's Sum, in the same order.
struct RegisterSum {
  double sum, compensation;
  void Add(double value) {
    const double t = sum + value;
    const double value_part = t - sum;
    const double sum_part = t - value_part;
    compensation += (sum - sum_part) + (value - value_part);
    sum = t;
  }
};

// The volume, centroid and area terms of the triangle a, b, c, given from
// the origin of the sums: the signed volume of the tetrahedron they form
// with the origin (six times it), that times the sum of the three
// vertices, and twice the area. Returns whether the triangle has no area.
template <typename SumType>
inline bool AddTriangleTerms(const Vector3& a, const Vector3& b,
                             const Vector3& c, SumType& volume6, SumType& cx,
                             SumType& cy, SumType& cz, SumType& area2) {
  const double v6 = Dot(a, Cross(b, c));
  volume6.Add(v6);
  cx.Add(v6 * (a.X + b.X + c.X));
  cy.Add(v6 * (a.Y + b.Y + c.Y));
  cz.Add(v6 * (a.Z + b.Z + c.Z));
  const Vector3 n = Cross(Minus(b, a), Minus(c, a));
  const double area = std::sqrt(Dot(n, n));
  area2.Add(area);
  return area == 0;
}

// The second-moment terms of the triangle a, b, c, given from the origin of
// the sums, beside AddTriangleTerms': the triangle's two weights, six times
// the signed volume of its tetrahedron with the origin (as volume6 has it)
// and twice its area (as area2), times the six distinct terms xx, yy, zz,
// xy, xz, yz of Σ v vᵀ + s sᵀ over its corners v, s their sum; and twice
// its area times s. The tetrahedron's ∫ r rᵀ dV is its terms over 120, the
// triangle's ∫ r rᵀ dA its terms over 24.
template <typename SumType>
inline void AddSecondMomentTerms(const Vector3& a, const Vector3& b,
                                 const Vector3& c, SumType (&solid)[6],
                                 SumType (&skin_first)[3], SumType (&skin)[6]) {
  const double v6 = Dot(a, Cross(b, c));
  const Vector3 n = Cross(Minus(b, a), Minus(c, a));
  const double area2 = std::sqrt(Dot(n, n));
  const double s[3] = {a.X + b.X + c.X, a.Y + b.Y + c.Y, a.Z + b.Z + c.Z};
  const double p[3][3] = {{a.X, a.Y, a.Z}, {b.X, b.Y, b.Z}, {c.X, c.Y, c.Z}};
  for (int i = 0; i < 3; ++i) skin_first[i].Add(area2 * s[i]);
  int k = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j, ++k) {
      const double terms = s[i] * s[j] + p[0][i] * p[0][j] + p[1][i] * p[1][j] +
                           p[2][i] * p[2][j];
      solid[k].Add(v6 * terms);
      skin[k].Add(area2 * terms);
    }
  }
}

}  // namespace mesh_terms
}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_TRIANGLE_TERMS_H_
