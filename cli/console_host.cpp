#include "cli/console_host.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <optional>
#include <string>

#include "addin/settings.h"
#include "app/hosted_addin.h"
#include "app/input_files.h"
#include "base/version.h"
#include "cli/command_line.h"
#include "cli/float_command.h"
#include "cli/hydrostatics_command.h"
#include "cli/measure_command.h"
#include "cli/options_command.h"
#include "cli/stability_command.h"

namespace tarvenholm {

namespace {

constexpr const char* kCommands[] = {"measure", "options", "float",
                                     "hydrostatics", "stability"};

bool IsCommand(const std::string& word) {
  for (const char* command : kCommands) {
    if (word == command) return true;
  }
  return false;
}

// Where the stored defaults live, for the help of every command.
std::string SettingsFooter() {
#ifdef _WIN32
  return "Settings: " + SettingsPath() +
         "\\Startup, shared with the add-in; only 'tarvenholm options' "
         "writes them.";
#else
  return std::string("Settings: ${XDG_CONFIG_HOME:-$HOME/.config}/") +
         kSettingsApp + "/settings.ini; only 'tarvenholm options' writes them.";
#endif
}

// What the commands that read an assembly take, and where the settings are.
std::string FilesFooter() {
  std::string footer =
      "Files: a JSON assembly file, a STEP assembly (.step, .stp), or an STL "
      "mesh (.stl) measured as a one-part assembly. Without a file, the "
      "built-in sample yacht is measured.";
  if (!StepSupported()) {
    footer +=
        "\nThis build cannot read STEP files: they need OpenCASCADE, which "
        "only the Linux build has.";
  }
  return footer + "\n" + SettingsFooter();
}

// What each exit status means, as the help's closing section.
constexpr char kExitStatusSection[] =
    "Exit status:\n"
    "  0  success\n"
    "  1  a failed measurement or bad input: a file, a mesh, the settings, a "
    "component name the file does not have, an output that cannot be "
    "written or would overwrite an input\n"
    "  2  a malformed command line, two outputs on one file included";

// Examples of the commands: what each does, then the command line.
constexpr char kExamplesSection[] =
    "Examples:\n"
    "  The report of an assembly file, as the add-in's dialog shows it:\n"
    "    tarvenholm measure boat.json\n"
    "  A bare STL mesh drawn in millimetres, reported in millimetres:\n"
    "    tarvenholm measure hull.stl --mesh-units mm --units mm --svg "
    "hull.svg\n"
    "  An assembly file made by another program, read from a pipe:\n"
    "    make-boat | tarvenholm measure - --format json\n"
    "  Where the assembly floats, with a drawing of the position:\n"
    "    tarvenholm float boat.json --svg float.svg\n"
    "  The hydrostatic table from 0.1 to 1.5 m of draft, as CSV:\n"
    "    tarvenholm hydrostatics boat.json --drafts 0.1:1.5:0.1 --format "
    "csv\n"
    "  The righting-lever curve every 5 degrees to 90, drawn:\n"
    "    tarvenholm stability boat.json --heel 0:90:5 --svg gz.svg\n"
    "  Millimetres and two decimals from now on, for the add-in too:\n"
    "    tarvenholm options --units mm --decimals 2";

// The help's closing sections under `first`.
std::string HelpFooter(const std::string& first) {
  return first + "\n\n" + kExamplesSection + "\n\n" + kExitStatusSection;
}

// A usage error as its one line: the message, without a closing full stop
// or line breaks of its own, and where to look: the help of `command`, or
// the program's when it is empty.
std::string UsageLine(std::string message, const std::string& command) {
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!message.empty() && (message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  const std::string help = command.empty()
                               ? "tarvenholm --help"
                               : "tarvenholm " + command + " --help";
  return "tarvenholm: " + message + "; try '" + help + "'\n";
}

// The mistake in the words before the command, when there is one: no
// command at all, or an option the program itself does not take (CLI11
// would only say that a command is required).
std::optional<std::string> TopLevelMistake(
    const std::vector<std::string>& args) {
  if (args.empty()) {
    return std::string(
        "a command is required: measure, options, float, hydrostatics or "
        "stability");
  }
  const std::string& first = args[0];
  if (IsCommand(first) || first == "-h" || first == "--help" ||
      first == "--version")
    return std::nullopt;
  if (first.size() > 1 && first[0] == '-') {
    return "unknown option '" + first +
           "' (before a command only --help and --version are taken)";
  }
  return "unknown command '" + first +
         "' (the commands are measure, options, float, hydrostatics and "
         "stability)";
}

}  // namespace

// Briefly adopts the user's numeric locale to read its decimal symbol, and keeps "." when that
// locale cannot be set. The locale belongs to the whole process, so no other thread should be
// reading or writing numbers meanwhile.
std::string LocaleDecimalSymbol() {
  std::string symbol = ".";
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const std::lconv* conventions = std::localeconv();
    if (conventions && conventions->decimal_point &&
        conventions->decimal_point[0] != '\0') {
      // Copied before the next setlocale call, which may overwrite what localeconv returned.
      symbol = conventions->decimal_point;
    }
  }
  // Leaves the "C" locale in force, whose decimal point is what strtod needs to read "0.5" in
  // full.
  std::setlocale(LC_NUMERIC, "C");
  return symbol;
}

namespace {

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err, const ConsoleEnvironment& env) {
  CLI::App app{
      "Mass properties with the centre of volume, by the Tarvenholm add-in "
      "running on a simulated host.",
      "tarvenholm"};
  app.set_version_flag("--version",
                       std::string("tarvenholm ") + TARVENHOLM_VERSION);
  app.require_subcommand(1, 1);
  // "/data/boat.json" is a path on every system, never an option; the
  // commands take this from the program.
  app.allow_windows_style_options(false);
  app.footer(HelpFooter(FilesFooter()));

  if (const std::optional<std::string> mistake = TopLevelMistake(args)) {
    err << UsageLine(*mistake, "");
    return kExitUsage;
  }
  const std::string command = args[0][0] == '-' ? "" : args[0];

  MeasureArgs measure_args;
  CLI::App* measure = AddMeasureCommand(app, measure_args);
  OptionsArgs options_args;
  AddOptionsCommand(app, options_args)->footer(HelpFooter(SettingsFooter()));

  FloatArgs float_args;
  CLI::App* float_command = AddFloatCommand(app, float_args);
  HydrostaticsArgs hydrostatics_args;
  CLI::App* hydrostatics = AddHydrostaticsCommand(app, hydrostatics_args);
  StabilityArgs stability_args;
  CLI::App* stability = AddStabilityCommand(app, stability_args);

  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kExitSuccess;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return kExitSuccess;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << "\n";
    return kExitSuccess;
  } catch (const CLI::ParseError& e) {
    err << UsageLine(e.what(), command);
    return kExitUsage;
  }

