// `tarvenholm stability`: the righting-lever (GZ) curve of the measured
// assembly, heeled through a range of angles with free sinkage and trim at
// each, the figures read from the curve and the general intact-stability
// criteria (app/stability_study.h). It makes the study `measure` and `float`
// make, so the same bodies, masses and centre of mass are used; each body's
// geometry, placed with its component's transform, is cut by the water at
// each angle, and a body without geometry heels as a point.
//
// Text output: one table row per angle asked or refined, in the chosen
// units and decimals with the locale's decimal symbol, then the figures and
// the criteria (in SI whatever the units). CSV and JSON give SI unrounded.
// Notes (point bodies, the range chosen) go to standard error after the
// output. A failed criterion is a result: the exit status stays 0.

#ifndef TARVENHOLM_CLI_STABILITY_COMMAND_H_
#define TARVENHOLM_CLI_STABILITY_COMMAND_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/stability_study.h"
#include "base/physics.h"
#include "cli/console_host.h"
#include "cli/loading_options.h"
#include "cli/measuring_command.h"

namespace CLI {
class App;
}

namespace tarvenholm {

struct StabilityArgs : MeasuringArgs, LoadingArgs {
  double water_density = kSeaWaterDensity;
  // "FROM:TO:STEP" in degrees; empty: the default range.
  std::string heel;
  std::optional<double> downflooding;  // degrees
  // "LINEAR,ANGULAR": metres and radians, for triangulating STEP solids.
  std::optional<std::string> deflection;
  std::string forward = "-x";
  std::string up = "+z";
  // In the length unit of `units`: the baseline's height along the up axis.
  std::optional<double> keel_z;
  std::string format = "text";
  std::string svg;
};

// Adds the `stability` subcommand and its options to `app`, filling `args`.
CLI::App* AddStabilityCommand(CLI::App& app, StabilityArgs& args);

// The angles of "FROM:TO:STEP" (degrees, −180 ≤ FROM ≤ TO ≤ 180, STEP > 0,
// at most 3601 angles): FROM, FROM + STEP, ... up to TO. Nothing when the
// text is not of that form.
std::optional<std::vector<double>> ParseHeelRange(const std::string& text);

// Runs the command. Returns the exit status; raises Error for a failed
// measurement or bad input (exit 1).
int RunStability(const StabilityArgs& args, std::ostream& out,
                 std::ostream& err, const ConsoleEnvironment& env);

// The drawing of the curve in the report's units.
std::string StabilitySvg(const StabilityReport& report);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_STABILITY_COMMAND_H_
