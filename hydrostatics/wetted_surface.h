// The wetted surface of closed triangle geometry at a waterplane: every
// triangle's part below the plane, cut where it crosses, in the plane's
// frame (x along the ship, y across, z up with the waterplane at z = 0),
// the input panel codes for seakeeping take.
//
// Faces of two bodies that touch face to face lie below the water as any
// other face does and are kept: the surface is each body's own below the
// plane.

#ifndef TARVENHOLM_HYDROSTATICS_WETTED_SURFACE_H_
#define TARVENHOLM_HYDROSTATICS_WETTED_SURFACE_H_

#include <functional>
#include <vector>

#include "base/geometry.h"
#include "hydrostatics/plane_integrals.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// The triangles of the wetted surface, wound as the input (outward), the
// quadrilaterals a cut leaves split in two. Sources are read once, in
// order; triangles of zero area are dropped.
TriangleList WettedSurface(const std::vector<const TriangleSource*>& sources,
                           const WaterPlane& plane);

// The same triangles handed to `take` one at a time, in that order, for a
// surface too large to hold.
void ForEachWettedTriangle(const std::vector<const TriangleSource*>& sources,
                           const WaterPlane& plane,
                           const std::function<void(const Triangle&)>& take);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_WETTED_SURFACE_H_
