// The second moments (mesh/mesh_measure.h) of the triangles of a source
// read again, where the pass that measured them did not gather them: the
// same terms in the same compensated sums as MeshMeasure's, one set of sums
// a slice, combined in slice order, so the result does not depend on the
// number of threads.

#ifndef TARVENHOLM_MESH_MESH_INERTIA_H_
#define TARVENHOLM_MESH_MESH_INERTIA_H_

#include "base/geometry.h"
#include "mesh/mesh_measure.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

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
