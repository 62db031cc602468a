// The second moments of a closed triangle mesh, for its inertia: of the
// solid it encloses (signed tetrahedra from an origin, by the divergence
// theorem) and of its surface taken as a thin skin of even thickness (the
// triangles themselves). Each is exact for the polyhedron; the terms go
// into compensated sums as the volume sums of mesh/mesh_measure.h do, one
// set of sums a slice, combined in slice order, so the result does not
// depend on the number of threads.
//
// Tensors are inertia tensors per unit density: ∫ (|r|² 1 - r rᵀ), the
// moments on the diagonal and the products of inertia off it with their
// minus sign (Ixy = -∫ x y), about the centre of what they integrate.

#ifndef TARVENHOLM_MESH_MESH_INERTIA_H_
#define TARVENHOLM_MESH_MESH_INERTIA_H_

#include "base/geometry.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// In the coordinates of the triangles, metres.
struct MeshSecondMoments {
  // The enclosed solid: negative, with its tensor, for a mesh wound
  // inward (the ratio of the two is the same either way).
  double volume = 0;         // m³
  Vector3 centroid;          // the centre of the volume
  Tensor3 volume_inertia{};  // m⁵, about `centroid`
  double area = 0;           // m²
  Vector3 area_centroid;     // the centre of the surface
  Tensor3 area_inertia{};    // m⁴, about `area_centroid`
};

// The second moments of `source`'s triangles, the sums taken from `origin`
// (a point near the centre keeps them well conditioned; the result does
// not depend on it but for rounding), on `threads` threads. Raises the
// source's errors; kBadInput when the sums are not finite.
MeshSecondMoments MeasureSecondMoments(const TriangleSource& source,
                                       const Vector3& origin, int threads = 1);
// The same from the first corner of the first triangle, a point on the
// mesh; all zero for no triangles.
MeshSecondMoments MeasureSecondMoments(const TriangleSource& source,
                                       int threads = 1);

// `tensor` about a point `offset` from the centre of the `amount` it
// integrates (the parallel-axis terms added): amount (|d|² 1 - d dᵀ).
Tensor3 ShiftedTensor(const Tensor3& tensor, double amount,
                      const Vector3& offset);

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_MESH_INERTIA_H_
