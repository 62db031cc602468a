// Carries a body's centre of mass from its part's coordinates into the
// coordinates of the active assembly with the host's 13-value transform:
// rotation rows 0-8, translation 9-11, scale 12.

#ifndef TARVENHOLM_BASE_TRANSFORM_H_
#define TARVENHOLM_BASE_TRANSFORM_H_

#include <vector>

#include "base/geometry.h"

namespace tarvenholm {

// True when elements 0 to 8 are exactly the identity matrix. Raises the
// subscript error when the array is shorter than 9.
bool IsIdentityRotation(const std::vector<double>& xform);
// p = m12 * (p . R) + (m9, m10, m11), skipping the rotation for the identity
// and the scale for 1. Raises the subscript error for fewer than 13 values.
void TransformPoint(Vector3& point, const std::vector<double>& xform);

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_TRANSFORM_H_
