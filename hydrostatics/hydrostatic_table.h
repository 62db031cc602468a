// The hydrostatic table of a floating model (floating_model.h) floating
// level or at a held trim: the figures of hydrostatic_figures.h at each of
// a list of drafts, measured along the body's up axis from the keel (the
// model's keel height, or the lowest point of the geometry along the up
// axis). Coordinates are the body's (the assembly's: x along the ship, the
// up axis z or y, ShipAxes), quantities SI.
//
// The table reads the model's bodies (meshes, and point bodies at their
// centroids), water density, axes, keel height and threads; not the masses
// or G, since the table holds no loading (MCT takes BML for GM_L).
//
// At a trim the draft is taken at the middle of the geometry's length
// along x: the waterplane passes that far above the keel there, and turns
// about that station. The midship draft T of the coefficients is taken at
// the middle of the waterline, as the midship section is.
//
// All drafts are evaluated together: the meshes are read once for the
// lowest point, once for every waterplane at a time and once for every
// midship section at a time, whatever the number of drafts.

#ifndef TARVENHOLM_HYDROSTATICS_HYDROSTATIC_TABLE_H_
#define TARVENHOLM_HYDROSTATICS_HYDROSTATIC_TABLE_H_

#include <vector>

#include "base/geometry.h"
#include "hydrostatics/floating_model.h"
#include "hydrostatics/hydrostatic_figures.h"
#include "hydrostatics/plane_integrals.h"

namespace tarvenholm {

struct TableRow {
  double Draft = 0;  // m above the keel, along the up axis
  // The height of the waterplane along the up axis at the draft's station
  // (level: everywhere).
  double WaterplaneZ = 0;
  WaterPlane Plane;  // its frame: x along the water, w up
  // In the plane's frame, but for LCB and LCF, which are body x; heights
  // vertical, from the keel at the draft's station. No G: MCT takes BML
  // for GM_L.
  HydrostaticFigures Figures;
};

struct HydrostaticTable {
  // The keel the drafts are measured from, along the up axis: the model's
  // keel height, or the lowest point of the meshes (of the point bodies'
  // centroids when there is no mesh).
  double KeelZ = 0;
  // Body x of the station the drafts are taken at (the middle of the
  // geometry's length).
  double DraftStation = 0;
  std::vector<TableRow> Rows;
};

// The table of `model` at `trim` (rad, positive by the stern; 0 floats
// level) and at `drafts` (m above the keel, in the given order). Raises
// kBadInput when there is nothing to float (no mesh triangle and no point
// body) and when the keel height given is not a finite number.
HydrostaticTable ComputeHydrostaticTable(const FloatingModel& model,
                                         double trim,
                                         const std::vector<double>& drafts);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_HYDROSTATIC_TABLE_H_
