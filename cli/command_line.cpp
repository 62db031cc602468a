/*
 * Declares command-line options on a CLI11 app and decides which texts they accept. Two spelling
 * tests at the bottom admit plain decimal text; the number parsers add range and end-of-text
 * tests, and the validators wrap these to return an empty string for a good value or a message for
 * a bad one. The Add functions attach validators and bind each option to a caller's variable by
 * reference, so those variables must outlive the parse. The last functions work on values already
 * parsed: a distance check and the choice of ship axes.
 */
#include "cli/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "base/physics.h"
#include "cli/measuring_command.h"
#include "formats/mesh_units.h"
#include "report/units.h"

namespace tarvenholm {

namespace {

// The three words of a unit choice, and their type name "a|b|c".
std::vector<std::string> Words(const char* const (&words)[3]) {
  return std::vector<std::string>(std::begin(words), std::end(words));
}

std::string TypeName(const char* const (&words)[3]) {
  return std::string(words[0]) + "|" + words[1] + "|" + words[2];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "0", "7", "-12": decimal digits only, no sign but a minus, no leading
// zero (which the option parser would read as octal), no blanks.
bool IsDecimalInteger(const std::string& text) {
  // The minus is skipped only when something follows it, so a lone "-" stays at index 0 and fails
  // the digit test. Empty text ends here as well, with i equal to its size of 0.
  size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  if (i == text.size() || (text[i] == '0' && text.size() > i + 1)) return false;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

// Digits with an optional point and an optional exponent: "2", "0.5", ".5",
// "5.", "1e3", "2.5E-2". No sign, blanks, hexadecimal, "inf" or "nan", all
// of which strtod would take.
bool IsUnsignedDecimal(const std::string& text) {
  size_t i = 0;
  // Counts digits on both sides of the point together, so "5." and ".5" pass while "." has none
  // and is refused.
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t exponent = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    // An exponent mark needs at least one digit after it: "1e" and "1e+" stop here.
    if (i == exponent) return false;
  }
  // Whatever the grammar did not consume makes the text bad: "1.2.3" stops at its second point.
  return i == text.size();
}

}  // namespace

CLI::Validator OneOf(std::vector<std::string> words) {
  CLI::Validator validator = CLI::IsMember(std::move(words));
  validator.description("");
  return validator;
}

CLI::Validator InRange(int low, int high) {
  const CLI::Validator range = CLI::Range(low, high);
  return CLI::Validator(
      [range, low, high](std::string& text) {
        // The spelling is tested before the range sees the text, so with limits 0 and 6 "07" is
        // refused here, while "7" gets through and is refused by the range.
        if (!IsDecimalInteger(text)) {
          return "must be a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high) + " in decimal digits, not '" + text +
                 "'";
        }
        return range(text);
      },
      "");
}

std::optional<double> PositiveDecimal(const std::string& text) {
  char* end = nullptr;
  // strtod sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would refuse a good number.
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // The spelling, the range and the end of the conversion must all agree. "1e999" is well spelt
  // but overflows, and "0" fails the last test. The end test also refuses the text under a locale
  // whose decimal point is not '.', where strtod would stop early and return only the whole part.
  const bool good = IsUnsignedDecimal(text) && errno == 0 &&
                    end == text.c_str() + text.size() && std::isfinite(value) &&
                    value > 0;
  if (!good) return std::nullopt;
  return value;
}

// Takes off one leading minus for the spelling test only; strtod still reads the whole text, so
// the sign is kept. "--5" and "+5" are refused because the remainder still starts with a sign, and
// "-" because nothing is left.
std::optional<double> FiniteDecimal(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (!IsUnsignedDecimal(digits)) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Reads exactly three numbers parted by colons: "0:5:30" is cut at positions 1 and 3 and gives {0,
// 5, 30}. Neither the order nor the sign of the numbers is checked here, so a caller that needs
// them to make sense as a range must test that itself.
std::optional<std::array<double, 3>> DecimalRange(const std::string& text) {
  std::array<double, 3> parts{};
  size_t begin = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    // The last part runs to the end of the text, so a colon too many lands inside it and fails as
    // a number. One too few makes find return npos, and an empty part, as in "1::3", fails in
    // FiniteDecimal.
    const size_t end =
        k + 1 < parts.size() ? text.find(':', begin) : text.size();
    if (end == std::string::npos) return std::nullopt;
    const std::optional<double> part =
        FiniteDecimal(text.substr(begin, end - begin));
    if (!part) return std::nullopt;
    parts[k] = *part;
    begin = end + 1;
  }
  return parts;
}

CLI::Validator Finite(const std::string& what) {
  return CLI::Validator(
      [what](std::string& text) {
        return FiniteDecimal(text) ? std::string()
                                   : "must be " + what + ", not '" + text + "'";
      },
      "");
}

CLI::Validator HeldDegrees(int limit) {
  return CLI::Validator(
      [limit](std::string& text) {
        const std::optional<double> value = FiniteDecimal(text);
        // Both limits are allowed: with a limit of 90, "-90" passes and "90.5" does not. The value
        // is read only when the text parsed.
        return value && std::abs(*value) <= limit
                   ? std::string()
                   : "must be a number of degrees between -" +
                         std::to_string(limit) + " and " +
                         std::to_string(limit) + ", not '" + text + "'";
      },
      "");
}

CLI::Validator Positive() {
  return CLI::Validator(
      [](std::string& text) {
        return PositiveDecimal(text)
                   ? std::string()
                   : "must be a positive decimal number, not '" + text + "'";
      },
      "");
}

// Leaves `target` empty when neither flag is given, so the caller can tell "not said" from on or
// off. Both options are created before the callbacks are attached, since the first callback looks
// at the second option. Testing for the clash in that one callback is enough, as it runs whenever
// the positive flag is present.
void AddFlagPair(CLI::App* app, const std::string& name,
                 std::optional<bool>& target, const std::string& help_on,
                 const std::string& help_off) {
  CLI::Option* on = app->add_flag("--" + name, help_on);
  CLI::Option* off = app->add_flag("--no-" + name, help_off);
  // Callbacks run once the whole line is parsed, so both counts are known.
  on->each([&target, off, name](const std::string&) {
    if (off->count() > 0) {
      throw CLI::ValidationError("give --" + name + " or --no-" + name +
                                 ", not both");
    }
    target = true;
  });
  off->each([&target](const std::string&) { target = false; });
}

void AddFileAndSelection(CLI::App* app, std::string& file,
                         std::vector<std::string>& select,
                         bool& whole_assembly) {
  app->add_option("FILE", file,
                  "assembly file (.json), STEP file or STL mesh; - reads an "
                  "assembly file from standard input (default: the built-in "
                  "sample yacht)");
  // Without allow_extra_args(false) a vector option goes on taking words, and in "--select hull
  // boat.json" the file would become a second component name.
  app->add_option("--select", select,
                  "measure this component (repeatable); replaces the file's "
                  "selection (default: the file's selection, or the whole "
                  "assembly when it has none)")
      ->allow_extra_args(false)
      ->type_name("NAME");
  app->add_flag("--whole-assembly", whole_assembly,
                "measure the whole assembly, as when nothing is selected, "
                "for this run only");
}

void AddQuietFlag(CLI::App* app, bool& quiet) {
  app->add_flag("--quiet,-q", quiet,
                "print no notes on standard error (errors are still printed)");
}

void AddReportUnits(CLI::App* app, std::optional<std::string>& units,
                    std::optional<int>& decimals) {
  app->add_option("--units", units,
                  "report units (default: as stored; m on first use)")
      ->check(OneOf(Words(kUnitWords)))
      ->type_name(TypeName(kUnitWords));
  // The limits appear both in the check and in the type name shown in the help; change them
  // together.
  app->add_option("--decimals", decimals,
                  "decimal places (default: as stored; 4 on first use)")
      ->check(InRange(0, 6))
      ->type_name("0-6");
}

void AddTraversalFlags(CLI::App* app, std::optional<bool>& suppressed,
                       std::optional<bool>& lightweight) {
  AddFlagPair(app, "suppressed", suppressed,
              "measure suppressed components (resolving them)",
              "leave suppressed components out (default: as stored; off on "
              "first use)");
  AddFlagPair(app, "lightweight", lightweight,
              "measure lightweight components (resolving them)",
              "leave lightweight components out (default: as stored; off on "
              "first use)");
}

void AddGeometryOptions(CLI::App* app, std::optional<double>& density,
                        std::optional<std::string>& mesh_units) {
  app->add_option("--density", density,
                  "density of parts that give none, kg/m^3 (default 1000)")
      ->check(Positive())
      ->type_name("KG_PER_M3");
  // The check and the type name come from the same word list, so the help shows just the words
  // that are accepted.
  app->add_option("--mesh-units", mesh_units,
                  "length unit of a bare STL file (default m)")
      ->check(OneOf(Words(kMeshUnitWords)))
      ->type_name(TypeName(kMeshUnitWords));
}

void AddCheckOverlapFlag(CLI::App* app, bool& check_overlap) {
  app->add_flag("--check-overlap", check_overlap,
                "also check each mesh for shells that cross or lie inside "
                "another (counted once for each), and say what was found");
}

void AddHtmlOption(CLI::App* app, std::string& html) {
  app->add_option("--html", html,
                  "write the results as one HTML page that opens offline: "
                  "the tables, the drawing and a 3D view of the bodies")
      ->type_name("OUT.html");
}

void AddDeflectionOption(CLI::App* app,
                         std::optional<std::string>& deflection) {
  // The option keeps the text as typed; the parse here only decides whether to accept it, and its
  // result is dropped.
  app->add_option("--deflection", deflection,
                  "triangulation of STEP solids: largest distance (m) and "
                  "angle (rad), default 0.0001,0.1")
      ->check(CLI::Validator(
          [](std::string& text) {
            return ParseStepDeflection(text)
                       ? std::string()
                       : "needs two positive numbers, LINEAR,ANGULAR "
                         "(metres and radians), not '" +
                             text + "'";
          },
          ""))
      ->type_name("LINEAR,ANGULAR");
}

// The option has no default of its own, so `water_density` must already hold the value meant for a
// run without it. Both limits are inclusive. The help and the message spell out 900 and 1300, so
// they must follow any change to the two constants.
void AddWaterDensityOption(CLI::App* app, double& water_density) {
  app->add_option("--water-density", water_density,
                  "density of the water, kg/m^3, from 900 (fresh water) to "
                  "1300 (brine) (default 1025)")
      ->check(CLI::Validator(
          [](std::string& text) {
            const std::optional<double> value = PositiveDecimal(text);
            return value && *value >= kLowestWaterDensity &&
                           *value <= kHighestWaterDensity
                       ? std::string()
                       : "must be a density from 900 (fresh water) to 1300 "
                         "(brine) kg/m^3, not '" +
                             text + "'";
          },
          ""))
      ->type_name("KG_PER_M3");
}

void CheckWithinReach(const std::string& option, double value, double reach,
                      const std::string& unit) {
  // A value exactly at `reach` passes, and a NaN fails the comparison and so is refused. `value`
  // and `reach` must be in the same unit, the one `unit` names, as nothing is converted. Only the
  // message is rounded: a reach of 1234.5678 reads "1234.57".
  if (std::abs(value) <= reach) return;
  char text[80];
  std::snprintf(text, sizeof text, "%.6g %s", reach, unit.c_str());
  throw UsageError{
      option + " lies too far from the geometry: at most " + text +
      " either way (100 times the diagonal of its box, beyond where it lies)."};
}

void AddShipAxesOptions(CLI::App* app, std::string& forward, std::string& up,
                        const std::string& forward_help,
                        const std::string& up_help) {
  app->add_option("--forward", forward, forward_help)
      ->check(OneOf({"+x", "-x"}))
      ->type_name("+x|-x");
  app->add_option("--up", up, up_help)
      ->check(OneOf({"+z", "+y"}))
      ->type_name("+z|+y");
}

// Negative heights are accepted, since K may lie below the origin. The number is stored as typed,
// so the caller has to convert it from the report unit, and an empty `keel_z` means the option was
// not given.
void AddKeelOption(CLI::App* app, std::optional<double>& keel_z) {
  app->add_option("--keel-z", keel_z,
                  "height of the baseline K along the up axis, in the length "
                  "unit of --units (default: the lowest point)")
      ->check(Finite("a number"))
      ->type_name("Z");
}

// Expects words that passed the checks in AddShipAxesOptions. It reports no error: anything but
// "+x" counts as "-x", and anything but "+y" as "+z".
ShipAxes ShipAxesOf(const std::string& forward, const std::string& up) {
  ShipAxes axes;
  axes.forward_sign = forward == "+x" ? 1 : -1;
  axes.up = up == "+y" ? ShipAxes::Up::kY : ShipAxes::Up::kZ;
  return axes;
}

}  // namespace tarvenholm
