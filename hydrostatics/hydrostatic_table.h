// The hydrostatic table of a set of bodies floating level: the figures of
// hydrostatic_figures.h at each of a list of drafts, measured from the
// lowest point of the geometry (the keel). Coordinates are the assembly's
// (x along the ship, y across, z up), quantities SI.
//
// All drafts are evaluated together: the meshes are read once for the
// lowest point, once for every waterplane at a time and once for every
// midship section at a time, whatever the number of drafts.

#ifndef TARVENHOLM_HYDROSTATICS_HYDROSTATIC_TABLE_H_
#define TARVENHOLM_HYDROSTATICS_HYDROSTATIC_TABLE_H_

#include <vector>

#include "base/geometry.h"
#include "base/physics.h"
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
};

struct TableRow {
  double Draft = 0;        // m above the keel
  double WaterplaneZ = 0;  // z of the waterplane
  // In the assembly's frame with z measured from the waterplane; heights
  // from the keel. No G: MCT takes BML for GM_L.
  HydrostaticFigures Figures;
};

struct HydrostaticTable {
  // The lowest point of the meshes (of the point bodies' centroids when
  // there is no mesh), z: the keel the drafts are measured from.
  double KeelZ = 0;
  std::vector<TableRow> Rows;
};

// The table at `drafts` (m, in the given order). Raises kBadInput when
// there is nothing to float (no mesh triangle and no point body).
HydrostaticTable ComputeHydrostaticTable(const TableInput& input,
                                         const std::vector<double>& drafts);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_HYDROSTATIC_TABLE_H_
