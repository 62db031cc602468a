#include "hydrostatics/hydrostatic_table.h"

#include <algorithm>
#include <limits>

#include "base/error.h"
#include "hydrostatics/midship_section.h"
#include "hydrostatics/plane_integrals.h"

namespace tarvenholm {

namespace {

double LowestZ(const TableInput& input) {
  double lowest = std::numeric_limits<double>::infinity();
  for (const TriangleSource* source : input.Meshes) {
    for (size_t slice = 0; slice < source->SliceCount(); ++slice) {
      source->VisitSlice(slice, [&](const Triangle* t, size_t count) {
        for (size_t i = 0; i < count; ++i) {
          lowest = std::min({lowest, t[i].A.Z, t[i].B.Z, t[i].C.Z});
        }
      });
    }
  }
  if (lowest == std::numeric_limits<double>::infinity()) {
    for (const PointVolume& point : input.Points)
      lowest = std::min(lowest, point.Centroid.Z);
  }
  return lowest;
}

}  // namespace

HydrostaticTable ComputeHydrostaticTable(const TableInput& input,
                                         const std::vector<double>& drafts) {
  HydrostaticTable table;
  table.KeelZ = LowestZ(input);
  if (table.KeelZ == std::numeric_limits<double>::infinity()) {
    throw Error(ErrorKind::kBadInput,
                "There is nothing to float: no body has geometry or volume.");
  }

  // Each plane's origin lies on it above the assembly's origin, so the
  // figures come out in the assembly's x and y.
  std::vector<WaterPlane> planes;
  for (double draft : drafts)
    planes.push_back(WaterPlane::Level(table.KeelZ + draft));
  PlaneEvaluator evaluator(input.Meshes, input.Threads);
  std::vector<PlaneIntegrals> integrals = evaluator.Evaluate(planes);
  for (size_t i = 0; i < planes.size(); ++i) {
    for (const PointVolume& point : input.Points) {
      if (point.Centroid.Z < planes[i].Origin.Z)
        integrals[i].AddVolume(point.Volume, planes[i].ToPlane(point.Centroid));
    }
  }

  std::vector<SectionCut> cuts;
  std::vector<size_t> cut_rows;
  for (size_t i = 0; i < planes.size(); ++i) {
    if (integrals[i].MaxX > integrals[i].MinX) {
      cuts.push_back({planes[i], MidshipStation(integrals[i])});
      cut_rows.push_back(i);
    }
  }
  const std::vector<double> areas = ImmersedSectionAreas(input.Meshes, cuts);
  std::vector<std::optional<double>> midship(planes.size());
  for (size_t k = 0; k < cuts.size(); ++k) midship[cut_rows[k]] = areas[k];

  for (size_t i = 0; i < planes.size(); ++i) {
    FigureInputs in;
    in.Integrals = integrals[i];
    in.WaterDensity = input.WaterDensity;
    in.KeelW = -drafts[i];
    in.MidshipDraft = drafts[i];
    in.MidshipArea = midship[i];
    TableRow row;
    row.Draft = drafts[i];
    row.WaterplaneZ = planes[i].Origin.Z;
    row.Figures = ComputeHydrostaticFigures(in);
    table.Rows.push_back(row);
  }
  return table;
}

}  // namespace tarvenholm
