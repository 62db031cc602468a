#include "cli/console_host.h"

#include <CLI/CLI.hpp>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "addin/application.h"
#include "addin/settings.h"
#include "base/error.h"
#include "base/transform.h"
#include "base/version.h"
#include "cli/command_line.h"
#include "cli/discarding_settings_store.h"
#include "cli/float_command.h"
#include "cli/hosted_addin.h"
#include "cli/input_files.h"
#include "cli/measurement.h"
#include "cli/progress_line.h"
#include "drawing/svg_drawing.h"
#include "formats/assembly_file.h"
#include "host/sim/sim_model.h"
#include "report/number_format.h"
#include "report/unit_tables.h"

namespace tarvenholm {

namespace fs = std::filesystem;

namespace {

// A command-line mistake found after parsing: exit status 2.
struct UsageError {
  std::string message;
};

// --- measure ---

struct MeasureArgs {
  std::string file;
  std::vector<std::string> select;
  bool select_given = false;
  std::optional<std::string> units;
  std::optional<int> decimals;
  std::optional<bool> suppressed;
  std::optional<bool> lightweight;
  std::optional<bool> marker;
  bool list = false;
  std::string format = "text";
  std::string save;
  std::optional<double> density;
  std::optional<std::string> mesh_units;
  std::string svg;
};

void CheckMeasureUsage(const MeasureArgs& a) {
  if (!a.save.empty()) {
    if (a.file.empty()) {
      throw UsageError{
          "--save needs a JSON assembly file; the built-in sample cannot be "
          "saved."};
    }
    const InputKind kind = InputKindOf(a.file);
    if (kind == InputKind::kStep || kind == InputKind::kStl) {
      throw UsageError{
          "--save needs a JSON assembly file; " + a.file + " is " +
          (kind == InputKind::kStep ? "a STEP file." : "an STL mesh.")};
    }
  }
  if (a.list && a.format != "text") {
    throw UsageError{"--list goes with the text format only."};
  }
}

// Puts the document density the file gave back in place of --density, on
// the assembly and on every part that inherited it, so a save writes only
// what the measurement changed.
void RestoreDensity(const LoadedInput& input, const SimSession& session) {
  if (input.model.density == input.input_density) return;
  session.document->SetDensity(input.input_density);
  std::vector<const SimNode*> stack;
  if (input.model.root) stack.push_back(&*input.model.root);
  while (!stack.empty()) {
    const SimNode* node = stack.back();
    stack.pop_back();
    for (const SimNode& child : node->children) stack.push_back(&child);
    if (node->density) continue;
    SimComponentPtr component = session.Component(node->name);
    if (component && component->Document() &&
        component->Document() != session.document) {
      component->Document()->SetDensity(input.input_density);
    }
  }
}

std::string DrawingText(const Measurement& m, const LoadedInput& input) {
  const UnitTables tables = BuildUnitTables();
  const size_t u = static_cast<size_t>(m.units_index);
  const double factor = tables.UnitFactors.at(u);
  const int16_t decimals = m.decimals;

  DrawingInput drawing;
  drawing.center_of_mass = m.totals.MassCenter;
  drawing.center_of_volume = m.totals.VolumeCenter;
  std::map<std::string, TriangleList> read;  // by source, read once
  for (const MeasuredBody& body : m.bodies) {
    DrawingBody outline;
    outline.name = body.component;
    const TriangleList* triangles = nullptr;
    auto known = input.meshes.find(body.component);
    if (known != input.meshes.end()) {
      triangles = &known->second;
    } else if (body.sim_component && body.sim_component->Body()) {
      const SimBodySource& source = body.sim_component->Body()->Source();
      const std::string key =
          source.kind + "\n" + source.path + "\n" + source.units;
      auto it = read.find(key);
      if (it == read.end()) {
        it = read.emplace(key, ReadBodyGeometry(source)).first;
      }
      triangles = &it->second;
    }
    if (triangles && !triangles->empty() && body.sim_component) {
      const std::vector<double>& xform = body.sim_component->Transform();
      outline.vertices.reserve(triangles->size() * 3);
      for (const Triangle& t : *triangles) {
        for (Vector3 p : {t.A, t.B, t.C}) {
          TransformPoint(p, xform);
          outline.vertices.push_back(p);
        }
      }
    } else {
      outline.vertices.push_back(body.record.Centroid);
    }
    drawing.bodies.push_back(std::move(outline));
  }
  DrawingUnits units;
  units.format = [factor, decimals](double metres) {
    return FormatNumber(metres * factor, decimals, ".");
  };
  units.name = kUnitWords[u];
  units.metres_per_unit = 1 / factor;
  return DrawSvg(drawing, units);
}

void WriteFile(const std::string& path, const std::string& text,
               const std::string& what) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file << text;
  if (file) file.close();
  if (!file) {
    throw Error(ErrorKind::kIo, path + ": cannot write the " + what + ": " +
                                    std::strerror(errno) + ".");
  }
}

int RunMeasure(const MeasureArgs& a, std::ostream& out, std::ostream& err,
               const ConsoleEnvironment& env) {
  CheckMeasureUsage(a);

  InputOptions options;
  options.density = a.density;
  if (a.mesh_units) options.mesh_units = MeshUnitOf(*a.mesh_units);
  if (a.select_given) options.select = a.select;
  options.keep_geometry = !a.svg.empty();
  ProgressLine progress(err, env.stderr_is_terminal);
  const LoadedInput input = LoadInput(a.file, options, progress);

  SimSession session = BuildSimSession(input.model);
  session.host->SetRecording(false);

  RunFlags flags;
  flags.units = a.units;
  flags.decimals = a.decimals;
  flags.suppressed = a.suppressed;
  flags.lightweight = a.lightweight;
  flags.marker = a.marker;
  const Measurement m = MeasureWithAddin(session, flags, env);

  std::string text;
  if (a.format == "json") {
    text = JsonOutput(m);
  } else if (a.format == "csv") {
    text = CsvOutput(m, env.line_end);
  } else {
    text = TextOutput(m, a.list, env.line_end);
  }

  // The drawing goes to a file beside its place first, so that a failed
  // save leaves neither.
  std::string drawing_temporary;
  if (!a.svg.empty()) {
    drawing_temporary = a.svg + ".writing";
    WriteFile(drawing_temporary, DrawingText(m, input), "drawing");
  }
  if (!a.save.empty()) {
    try {
      RestoreDensity(input, session);
      SaveAssemblyFile(*session.document, a.save);
    } catch (...) {
      if (!drawing_temporary.empty()) {
        std::error_code ignored;
        fs::remove(drawing_temporary, ignored);
      }
      throw;
    }
  }
  if (!drawing_temporary.empty()) {
    std::error_code error;
    fs::rename(drawing_temporary, a.svg, error);
    if (error) {
      fs::remove(a.svg, error);
      fs::rename(drawing_temporary, a.svg, error);
    }
    if (error) {
      throw Error(ErrorKind::kIo, a.svg + ": cannot write the drawing: " +
                                      error.message() + ".");
    }
  }

  out << text;
  out.flush();
  if (a.mesh_units && input.kind != InputKind::kStl) {
    err << "tarvenholm: note: --mesh-units applies to bare STL files only; "
           "the meshes of an assembly file carry their own units.\n";
  }
  return kExitSuccess;
}

// --- options ---

struct OptionsArgs {
  std::optional<std::string> units;
  std::optional<int> decimals;
  std::optional<std::string> suppressed;
  std::optional<std::string> lightweight;
  std::optional<std::string> coordsys;

