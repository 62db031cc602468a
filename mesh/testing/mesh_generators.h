// Closed, outward-oriented triangle meshes of simple solids for tests, and
// rigid motions to place them. Shared vertices are computed once, so edges
// that two triangles share have bitwise equal end points.

#ifndef TARVENHOLM_MESH_TESTING_MESH_GENERATORS_H_
#define TARVENHOLM_MESH_TESTING_MESH_GENERATORS_H_

#include "base/geometry.h"

namespace tarvenholm {
namespace testing {

// How each quadrilateral of a face grid is split into two triangles.
enum class Diagonals {
  kRising,       // every cell along the same diagonal
  kFalling,      // every cell along the other one
  kAlternating,  // the two in a checkerboard
};

// The box from `lo` to `hi`, each face divided into a grid of nx × ny × nz
// cells along x, y and z.
TriangleList MakeBox(const Vector3& lo, const Vector3& hi, int nx = 1,
                     int ny = 1, int nz = 1,
                     Diagonals diagonals = Diagonals::kRising);

// A vertical prism on a regular polygon of `sides` corners at `radius` from
// (center_x, center_y), one corner on the +x side, from z0 up to z1.
TriangleList MakePrism(double center_x, double center_y, double radius,
                       int sides, double z0, double z1);

// A sphere of `slices` meridians and `stacks` bands between its poles, the
// vertices on the sphere.
TriangleList MakeUvSphere(const Vector3& center, double radius, int slices,
                          int stacks);

// A torus around the vertical axis through `center`: tube radius `minor`
// at `major` from the axis, `segments` steps around the axis and `sides`
// around the tube.
TriangleList MakeTorus(const Vector3& center, double major, double minor,
                       int segments, int sides);

// The regular octahedron with corners at `radius` from `center` along the
// axes.
TriangleList MakeOctahedron(const Vector3& center, double radius);

// The mesh turned by `angle` radians about the axis through the origin along
// the unit vector `axis`, then moved by `offset`.
TriangleList Moved(const TriangleList& mesh, const Vector3& axis, double angle,
                   const Vector3& offset);

// The mesh with every triangle split into three at its centroid (the same
// surface, triangulated differently).
TriangleList SplitAtCentroids(const TriangleList& mesh);

// `a` followed by `b`.
TriangleList Joined(const TriangleList& a, const TriangleList& b);

}  // namespace testing
}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_TESTING_MESH_GENERATORS_H_
