// The immersed area of a transverse section of closed triangle geometry:
// the area of the cut of the part below a waterplane by the vertical plane
// x = station of the waterplane's frame (x along the ship, y across, w up).
// Coefficients that compare a hull with its midship section (Cm, Cp) take
// it at the middle of the waterline.
//
// Each triangle is clipped to below the waterplane, and the wet part is cut
// at the station; the segments where it crosses the station bound the
// section on every side but the waterline, and Green's theorem in (y, w)
// with the origin on the waterline gives the area from those segments
// alone (the waterline, at w = 0, adds nothing). Exact for the polyhedron.

#ifndef TARVENHOLM_HYDROSTATICS_MIDSHIP_SECTION_H_
#define TARVENHOLM_HYDROSTATICS_MIDSHIP_SECTION_H_

#include <vector>

#include "base/geometry.h"
#include "hydrostatics/plane_integrals.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

struct SectionCut {
  WaterPlane Plane;
  double Station = 0;  // x in the plane's frame
};

// The immersed area (m², of the geometry's unit squared) of each cut, in
// order, over all `sources` (closed, outward-oriented), read once for the
// whole batch.
std::vector<double> ImmersedSectionAreas(
    const std::vector<const TriangleSource*>& sources,
    const std::vector<SectionCut>& cuts);

// The station at the middle of the waterline of `integrals`,
// (MinX + MaxX) / 2; 0 when nothing crosses the plane.
double MidshipStation(const PlaneIntegrals& integrals);

// Adds the immersed section area of one triangle to `area`.
void AddTriangleSection(const SectionCut& cut, const Triangle& triangle,
                        double& area);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_MIDSHIP_SECTION_H_