  bool Any() const {
    return units || decimals || suppressed || lightweight || coordsys;
  }
};

std::string SettingsText(const PublicVars& vars, const std::string& line_end) {
  const std::pair<const char*, int16_t> values[] = {
      {"Lightweight", vars.UseLightweight},
      {"Suppressed", vars.UseSuppressed},
      {"CoordSys", vars.ShowCoordSys},
      {"Units", vars.UnitsIndex},
      {"Decimals", vars.DecimalPlaces}};
  std::string text;
  for (const auto& [key, value] : values) {
    text += std::string(key) + "=" + Int16ToSettingText(value) + line_end;
  }
  return text;
}

int RunOptions(const OptionsArgs& a, std::ostream& out,
               const ConsoleEnvironment& env) {
  UserSettingsStore user_store;
  DiscardingSettingsStore read_only(user_store);
  SettingsStore& store = a.Any() ? static_cast<SettingsStore&>(user_store)
                                 : static_cast<SettingsStore&>(read_only);
  HostedAddin addin(store, env.decimal_symbol);
  auto host = std::make_shared<SimApplication>(std::make_shared<SimHost>());
  addin.Connect(host);

  if (a.Any()) {
    addin.Pick(kOptionsItem);
    OptionsDlg* dialog = addin.App().OptionsDialog();
    if (!dialog || !dialog->IsOpen()) {
      throw Error(ErrorKind::kBadInput,
                  "The options dialog did not open on the command.");
    }
    OptionsControls& c = *dialog->Controls();
    auto check = [](CheckBox& box, const std::optional<std::string>& word) {
      if (word) box.SetValue(*word == "on" ? 1 : 0);
    };
    check(c.chkLightweight, a.lightweight);
    check(c.chkSuppressed, a.suppressed);
    check(c.chkCoordSys, a.coordsys);
    if (a.units) c.cbxUnits.SetSelectedIndex(UnitIndexOf(*a.units));
    if (a.decimals) c.txtDecimals.SetText(std::to_string(*a.decimals));
    addin.RaiseShownError();
    c.btnOK.Click();
    addin.RaiseShownError();
  }
  const std::string text = SettingsText(addin.Vars(), env.line_end);
  addin.Disconnect();
  out << text;
  out.flush();
  return kExitSuccess;
}

// --- the command line ---

std::string Footer() {
  std::string footer =
      "Files: a JSON assembly file, a STEP assembly (.step, .stp), or an STL "
      "mesh (.stl) measured as a one-part assembly. Without a file, the "
      "built-in sample yacht is measured.";
  if (!StepSupported()) {
    footer +=
        "\nThis build cannot read STEP files: they need OpenCASCADE, which "
        "only the Linux build has.";
  }
#ifdef _WIN32
  footer += "\nSettings: " + SettingsPath() +
            "\\Startup, shared with the add-in; only 'tarvenholm options' "
            "writes them.";
#else
  footer += std::string("\nSettings: ${XDG_CONFIG_HOME:-$HOME/.config}/") +
            kSettingsApp +
            "/settings.ini; only 'tarvenholm options' writes "
            "them.";
#endif
  return footer;
}

}  // namespace

