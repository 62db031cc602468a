/*
 * Builds the ship's unit axes from the bow sign and up choice, then weights them into the water's
 * normal.
 */
#include "hydrostatics/floating_model.h"

#include <cmath>

namespace tarvenholm {

Vector3 ShipAxes::Forward() const {
  return {static_cast<double>(forward_sign < 0 ? -1 : 1), 0, 0};
}
Vector3 ShipAxes::UpAxis() const {
  return up == Up::kY ? Vector3{0, 1, 0} : Vector3{0, 0, 1};
}
Vector3 ShipAxes::Starboard() const { return Cross(Forward(), UpAxis()); }
Vector3 ShipAxes::Along() const { return {1, 0, 0}; }
// Gives +y when z is up but -z when y is up.
Vector3 ShipAxes::Across() const { return Cross(UpAxis(), Along()); }

Vector3 WaterNormal(const ShipAxes& axes, double heel, double trim) {
  const double ch = std::cos(heel), sh = std::sin(heel);
  const double ct = std::cos(trim), st = std::sin(trim);
  // Heel turns about the forward axis, so that component stays sin(trim); starboard down leans the
  // normal to port, hence the minus.
  return Plus(
      Plus(Times(st, axes.Forward()), Times(-ct * sh, axes.Starboard())),
      Times(ct * ch, axes.UpAxis()));
}

}  // namespace tarvenholm
