// When a position counts as neutral rather than unstable. A faceted body
// that is neutral in theory (a sphere, a cylinder about its axis) shows a
// small stiffness of either sign, left by its facets and the rounding of
// the sums; within these bounds it is taken as neutral. There are two
// rules, each with its own reference length: the metacentric height the
// float command reports is held against the waterline's size, the free
// solver's stiffness against the body's extent and mass.

#ifndef TARVENHOLM_HYDROSTATICS_NEUTRAL_H_
#define TARVENHOLM_HYDROSTATICS_NEUTRAL_H_

#include <algorithm>

#include "hydrostatics/hydrostatic_figures.h"

namespace tarvenholm {

// Bounds a metacentric height (m): a GM of magnitude below this is neutral,
// not negative. It is a hundred-thousandth of the waterline's larger extent
// (LWL or BWL), and 0 when the figures have no waterline.
inline double NeutralGm(const HydrostaticFigures& figures) {
  return 1e-5 * std::max(figures.LWL.value_or(0), figures.BWL.value_or(0));
}

// Bounds the restoring moments of the free solver's stability test, as a
// fraction: a converged position is stable in its free degrees of freedom
// when its stiffness divided by g (heave, roll and pitch; kg m per radian,
// heave scaled by the body's size) is positive semi-definite to within
// kNeutral × mass × size, the size being the largest extent of the bodies'
// box (m). For one free angle that is a GM within kNeutral × size of 0.
inline constexpr double kNeutral = 1e-5;

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_NEUTRAL_H_
