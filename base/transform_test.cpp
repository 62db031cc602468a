/*
 * Checks the transform of a point by building 13-value arrays, or deliberately longer and shorter
 * ones, and comparing the outcome exactly. The tests cover the order of rotation, scale and
 * translation, the strict test for the identity that decides whether the rotation runs, and the
 * subscript error for arrays that are too short.
 */
#include "base/transform.h"

#include <vector>

#include "base/error.h"
#include "gtest/gtest.h"

namespace tarvenholm {
namespace {

std::vector<double> Xform(std::vector<double> rotation, double tx, double ty,
                          double tz, double scale) {
  // Appending to nine rotation values puts the translation at 9 to 11 and the scale at 12, where
  // TransformPoint reads them.
  rotation.insert(rotation.end(), {tx, ty, tz, scale});
  return rotation;
}

const std::vector<double> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Points are row vectors, so the first row is the image of the X axis: (1, 0, 0) goes to (0, 1,
// 0).
const std::vector<double> kQuarterTurnZ = {0, 1, 0, -1, 0, 0, 0, 0, 1};

TEST(TransformPointTest, CarriesPointsIntoAssemblyCoordinates) {
  struct Case {
    const char* name;
    std::vector<double> xform;
    Vector3 point;
    Vector3 expected;
  };
  // In the second case (1, 2, 3) turns into (-2, 1, 3), doubles to (-4, 2, 6) and then moves to
  // (-3.5, 2.25, 6.125). Translating before scaling would give other numbers.
  const Case kCases[] = {
      {"translation only",
       Xform(kIdentity, 0.5, -0.25, 2.0, 1.0),
       {1, 2, 3},
       {1.5, 1.75, 5.0}},
      {"rotation, scale, translation",
       Xform(kQuarterTurnZ, 0.5, 0.25, 0.125, 2.0),
       {1, 2, 3},
       {-3.5, 2.25, 6.125}},
      {"rotation alone",
       Xform(kQuarterTurnZ, 0, 0, 0, 1.0),
       {1, 0, 0},
       {0, 1, 0}},
      {"scale 0 leaves the translation",
       Xform(kQuarterTurnZ, 7, 8, 9, 0.0),
       {1, 2, 3},
       {7, 8, 9}},
      // Diagonal off by one unit in the last place: not the identity, so
      // the multiplication runs and shows in the result.
      {"near identity",
       Xform({0.9999999999999999, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, 0, 1.0),
       {1, 2, 3},
       {0.9999999999999999, 2, 3}},
      // (m0 X + m3 Y) + m6 Z: 1 + 1e16 rounds to 1e16 before -1e16 comes in.
      {"sums left to right",
       Xform({1, 0, 0, 1e16, 1, 0, -1e16, 0, 1}, 0, 0, 0, 1.0),
       {1, 1, 1},
       {0, 1, 1}},
      {"elements 13 to 15 are not read",
       {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3, 1, 99, -99, 1e300},
       {1, 1, 1},
       {2, 3, 4}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // TransformPoint changes its argument in place, so it works on a copy of the const case.
    Vector3 p = c.point;
    TransformPoint(p, c.xform);
    // Equality is exact on purpose: a tolerance would hide the last-place difference that the
    // near-identity case looks for.
    EXPECT_EQ(c.expected.X, p.X);
    EXPECT_EQ(c.expected.Y, p.Y);
    EXPECT_EQ(c.expected.Z, p.Z);
  }
}

TEST(TransformPointTest, IdentityIsExactEquality) {
  EXPECT_TRUE(IsIdentityRotation(kIdentity));
  // Negative zero equals zero, and the tenth value lies beyond the nine compared.
  EXPECT_TRUE(IsIdentityRotation({1, -0.0, 0, 0, 1, 0, 0, 0, 1, 5}));
  EXPECT_FALSE(IsIdentityRotation(kQuarterTurnZ));
  EXPECT_FALSE(
      IsIdentityRotation({1, 0, 0, 0, 1, 0, 0, 0, 1.0000000000000002}));
}

TEST(TransformPointTest, ShortArraysRaiseTheSubscriptError) {
  struct Case {
    std::vector<double> xform;
    const char* message;
  };
  // The first array passes the identity test and fails only when the scale is read; the other two
  // fail within the identity test itself.
  const Case kCases[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
       "Subscript out of range: index 12 of the component transform, which "
       "holds 12 elements."},
      // A non-identity first row does not spare the read of element 8.
      {{0, 1, 0, -1, 0, 0, 0, 0},
       "Subscript out of range: index 8 of the component transform, which "
       "holds 8 elements."},
      {{},
       "Subscript out of range: index 0 of the component transform, "
       "which holds 0 elements."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    Vector3 p{1, 2, 3};
    try {
      TransformPoint(p, c.xform);
      // ADD_FAILURE records the failure and carries on, so the remaining cases still run.
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kSubscript, e.kind());
      EXPECT_STREQ(c.message, e.what());
    }
  }
}

}  // namespace
}  // namespace tarvenholm
