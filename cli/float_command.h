// `tarvenholm float`: where the measured assembly floats level in still
// water, its centre of buoyancy and its initial stability. It runs the
// pipeline `measure` runs (cli/pipeline.h), so the add-in measures the
// assembly exactly as there (selection, traversal, suppressed and
// lightweight rules, masses); the geometry of each measured body, placed
// with its component's transform, is then cut by the waterplane.
//
// Text output gives one figure a line, "Name = value unit", in the chosen
// units and decimals with the locale's decimal symbol; JSON gives the
// figures in SI. Bodies without geometry and a draft at the jump such a
// body makes are told in notes on standard error after the output.

#ifndef TARVENHOLM_CLI_FLOAT_COMMAND_H_
#define TARVENHOLM_CLI_FLOAT_COMMAND_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/physics.h"
#include "cli/console_host.h"
#include "cli/pipeline.h"
#include "hydrostatics/floating.h"
#include "report/units.h"

namespace CLI {
class App;
}

namespace tarvenholm {

struct FloatArgs : MeasuringArgs {
  double water_density = kSeaWaterDensity;
  // In the length unit of `units` (the stored unit when not given): the
  // depth of the waterplane above the lowest point of the geometry.
  std::optional<double> draft;
  // "LINEAR,ANGULAR": metres and radians, for triangulating STEP solids.
  std::optional<std::string> deflection;
  std::string format = "text";
  std::string svg;
};

// Adds the `float` subcommand and its options to `app`, filling `args`.
CLI::App* AddFloatCommand(CLI::App& app, FloatArgs& args);

// Runs the command. Returns the exit status; raises Error for a failed
// measurement or bad input (exit 1).
int RunFloat(const FloatArgs& args, std::ostream& out, std::ostream& err,
             const ConsoleEnvironment& env);

// The written forms of a float result. `units_index` 0 inches, 1
// millimetres, 2 metres; lengths, areas, volumes and masses are converted
// with the report's unit sets (report/units.h).
struct FloatReport {
  std::string document;
  int16_t units_index = 2;
  int16_t decimals = 4;
  double water_density = kSeaWaterDensity;
  FloatResult result;
};

// One figure a line, `line_end` after each, groups parted by an empty line.
std::string FloatText(const FloatReport& report,
                      const std::string& decimal_symbol,
                      const std::string& line_end);
// The figures unrounded in SI, two-space indentation, LF line ends.
std::string FloatJson(const FloatReport& report);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_FLOAT_COMMAND_H_