std::string LocaleDecimalSymbol() {
  std::string symbol = ".";
  if (std::setlocale(LC_NUMERIC, "") != nullptr) {
    const std::lconv* conventions = std::localeconv();
    if (conventions && conventions->decimal_point &&
        conventions->decimal_point[0] != '\0') {
      symbol = conventions->decimal_point;
    }
  }
  std::setlocale(LC_NUMERIC, "C");
  return symbol;
}

int RunConsoleHost(const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err, const ConsoleEnvironment& env) {
  CLI::App app{
      "Mass properties with the centre of volume, by the Tarvenholm add-in "
      "running on a simulated host.",
      "tarvenholm"};
  app.set_version_flag("--version",
                       std::string("tarvenholm ") + TARVENHOLM_VERSION);
  app.require_subcommand(1, 1);
  app.footer(Footer());

  MeasureArgs measure_args;
  CLI::App* measure = app.add_subcommand(
      "measure", "Measure an assembly and print the report the dialog shows.");
  AddFileAndSelection(measure, measure_args.file, measure_args.select);
  AddReportUnits(measure, measure_args.units, measure_args.decimals);
  AddTraversalFlags(measure, measure_args.suppressed, measure_args.lightweight);
  AddFlagPair(measure, "marker", measure_args.marker,
              "mark the centre of volume in the model",
              "do not mark or move the centre of volume");
  measure->add_flag("--list", measure_args.list,
                    "print the dialog's list of measured items first");
  measure->add_option("--format", measure_args.format, "output format")
      ->check(OneOf({"text", "json", "csv"}))
      ->type_name("text|json|csv");
  measure
      ->add_option("--save", measure_args.save,
                   "write the assembly file back with the changes the "
                   "measurement made")
      ->type_name("OUT.json");
  AddGeometryOptions(measure, measure_args.density, measure_args.mesh_units);
  measure
      ->add_option("--svg", measure_args.svg,
                   "draw the measured bodies and centres in three views")
      ->type_name("OUT.svg");

  OptionsArgs options_args;
  CLI::App* options = app.add_subcommand(
      "options",
      "Show the stored defaults, or change them through the options dialog.");
  AddReportUnits(options, options_args.units, options_args.decimals);
  struct Switch {
    const char* name;
    std::optional<std::string>* target;
    const char* help;
  };
  for (const Switch& s :
       {Switch{"--suppressed", &options_args.suppressed,
               "whether suppressed components are measured"},
        Switch{"--lightweight", &options_args.lightweight,
               "whether lightweight components are measured"},
        Switch{"--coordsys", &options_args.coordsys,
               "whether the centre of volume is marked in the model"}}) {
    options->add_option(s.name, *s.target, s.help)
        ->check(OneOf({"on", "off"}))
        ->type_name("on|off");
  }

  if (!args.empty() && !args[0].empty() && args[0][0] != '-' &&
      args[0] != "measure" && args[0] != "options" && args[0] != "float") {
    err << "tarvenholm: unknown command '" << args[0]
        << "' (the commands are measure, options and float)\n"
        << "Try 'tarvenholm --help' for more information.\n";
    return kExitUsage;
  }

  FloatArgs float_args;
  CLI::App* float_command = AddFloatCommand(app, float_args);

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
    err << "tarvenholm: " << e.what() << "\n"
        << "Try 'tarvenholm --help' for more information.\n";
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
    return RunOptions(options_args, out, env);
  } catch (const UsageError& e) {
    err << "tarvenholm: " << e.message << "\n"
        << "Try 'tarvenholm --help' for more information.\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    err << "tarvenholm: " << e.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace tarvenholm
