// The bodies of a measured run as they float, heel and fill a hydrostatic
// table: each measured body with its geometry placed in the assembly's
// coordinates (streamed from its file for a large mesh, a mirrored
// placement's winding turned back), or as a point body at its centroid. A
// STEP body's mass and centroid are taken from its triangulation, at its
// density, so that one geometry gives both its weight and its buoyancy.

#ifndef TARVENHOLM_CLI_FLOATING_BODIES_H_
#define TARVENHOLM_CLI_FLOATING_BODIES_H_

#include <string>

#include "cli/pipeline.h"
#include "hydrostatics/equilibrium.h"

namespace tarvenholm {

struct FloatingBodies {
  FloatingModel input;
  // The STEP bodies' exact volume and their triangulation's.
  double step_exact = 0;
  double step_triangulated = 0;
  bool any_step = false;
};

// Raises what BodyGeometry::Floating raises; `command` names who needs
// rigid placements.
FloatingBodies BuildFloatingBodies(const MeasuredRun& run,
                                   BodyGeometry& geometry, double water_density,
                                   const std::string& command);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_FLOATING_BODIES_H_
