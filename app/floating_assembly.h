// The one floating model of a study, which its float, its hydrostatic table
// and its stability curve all use: each measured body with its geometry placed
// in the assembly's coordinates (streamed from its file for a large mesh, a
// mirrored placement's winding turned back), or as a point body at its
// centroid. A STEP body's mass and centroid are taken from its triangulation,
// at its density, so that one geometry gives both its weight and its buoyancy.

#ifndef TARVENHOLM_APP_FLOATING_ASSEMBLY_H_
#define TARVENHOLM_APP_FLOATING_ASSEMBLY_H_

#include <string>

#include "app/study.h"
#include "hydrostatics/floating_model.h"

namespace tarvenholm {

struct FloatingAssembly {
  // The bodies, the centre of mass and the water; the axes, the keel and
  // the threads are the caller's to set.
  FloatingModel model;
  // The STEP bodies' exact volume and their triangulation's.
  double step_exact = 0;
  double step_triangulated = 0;
  bool any_step = false;
};

// The study's measured bodies floating in water of `water_density`
// (kg/m³). Raises what BodyGeometry::Floating raises; `command` names who
// needs rigid placements.
FloatingAssembly BuildFloatingAssembly(Study& study, double water_density,
                                       const std::string& command);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_FLOATING_ASSEMBLY_H_
