// The floating model: the bodies of an assembly as water sees them, with
// their mass, centre of mass, the water's density and the ship's axes. The
// free and held equilibrium (equilibrium.h), the stability curve
// (stability.h) and the hydrostatic table (hydrostatic_table.h) all float
// this one model.
//
// Every point is in the body frame: the assembly's coordinates, metres. The
// ship's axes say which way the bow points and which axis is up
// (ShipAxes); x is always the longitudinal axis. Starboard is the
// right-hand side looking forward. Heel is a rotation about the forward
// axis, positive with starboard down; trim is a rotation about the
// starboard axis, positive by the stern (bow up). The body is trimmed first
// and then heeled about its own, trimmed, forward axis, so its forward axis
// stays in the vertical plane along the ship. Angles are radians, masses
// kilograms, volumes cubic metres.

#ifndef TARVENHOLM_HYDROSTATICS_FLOATING_MODEL_H_
#define TARVENHOLM_HYDROSTATICS_FLOATING_MODEL_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/physics.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// Which way the bow points and which axis is up, in the body frame. The
// longitudinal axis is always x.
struct ShipAxes {
  enum class Up { kZ, kY };
  int forward_sign = -1;  // +1: the bow towards +x; -1: towards -x
  Up up = Up::kZ;

  Vector3 Forward() const;    // unit vector towards the bow
  Vector3 UpAxis() const;     // unit vector up
  Vector3 Starboard() const;  // Forward × UpAxis
  // The earth frame's axes, right-handed, in the body frame at upright:
  // Along() is +x, Across() = UpAxis() × Along().
  Vector3 Along() const;
  Vector3 Across() const;
};

// The unit normal of the water (up) in the body frame at heel and trim
// (rad).
Vector3 WaterNormal(const ShipAxes& axes, double heel, double trim);

// One body. With geometry it displaces what of its closed, outward mesh lies
// below the water; without (a null source) it is a point body: its Volume
// at its Centroid is wholly submerged when the centroid lies below the
// plane and dry when it lies on or above it.
struct FloatingBody {
  std::string Name;                                // used in messages and notes
  double Mass = 0;                                 // kg
  std::shared_ptr<const TriangleSource> Geometry;  // body frame
  double Volume = 0;                               // m³, point bodies only
  Vector3 Centroid;                                // point bodies only
};

struct FloatingModel {
  std::vector<FloatingBody> Bodies;
  Vector3 MassCenter;                      // G, body frame
  double WaterDensity = kSeaWaterDensity;  // kg/m³
  ShipAxes Axes;
  // The height of the baseline along the up axis (K's height); the lowest
  // point of the geometry when absent (the point bodies' centroids when
  // there is no mesh).
  std::optional<double> KeelHeight;
  // Threads for each pass over the geometry.
  int Threads = 1;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_FLOATING_MODEL_H_
