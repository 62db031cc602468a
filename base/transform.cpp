#include "base/transform.h"

#include "base/checked.h"

namespace tarvenholm {

namespace {

constexpr char kTransform[] = "the component transform";

double Element(const std::vector<double>& xform, int index) {
  return CheckedAt(xform, index, kTransform);
}

}  // namespace

bool IsIdentityRotation(const std::vector<double>& xform) {
  static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Every element is read, so a short array fails whatever the first ones
  // hold.
  bool identity = true;
  for (int i = 0; i < 9; ++i) {
    const bool same = Element(xform, i) == kIdentity[i];
    identity = identity && same;
  }
  return identity;
}

void TransformPoint(Vector3& point, const std::vector<double>& xform) {
  if (!IsIdentityRotation(xform)) {
    const double x = point.X, y = point.Y, z = point.Z;
    const double m0 = Element(xform, 0), m1 = Element(xform, 1),
                 m2 = Element(xform, 2), m3 = Element(xform, 3),
                 m4 = Element(xform, 4), m5 = Element(xform, 5),
                 m6 = Element(xform, 6), m7 = Element(xform, 7),
                 m8 = Element(xform, 8);
    // The point is a row vector multiplied by R on the right, each sum
    // formed left to right.
    const double rx = (m0 * x + m3 * y) + m6 * z;
    const double ry = (m1 * x + m4 * y) + m7 * z;
    const double rz = (m2 * x + m5 * y) + m8 * z;
    point.X = rx;
    point.Y = ry;
    point.Z = rz;
  }
  const double scale = Element(xform, 12);
  if (scale != 1.0) {
    point.X = point.X * scale;
    point.Y = point.Y * scale;
    point.Z = point.Z * scale;
  }
  point.X = Element(xform, 9) + point.X;
  point.Y = Element(xform, 10) + point.Y;
  point.Z = Element(xform, 11) + point.Z;
}

}  // namespace tarvenholm
