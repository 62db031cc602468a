// The hydrostatic table of a set of bodies floating level or at a held
// trim: the figures of hydrostatic_figures.h at each of a list of drafts,
// measured along the body's up axis from the lowest point of the geometry
// along it (the keel). Coordinates are the body's (the assembly's: x along
// the ship, the up axis z or y, ShipAxes), quantities SI.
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
#include "base/physics.h"
#include "hydrostatics/equilibrium.h"
#include "hydrostatics/hydrostatic_figures.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// A body known only by its volume and centroid: wholly submerged when the
// centroid lies below the waterplane, dry when on or above it.
struct PointVolume {
  double Volume = 0;
  Vector3 Centroid;
};

struct TableInput {
  // Closed, outward-oriented meshes in assembly coordinates; they must
  // outlive the call.
  std::vector<const TriangleSource*> Meshes;
  std::vector<PointVolume> Points;
  double WaterDensity = kSeaWaterDensity;
  int Threads = 1;
  ShipAxes Axes;
  double Trim = 0;  // rad, positive by the stern
};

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
  // The lowest point of the meshes (of the point bodies' centroids when
  // there is no mesh) along the up axis: the keel the drafts are measured
  // from.
  double KeelZ = 0;
  // Body x of the station the drafts are taken at (the middle of the
  // geometry's length).
  double DraftStation = 0;
  std::vector<TableRow> Rows;
};

// The table at `drafts` (m, in the given order). Raises kBadInput when
// there is nothing to float (no mesh triangle and no point body).
HydrostaticTable ComputeHydrostaticTable(const TableInput& input,
                                         const std::vector<double>& drafts);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_HYDROSTATIC_TABLE_H_
