/*
 * Turns waterplane sums into metacentric radii and heights, shifting second moments to the
 * centroid by the parallel axis theorem.
 */
#include "hydrostatics/metacentres.h"

namespace tarvenholm {

Metacentres MetacentresOf(const PlaneIntegrals& s, double b_above_g) {
  Metacentres m;
  m.area = s.Area;
  // The negated tests also turn away NaN before either value divides.
  if (!(s.Area > 0) || !(s.Volume > 0)) return m;
  m.bm_t = (s.Ayy - s.Ay * s.Ay / s.Area) / s.Volume;
  m.bm_l = (s.Axx - s.Ax * s.Ax / s.Area) / s.Volume;
  m.gm_t = *m.bm_t + b_above_g;
  m.gm_l = *m.bm_l + b_above_g;
  return m;
}

}  // namespace tarvenholm
