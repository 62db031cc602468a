// Physical constants that more than one layer needs, in SI.

#ifndef TARVENHOLM_BASE_PHYSICS_H_
#define TARVENHOLM_BASE_PHYSICS_H_

namespace tarvenholm {

// Sea water, kilograms per cubic metre: the report's displacement, and the
// water a floating body displaces unless told otherwise.
inline constexpr double kSeaWaterDensity = 1025.0;

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_PHYSICS_H_
