// A study heeled: the righting-lever (GZ) curve of its floating assembly
// (app/floating_assembly.h), heeled through a range of angles with free
// sinkage and trim at each, the figures read from the curve and the general
// intact-stability criteria (hydrostatics/stability.h). Each body's
// geometry, placed with its component's transform, is cut by the water at
// each angle; a body without geometry heels as a point.

#ifndef TARVENHOLM_APP_STABILITY_STUDY_H_
#define TARVENHOLM_APP_STABILITY_STUDY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/floating_assembly.h"
#include "app/note.h"
#include "app/study.h"
#include "base/physics.h"
#include "hydrostatics/stability.h"

namespace tarvenholm {

struct StabilityRequest {
  // Degrees, positive starboard down; empty: the default range.
  std::vector<double> heels_deg;
  std::optional<double> downflooding_deg;
};

struct StabilityReport {
  std::string document;
  // The measurement's unit set (0 inches, 1 millimetres, 2 metres) and
  // decimals.
  int16_t units_index = 2;
  int16_t decimals = 4;
  double water_density = kSeaWaterDensity;
  std::optional<double> downflooding;
  StabilityResult result;
  // For a loading condition with downflooding points: per side they reach
  // the water on, the first heel (degrees) and the point.
  struct Flooding {
    std::string side;  // "starboard" or "port"
    double angle_deg = 0;
    std::string point;
  };
  std::vector<Flooding> flooding;
};

// Whether a position of the curve is one the table shows: asked or refined,
// not one found only for the figures.
bool Shown(const HeeledPosition& position);

// The sides of the curve that have figures, starboard first.
struct Side {
  const char* name;  // "starboard" or "port"
  const CurveFigures* figures;
};
std::vector<Side> SidesOf(const StabilityResult& result);

// Heels `assembly` (its axes, keel and threads set) as `request` asks.
// Raises the solver's errors headed by the study's name.
StabilityReport HeelAssembly(const Study& study,
                             const FloatingAssembly& assembly,
                             const StabilityRequest& request);

// What the curve needs said beside its figures: how bodies without geometry
// counted, rows at the jump such a body makes, the geometry STEP bodies
// heel as, the range chosen for an assembly that is not symmetric (when no
// range was asked), a maximum at the end of the curve, a downflooding angle
// among the slope's angles and areas the curve does not reach; numbers in the
// report's decimals, written with `decimal_symbol`.
std::vector<Note> StabilityNotes(const FloatingAssembly& assembly,
                                 const StabilityReport& report,
                                 bool range_asked,
                                 const std::string& decimal_symbol);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_STABILITY_STUDY_H_
