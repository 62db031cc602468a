// The one floating model of a study, which its float, its hydrostatic table
// and its stability curve all use: each measured body with its geometry placed
// in the assembly's coordinates (streamed from its file for a large mesh, a
// mirrored placement's winding turned back), or as a point body at its
// centroid. A STEP body's mass and centroid are taken from its triangulation,
// at its density, so that one geometry gives both its weight and its buoyancy.

#ifndef TARVENHOLM_APP_FLOATING_ASSEMBLY_H_
#define TARVENHOLM_APP_FLOATING_ASSEMBLY_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/note.h"
#include "app/study.h"
#include "hydrostatics/floating_model.h"
#include "hydrostatics/loading.h"

namespace tarvenholm {

struct FloatingAssembly {
  // The bodies, the centre of mass, the water and the study's threads; the
  // axes and the keel are the caller's to set.
  FloatingModel model;
  // The STEP bodies' exact volume and their triangulation's.
  double step_exact = 0;
  double step_triangulated = 0;
  bool any_step = false;
  // Set for a loading condition: its name, the lightship with its weights
  // and tanks (`model` is then the condition with the fluid upright), how
  // its criteria count the free surface, and its downflooding points.
  std::string condition;
  std::shared_ptr<const LoadedModel> loaded;
  FreeSurfaceMethod free_surface = FreeSurfaceMethod::kExact;
  std::vector<DownfloodingPoint> downflooding;
};

// The study's measured bodies floating in water of `water_density`
// (kg/m³), every pass over their geometry shared by the study's threads
// (the results do not depend on how many). Raises what
// BodyGeometry::Floating raises; `command` names who needs rigid
// placements.
FloatingAssembly BuildFloatingAssembly(Study& study, double water_density,
                                       const std::string& command);

// How far from zero, in metres either way, a draft or a keel height may
// lie: 100 times the diagonal of the box around the model's meshes and
// point bodies' centroids (a metre at least, for a lone point), plus the box's
// farthest coordinate from the origin so that geometry placed far away keeps
// its own reach. Beyond it the water's figures would lose their digits to the
// distance. One pass over the geometry.
double ReachOf(const FloatingModel& model);

// Said when STEP bodies float as their triangulation: by how much its
// volume differs from the exact solids', in unit set `units_index` with
// `decimals` places and `decimal_symbol`; `verb` is what they do ("float",
// "heel"). Nothing when there are no STEP bodies.
std::optional<Note> StepGeometryNote(const FloatingAssembly& assembly,
                                     const std::string& verb,
                                     int16_t units_index, int16_t decimals,
                                     const std::string& decimal_symbol);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_FLOATING_ASSEMBLY_H_
