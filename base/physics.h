// Physical constants that more than one layer needs, in SI.

#ifndef TARVENHOLM_BASE_PHYSICS_H_
#define TARVENHOLM_BASE_PHYSICS_H_

namespace tarvenholm {

// Sea water, kilograms per cubic metre: the report's displacement, and the
// water a floating body displaces unless told otherwise.
inline constexpr double kSeaWaterDensity = 1025.0;

// The waters a body may float in, kilograms per cubic metre: from fresh
// water to brine.
inline constexpr double kLowestWaterDensity = 900.0;
inline constexpr double kHighestWaterDensity = 1300.0;

// Standard gravity, metres per second squared: the weight of the water a
// body displaces, in the hydrostatic stiffness.
inline constexpr double kStandardGravity = 9.80665;

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_PHYSICS_H_
