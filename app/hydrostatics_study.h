// A study's hydrostatic table: the measured assembly floating level or at a
// held trim, one row a draft, every draft's waterplane evaluated in one
// batch over the study's floating assembly (app/floating_assembly.h), so the
// bodies, their selection and their geometry are those a float cuts; a body
// without geometry counts as its volume at its centroid. The table has no
// centre of mass: that belongs to a loading, not to a draft.

#ifndef TARVENHOLM_APP_HYDROSTATICS_STUDY_H_
#define TARVENHOLM_APP_HYDROSTATICS_STUDY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/floating_assembly.h"
#include "app/note.h"
#include "app/study.h"
#include "base/physics.h"
#include "drawing/lines_plan.h"
#include "hydrostatics/floating_model.h"
#include "hydrostatics/hydrostatic_table.h"

namespace tarvenholm {

struct HydrostaticsRequest {
  ShipAxes axes;
  double trim_deg = 0;  // held trim, degrees, by the stern
  // Metres above the keel, the lowest point of the geometry along the up
  // axis; at a trim, at the middle of the geometry's length.
  std::vector<double> drafts;
  // Whether to take the lines too, at the deepest draft.
  bool lines = false;
};

struct HydrostaticsReport {
  std::string document;
  double trim_deg = 0;
  std::string up_axis = "z";  // the model's up axis, named in the header
  // The measurement's unit set (0 inches, 1 millimetres, 2 metres) and
  // decimals.
  int16_t units_index = 2;
  int16_t decimals = 4;
  double water_density = kSeaWaterDensity;
  HydrostaticTable table;
  // The bodies without geometry, counted as their volumes at their
  // centroids: their names and centroids (the assembly's coordinates).
  std::vector<std::string> point_names;
  std::vector<Vector3> point_centroids;
  ShipAxes axes;
  // When asked for: the lines in the ship's frame (x along, y across, z
  // up, the body's coordinates along those axes), the water at the deepest
  // draft and the stations between its waterline's ends when level, the
  // geometry's ends at a trim.
  std::optional<LinesPlan> lines;
};

// Tabulates `assembly`, the study's floating assembly (its axes set here
// from `request`). Raises the table's errors, headed by the study's name.
HydrostaticsReport TabulateHydrostatics(Study& study,
                                        FloatingAssembly& assembly,
                                        const HydrostaticsRequest& request);

// The drafts where nothing crosses the waterplane, and how each body without
// geometry counted over the drafts; numbers in the report's units and
// decimals, written with `decimal_symbol`.
std::vector<Note> HydrostaticsNotes(const HydrostaticsReport& report,
                                    const std::string& decimal_symbol);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_HYDROSTATICS_STUDY_H_
