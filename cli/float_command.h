// `tarvenholm float`: where the measured assembly floats in still water,
// free in sinkage, heel and trim by default (hydrostatics/equilibrium.h),
// level with --level, with a held heel or trim, or at a given draft; its
// centre of buoyancy, initial stability, the designers' figures
// (hydrostatics/hydrostatic_figures.h) and the hydrostatic stiffness there.
// It makes the study `measure` makes (app/study.h), so the add-in
// measures the assembly exactly as there (selection, traversal, suppressed
// and lightweight rules, masses), and floats it (app/float_study.h): the
// geometry of each measured body, placed with its component's transform,
// is cut by the waterplane. A mirrored
// placement has its triangles' winding turned so that it displaces its
// true volume; a placement that scales or shears is refused. STEP bodies
// float as their triangulation, for their mass as for their buoyancy.
//
// Text output gives one figure a line, "Name = value unit", in the chosen
// units and decimals with the locale's decimal symbol; JSON gives the
// figures in SI. Bodies without geometry, a draft at the jump such a body
// makes, a waterplane on a horizontal face, no waterplane, an angle of
// loll and the geometry STEP bodies float as are told in notes on standard
// error after the output.

#ifndef TARVENHOLM_CLI_FLOAT_COMMAND_H_
#define TARVENHOLM_CLI_FLOAT_COMMAND_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/float_study.h"
#include "base/physics.h"
#include "cli/console_host.h"
#include "cli/loading_options.h"
#include "cli/measuring_command.h"

namespace CLI {
class App;
}

namespace tarvenholm {

struct FloatArgs : MeasuringArgs, LoadingArgs {
  double water_density = kSeaWaterDensity;
  // In the length unit of `units` (the stored unit when not given): the
  // depth of the waterplane above the lowest point of the geometry.
  std::optional<double> draft;
  bool level = false;
  std::optional<double> heel_deg;  // held heel, degrees, starboard down
  std::optional<double> trim_deg;  // held trim, degrees, by the stern
  std::string forward = "-x";      // "+x" or "-x": where the bow points
  std::string up = "+z";           // "+z" or "+y"
  // In the length unit of `units`: the baseline's height along the up axis.
  std::optional<double> keel_z;
  // "LINEAR,ANGULAR": metres and radians, for triangulating STEP solids.
  std::optional<std::string> deflection;
  std::string format = "text";
  std::string svg;
  // Where to write the wetted surface as binary STL; empty: not written.
  std::string wetted_mesh;
};

// Adds the `float` subcommand and its options to `app`, filling `args`.
CLI::App* AddFloatCommand(CLI::App& app, FloatArgs& args);

// Runs the command. Returns the exit status; raises Error for a failed
// measurement or bad input (exit 1).
int RunFloat(const FloatArgs& args, std::ostream& out, std::ostream& err,
             const ConsoleEnvironment& env);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_FLOAT_COMMAND_H_