  try {
    if (measure->parsed()) {
      measure_args.select_given = measure->count("--select") > 0;
      return RunMeasure(measure_args, out, err, env);
    }
    if (float_command->parsed()) {
      float_args.select_given = float_command->count("--select") > 0;
      return RunFloat(float_args, out, err, env);
    }
    if (hydrostatics->parsed()) {
      hydrostatics_args.select_given = hydrostatics->count("--select") > 0;
      return RunHydrostatics(hydrostatics_args, out, err, env);
    }
    if (stability->parsed()) {
      stability_args.select_given = stability->count("--select") > 0;
      return RunStability(stability_args, out, err, env);
    }
    return RunOptions(options_args, out, env);
  } catch (const UsageError& e) {
    err << UsageLine(e.message, command);
    return kExitUsage;
  } catch (const std::exception& e) {
    err << "tarvenholm: " << e.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace

int RunConsoleHost(const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err, const ConsoleEnvironment& env) {
  const int status = RunCommandLine(args, out, err, env);
  // Buffered output may fail only when it is flushed, after the command has already reported
  // success.
  if (out.flush()) return status;
  // Stays 0 when the environment supplies no way to ask for the cause, and the message then says
  // only that the stream failed.
  const int cause = env.output_error ? env.output_error() : 0;
  // The reader went away (`tarvenholm measure | head -1`): nothing to say
  // to anyone. Where SIGPIPE is in force it has ended the program already.
  if (cause == EPIPE) return kExitFailure;
  err << "tarvenholm: cannot write the output: "
      << (cause != 0 ? std::strerror(cause) : "the stream failed") << ".\n";
  return kExitFailure;
}

}  // namespace tarvenholm
