// Pieces of the command line that measure, float and options share: the
// usage error, the validators, and the options common to several commands.

#ifndef TARVENHOLM_CLI_COMMAND_LINE_H_
#define TARVENHOLM_CLI_COMMAND_LINE_H_

#include <CLI/CLI.hpp>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "hydrostatics/equilibrium.h"

namespace tarvenholm {

// A command-line mistake found after parsing: exit status 2.
struct UsageError {
  std::string message;
};

// Validators whose help adds nothing to the option's type name, which
// already says what is accepted ("in|mm|m", "0-6").
CLI::Validator OneOf(std::vector<std::string> words);
// A whole number in decimal digits ("0x3", "010", "+3" and "3.0" are
// refused) from `low` to `high`.
CLI::Validator InRange(int low, int high);
// A finite number above zero written in decimal ("0.5", "1e3"; not "0x10",
// "inf" or "+2"), with a message that says so.
CLI::Validator Positive();
// The number such text gives; nothing for any other text.
std::optional<double> PositiveDecimal(const std::string& text);
// A finite number in decimal, negative ones with a minus ("-2.5", "0",
// "1e3"; not "0x10", "inf", "+2" or " 3"); nothing for any other text.
std::optional<double> FiniteDecimal(const std::string& text);
// "FROM:TO:STEP", three such numbers; nothing for any other text.
std::optional<std::array<double, 3>> DecimalRange(const std::string& text);
// A validator for FiniteDecimal text: "must be WHAT, not 'TEXT'".
CLI::Validator Finite(const std::string& what);
// A held angle: FiniteDecimal text of at most `limit` degrees either way
// (90 for a trim, 180 for a heel), else "must be a number of degrees
// between -LIMIT and LIMIT, not 'TEXT'".
CLI::Validator HeldDegrees(int limit);

// "--NAME" sets `target` to true, "--no-NAME" to false; neither leaves it
// empty, so the stored setting applies. Giving both is a usage error.
void AddFlagPair(CLI::App* app, const std::string& name,
                 std::optional<bool>& target, const std::string& help_on,
                 const std::string& help_off);

// The options that measure and float share, with the same names, checks and
// help in both.
// --whole-assembly sets `whole_assembly`: the selection is cleared for the
// run.
void AddFileAndSelection(CLI::App* app, std::string& file,
                         std::vector<std::string>& select,
                         bool& whole_assembly);
void AddReportUnits(CLI::App* app, std::optional<std::string>& units,
                    std::optional<int>& decimals);
void AddTraversalFlags(CLI::App* app, std::optional<bool>& suppressed,
                       std::optional<bool>& lightweight);
void AddGeometryOptions(CLI::App* app, std::optional<double>& density,
                        std::optional<std::string>& mesh_units);
// --quiet: the measuring commands print no notes.
void AddQuietFlag(CLI::App* app, bool& quiet);

// --check-overlap: each mesh is also checked for shells that cross or lie
// inside another.
void AddCheckOverlapFlag(CLI::App* app, bool& check_overlap);

// --html OUT.html: the report as one page with its pictures and a 3D view.
void AddHtmlOption(CLI::App* app, std::string& html);

// The options of the commands that float the assembly: --water-density
// (kg/m^3, fresh water to brine); --forward ("+x" or "-x") and --up ("+z" or
// "+y"), with the help each command gives them; --keel-z, in the length unit of
// --units.
void AddWaterDensityOption(CLI::App* app, double& water_density);
void AddShipAxesOptions(CLI::App* app, std::string& forward, std::string& up,
                        const std::string& forward_help,
                        const std::string& up_help);
void AddKeelOption(CLI::App* app, std::optional<double>& keel_z);

// Throws UsageError when `value` (a draft or keel height that `option`
// gave) lies farther than `reach` from zero either way; both in `unit`
// ("m"), which the message names.
void CheckWithinReach(const std::string& option, double value, double reach,
                      const std::string& unit);

// The axes --forward and --up give.
ShipAxes ShipAxesOf(const std::string& forward, const std::string& up);

// --deflection LINEAR,ANGULAR: how finely STEP solids are triangulated for
// the commands that cut their geometry.
void AddDeflectionOption(CLI::App* app, std::optional<std::string>& deflection);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_COMMAND_LINE_H_
