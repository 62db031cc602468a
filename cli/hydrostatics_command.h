// `tarvenholm hydrostatics`: the hydrostatic table of the measured
// assembly floating level or at a held trim, one row a draft
// (app/hydrostatics_study.h): the bodies, their selection and their geometry
// are those `float` cuts; every draft's waterplane is evaluated in one
// batch.
//
// Drafts are measured from the keel, the lowest point of the geometry
// along the up axis, and given as FROM:TO:STEP in the length unit of
// --units; at a trim, at the middle of the geometry's length. Text output is a
// table in the chosen unit set and decimals with the locale's decimal
// symbol, each column headed by its name and unit; CSV and JSON give the
// figures in SI, unrounded. The table has no centre of mass (that belongs
// to a loading, not to a draft), so MCT takes BM_L for GM_L, and the
// header says so. Figures of a draft where nothing crosses the waterplane
// are absent: "-" in text, an empty field in CSV, null in JSON.

#ifndef TARVENHOLM_CLI_HYDROSTATICS_COMMAND_H_
#define TARVENHOLM_CLI_HYDROSTATICS_COMMAND_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/hydrostatics_study.h"
#include "app/sheet.h"
#include "base/physics.h"
#include "cli/console_host.h"
#include "cli/measuring_command.h"
#include "drawing/lines_plan.h"

namespace CLI {
class App;
}

namespace tarvenholm {

struct HydrostaticsArgs : MeasuringArgs {
  std::string drafts;  // "FROM:TO:STEP"
  double water_density = kSeaWaterDensity;
  double trim_deg = 0;         // held trim, degrees, by the stern
  std::string forward = "-x";  // "+x" or "-x": where the bow points
  std::string up = "+z";       // "+z" or "+y"
  std::string format = "text";
  std::string svg;
};

// Adds the `hydrostatics` subcommand and its options to `app`.
CLI::App* AddHydrostaticsCommand(CLI::App& app, HydrostaticsArgs& args);

// The drafts FROM, FROM + STEP, ... up to TO (within a millionth of a
// step), in the unit they are given in. Throws UsageError when the text is
// not three numbers parted by ':', the step is not positive, FROM lies
// above TO, or the range holds more than kMaxDraftRows rows.
inline constexpr int kMaxDraftRows = 10000;
std::vector<double> ParseDraftRange(const std::string& text);

// Runs the command. Returns the exit status; raises Error for a failed
// measurement or bad input (exit 1), UsageError for a bad range (exit 2).
int RunHydrostatics(const HydrostaticsArgs& args, std::ostream& out,
                    std::ostream& err, const ConsoleEnvironment& env);

// The curves of form of the sheet's table, labelled in its unit set, and
// the lines sheet below them when there are lines.
std::string HydrostaticsSvg(const Sheet& sheet,
                            const std::optional<LinesPlan>& lines = {});

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_HYDROSTATICS_COMMAND_H_
