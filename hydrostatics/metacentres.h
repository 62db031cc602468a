// The metacentric radii and heights of a floating position, from the
// integrals below its waterplane (PlaneIntegrals, in the plane's frame: x
// along the ship, y across, w up) and the height of B above G. Lengths are
// metres.
//
// ComputeHydrostaticFigures (hydrostatic_figures.h) forms its BM from the
// centre of flotation instead, Ayy - Area yF², which may differ from these
// in the last bits.

#ifndef TARVENHOLM_HYDROSTATICS_METACENTRES_H_
#define TARVENHOLM_HYDROSTATICS_METACENTRES_H_

#include <optional>

#include "hydrostatics/plane_integrals.h"

namespace tarvenholm {

struct Metacentres {
  // BM transverse and longitudinal: the waterplane's second moment about
  // the axis through F along the ship (across it), Ayy - Ay² / Area (Axx -
  // Ax² / Area), over the submerged volume.
  std::optional<double> bm_t, bm_l;
  // GM = BM + (B above G), transverse and longitudinal.
  std::optional<double> gm_t, gm_l;
  double area = 0;  // the waterplane's, m²
};

// The figures of the integrals `s` with B `b_above_g` metres above G
// (negative below): BM and GM are absent when the waterplane area or the
// volume is not positive.
Metacentres MetacentresOf(const PlaneIntegrals& s, double b_above_g);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_METACENTRES_H_
