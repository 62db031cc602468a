// Closed forms of a box's inertia for tests, and a comparison of tensors
// term by term.

#ifndef TARVENHOLM_MESH_TESTING_BOX_INERTIA_H_
#define TARVENHOLM_MESH_TESTING_BOX_INERTIA_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/geometry.h"

namespace tarvenholm {
namespace testing {

inline Tensor3 Diagonal(double xx, double yy, double zz) {
  Tensor3 t{};
  t[0][0] = xx;
  t[1][1] = yy;
  t[2][2] = zz;
  return t;
}

// The inertia per unit mass of a uniform a × b × c box about its centre:
// (b² + c², a² + c², a² + b²) / 12.
inline Tensor3 BoxSolidPerMass(double a, double b, double c) {
  return Diagonal((b * b + c * c) / 12, (a * a + c * c) / 12,
                  (a * a + b * b) / 12);
}

// ∫ (v² + w²) dA over the skin of a u × v × w box about its centre: the two
// faces across u, the two across v, the two across w.
inline double BoxSkinMoment(double u, double v, double w) {
  return 2 * (v * w * (v * v + w * w) / 12 + u * w * (v * v / 4 + w * w / 12) +
              u * v * (v * v / 12 + w * w / 4));
}

// Each term within `tolerance` of `expected`'s largest term.
inline void ExpectTensorNear(const Tensor3& expected, const Tensor3& actual,
                             double tolerance) {
  double largest = 0;
  for (const auto& row : expected)
    for (double v : row) largest = std::max(largest, std::abs(v));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE("term " + std::to_string(i) + std::to_string(j));
      EXPECT_NEAR(expected[i][j], actual[i][j], tolerance * largest);
    }
  }
}

}  // namespace testing
}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_TESTING_BOX_INERTIA_H_
