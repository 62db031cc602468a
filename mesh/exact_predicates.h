// Exact signs of the orientation determinants of points with double
// coordinates: a floating-point evaluation where its error bound settles the
// sign, else a sum of exact products (expansions of doubles) that is never
// rounded. Exact while no product of coordinate differences underflows or
// overflows, which sane mesh coordinates never do.

#ifndef TARVENHOLM_MESH_EXACT_PREDICATES_H_
#define TARVENHOLM_MESH_EXACT_PREDICATES_H_

#include "base/geometry.h"

namespace tarvenholm {

// A point held exactly as the mean of one to three points: a vertex, or a
// triangle's centroid, which doubles cannot hold.
struct MeanPoint {
  Vector3 p[3];
  int count = 1;
};

// The sign (-1, 0 or 1) of det[b - a, c - a, d - a]: positive when d lies
// on the side of the plane through a, b, c that (b - a) x (c - a) points to,
// 0 when the four points lie in one plane.
int Orient3d(const Vector3& a, const Vector3& b, const Vector3& c,
             const Vector3& d);
int Orient3d(const Vector3& a, const Vector3& b, const Vector3& c,
             const MeanPoint& d);

// The sign of the same in the plane of coordinates j and k (0 x, 1 y, 2 z):
// (v_j - u_j)(w_k - u_k) - (v_k - u_k)(w_j - u_j), positive when u, v, w
// turn counter-clockwise seen with j to the right and k up.
int Orient2d(const Vector3& u, const Vector3& v, const Vector3& w, int j,
             int k);
int Orient2d(const Vector3& u, const Vector3& v, const MeanPoint& w, int j,
             int k);

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_EXACT_PREDICATES_H_
