// A triangle of a closed surface, its vertices in order: counter-clockwise
// seen from outside, so the normal (B - A) x (C - A) points outward.

#ifndef TARVENHOLM_ENGINE_TRIANGLE_H_
#define TARVENHOLM_ENGINE_TRIANGLE_H_

#include <vector>

#include "engine/body_table.h"

namespace tarvenholm {

struct Triangle {
  Vector3 A;
  Vector3 B;
  Vector3 C;
};

using TriangleList = std::vector<Triangle>;

}  // namespace tarvenholm

#endif  // TARVENHOLM_ENGINE_TRIANGLE_H_
