// Plain geometry shared by every layer: a point or vector in three
// dimensions, and the triangles of closed surfaces. Quantities are whatever
// unit the owner states (the host's are metres).

#ifndef TARVENHOLM_BASE_GEOMETRY_H_
#define TARVENHOLM_BASE_GEOMETRY_H_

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

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_GEOMETRY_H_
