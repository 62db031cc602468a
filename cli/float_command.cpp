#include "cli/float_command.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "base/atomic_file.h"
#include "base/error.h"
#include "cli/body_drawing.h"
#include "cli/command_line.h"
#include "cli/pipeline.h"
#include "drawing/svg_drawing.h"
#include "report/number_format.h"

namespace tarvenholm {

namespace {

// "LINEAR,ANGULAR", both positive finite numbers; nothing otherwise.
std::optional<StepDeflection> ParseDeflection(const std::string& text) {
  auto number = [](const std::string& part, double& value) {
    if (part.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(part.c_str(), &end);
    return errno == 0 && end == part.c_str() + part.size() &&
           std::isfinite(value) && value > 0;
  };
  const size_t comma = text.find(',');
  double linear = 0, angular = 0;
  if (comma == std::string::npos || !number(text.substr(0, comma), linear) ||
      !number(text.substr(comma + 1), angular)) {
    return std::nullopt;
  }
  return StepDeflection{linear, angular};
}

std::string ComponentScaleError(const LoadedInput& input,
                                const std::string& component, double scale) {
  char figure[40];
  std::snprintf(figure, sizeof figure, "%.15g", scale);
  return InputName(input) + ": component \"" + component +
         "\" is placed with a scale of " + figure +
         "; float needs unscaled placements, since the measured volume is "
         "not scaled with the geometry.";
}

// The bodies to float: each measured record, with its geometry placed in
// the assembly's coordinates, or as a point body at its centroid.
FloatInput BuildFloatInput(const MeasuredRun& run, BodyGeometry& geometry,
                           double water_density) {
  FloatInput floating;
  floating.MassCenter = run.measurement.totals.MassCenter;
  floating.WaterDensity = water_density;
  for (const MeasuredBody& record : run.measurement.bodies) {
    FloatBody body;
    body.Name = record.component;
    body.Mass = record.record.Mass;
    body.Volume = record.record.Volume;
    body.Centroid = record.record.Centroid;
    if (record.simulated) {
      const std::vector<double>& xform = record.transform;
      const double scale = xform.size() > 12 ? xform[12] : 1;
      if (scale != 1) {
        throw Error(ErrorKind::kBadInput,
                    ComponentScaleError(run.input, record.component, scale));
      }
      body.Geometry = geometry.Placed(record);
    }
    floating.Bodies.push_back(std::move(body));
  }
  return floating;
}

std::string DrawingText(const FloatInput& floating, const FloatReport& report,
                        const Vector3& center_of_volume) {
  DrawingInput drawing;
  drawing.center_of_mass = report.result.CenterOfMass;
  drawing.center_of_volume = center_of_volume;
  drawing.waterline = DrawingWaterline{report.result.WaterplaneZ,
                                       report.result.CenterOfBuoyancy};
  for (const FloatBody& body : floating.Bodies) {
    drawing.bodies.push_back(
        BodyOutline(body.Name, body.Geometry, body.Centroid));
  }
  return BodyDrawingSvg(drawing, report.units_index, report.decimals);
}

std::string JoinNames(const FloatInput& floating,
                      const std::vector<size_t>& indices) {
  std::string names;
  for (size_t k = 0; k < indices.size(); ++k) {
    if (k > 0) names += k + 1 == indices.size() ? " and " : ", ";
    names += floating.Bodies[indices[k]].Name;
  }
  return names;
}

std::vector<std::string> Notes(const FloatInput& floating,
                               const FloatReport& report,
                               const std::string& decimal_symbol) {
  const FloatResult& r = report.result;
  const DisplayUnits units = DisplayUnitsOf(report.units_index);
  std::vector<std::string> notes;
  for (size_t i : r.SubmergedPointBodies) {
    notes.push_back(floating.Bodies[i].Name +
                    " has no geometry to cut at the waterplane: its centroid "
                    "lies below the water, so its whole volume counts as "
                    "submerged.");
  }
  for (size_t i : r.DryPointBodies) {
    notes.push_back(floating.Bodies[i].Name +
                    " has no geometry to cut at the waterplane: its centroid "
                    "lies above the water, so it counts as dry.");
  }
  if (r.AtPointBodyJump) {
    const bool one = r.JumpBodies.size() == 1;
    notes.push_back(
        "no waterplane displaces the mass exactly: it falls inside the jump "
        "that " +
        JoinNames(floating, r.JumpBodies) + " (no geometry) make" +
        (one ? "s in the submerged volume at its centroid"
             : " in the submerged volume at their centroids") +
        ", so the draft given is the draft at that jump, where the "
        "displacement is " +
        FormatNumber(r.Displacement * units.mass, report.decimals,
                     decimal_symbol) +
        " " + units.mass_name + ".");
  }
  return notes;
}

}  // namespace

CLI::App* AddFloatCommand(CLI::App& app, FloatArgs& a) {
  CLI::App* cmd = app.add_subcommand(
      "float",
      "Float the measured assembly level in still water: draft, centre of "
      "buoyancy and metacentric heights.");
  AddFileAndSelection(cmd, a.file, a.select);
  AddTraversalFlags(cmd, a.suppressed, a.lightweight);
  AddGeometryOptions(cmd, a.density, a.mesh_units);
  cmd->add_option("--water-density", a.water_density,
                  "density of the water, kg/m^3 (default 1025)")
      ->check(Positive())
      ->type_name("KG_PER_M3");
  cmd->add_option("--draft", a.draft,
                  "report at this depth of the waterplane above the lowest "
                  "point, in the length unit of --units, instead of solving")
      ->check(Positive())
      ->type_name("T");
  cmd->add_option("--deflection", a.deflection,
                  "triangulation of STEP solids: largest distance (m) and "
                  "angle (rad), default 0.0001,0.1")
      ->check(CLI::Validator(
          [](std::string& text) {
            return ParseDeflection(text)
                       ? std::string()
                       : "needs two positive numbers, LINEAR,ANGULAR "
                         "(metres and radians), not '" +
                             text + "'";
          },
          ""))
      ->type_name("LINEAR,ANGULAR");
  AddReportUnits(cmd, a.units, a.decimals);
  cmd->add_option("--format", a.format, "output format")
      ->check(OneOf({"text", "json"}))
      ->type_name("text|json");
  cmd->add_option("--svg", a.svg,
                  "draw the side and front views with the waterline, B and G")
      ->type_name("OUT.svg");
  cmd->add_flag("--strict", a.strict,
                "refuse a STEP part with no solid or closed shell instead of "
                "floating it as a component without a body");
  return cmd;
}

std::string FloatText(const FloatReport& report,
                      const std::string& decimal_symbol,
                      const std::string& line_end) {
  const DisplayUnits units = DisplayUnitsOf(report.units_index);
  const double length = units.length;
  const std::string& length_name = units.length_name;
  const FloatResult& r = report.result;

  std::string text;
  auto line = [&](const std::string& name, double value, double factor,
                  const std::string& unit) {
    text += name + " = " +
            FormatNumber(value * factor, report.decimals, decimal_symbol) +
            " " + unit + line_end;
  };
  auto lengths = [&](const std::string& name, const Vector3& v, bool z) {
    line(name + " X", v.X, length, length_name);
    line(name + " Y", v.Y, length, length_name);
    if (z) line(name + " Z", v.Z, length, length_name);
  };
  auto gap = [&] { text += line_end; };

  line("Draft", r.Draft, length, length_name);
  line("Waterplane Z", r.WaterplaneZ, length, length_name);
  gap();
  line("Submerged volume", r.SubmergedVolume, units.volume, units.volume_name);
  line("Displacement", r.Displacement, units.mass, units.mass_name);
  line("Mass", r.Mass, units.mass, units.mass_name);
  gap();
  lengths("Center of buoyancy", r.CenterOfBuoyancy, true);
  lengths("Center of mass", r.CenterOfMass, true);
  lengths("G to B", r.GToB, false);
  gap();
  line("Waterplane area", r.WaterplaneArea, units.area, units.area_name);
  lengths("Center of flotation", r.CenterOfFlotation, false);
  gap();
  line("KB", r.KB, length, length_name);
  line("KG", r.KG, length, length_name);
  line("BM transverse", r.BMTransverse, length, length_name);
  line("BM longitudinal", r.BMLongitudinal, length, length_name);
  line("GM transverse", r.GMTransverse, length, length_name);
  line("GM longitudinal", r.GMLongitudinal, length, length_name);
  return text;
}

std::string FloatJson(const FloatReport& report) {
  using Json = nlohmann::ordered_json;
  auto vec = [](const Vector3& v) { return Json::array({v.X, v.Y, v.Z}); };
  const FloatResult& r = report.result;
  Json doc;
  doc["document"] = report.document;
  doc["water_density_kg_m3"] = report.water_density;
  doc["draft_m"] = r.Draft;
  doc["waterplane_z_m"] = r.WaterplaneZ;
  doc["keel_z_m"] = r.KeelZ;
  doc["submerged_volume_m3"] = r.SubmergedVolume;
  doc["displacement_kg"] = r.Displacement;
  doc["mass_kg"] = r.Mass;
  doc["center_of_buoyancy_m"] = vec(r.CenterOfBuoyancy);
  doc["center_of_mass_m"] = vec(r.CenterOfMass);
  doc["g_to_b_m"] = vec(r.GToB);
  doc["waterplane_area_m2"] = r.WaterplaneArea;
  doc["center_of_flotation_m"] = vec(r.CenterOfFlotation);
  doc["kb_m"] = r.KB;
  doc["kg_m"] = r.KG;
  doc["bm_transverse_m"] = r.BMTransverse;
  doc["bm_longitudinal_m"] = r.BMLongitudinal;
  doc["gm_transverse_m"] = r.GMTransverse;
  doc["gm_longitudinal_m"] = r.GMLongitudinal;
  doc["at_point_body_jump"] = r.AtPointBodyJump;
  return doc.dump(2) + "\n";
}

int RunFloat(const FloatArgs& a, std::ostream& out, std::ostream& err,
             const ConsoleEnvironment& env) {
  std::optional<StepDeflection> deflection;
  if (a.deflection) deflection = ParseDeflection(*a.deflection);

  PipelineOptions options = PipelineOptionsOf(a);
  // Floating changes nothing in the model: no marker.
  options.flags.marker = false;
  options.geometry = true;
  options.deflection = deflection;
  const MeasuredRun run = LoadAndMeasure(options, err, env);
  const Measurement& m = run.measurement;
  const LoadedInput& input = run.input;

  BodyGeometry geometry(run);
  const FloatInput floating = BuildFloatInput(run, geometry, a.water_density);

  FloatReport report;
  report.document = m.document;
  report.units_index = m.units_index;
  report.decimals = m.decimals;
  report.water_density = a.water_density;
  try {
    if (a.draft) {
      const double metres_per_unit = 1 / DisplayUnitsOf(m.units_index).length;
      report.result = EvaluateAtDraft(floating, *a.draft * metres_per_unit);
    } else {
      report.result = SolveFloating(floating);
    }
  } catch (const Error& error) {
    throw Error(error.kind(), InputName(input) + ": " + error.what(),
                error.cause());
  }

  const std::string text =
      a.format == "json" ? FloatJson(report)
                         : FloatText(report, env.decimal_symbol, env.line_end);
  if (!a.svg.empty()) {
    WriteFileAtomically(a.svg,
                        DrawingText(floating, report, m.totals.VolumeCenter),
                        "write the drawing");
  }
  out << text;
  // Output that cannot be written ends the run here; the console host
  // says why.
  if (!out.flush()) return kExitFailure;
  WriteNotes(run, err);
  for (const std::string& note : Notes(floating, report, env.decimal_symbol)) {
    err << "tarvenholm: note: " << note << "\n";
  }
  if (a.mesh_units && input.kind != InputKind::kStl) {
    err << "tarvenholm: note: --mesh-units applies to bare STL files only; "
           "the meshes of an assembly file carry their own units.\n";
  }
  const bool step_input =
      !a.file.empty() && InputKindOf(a.file) == InputKind::kStep;
  if (deflection && !step_input && !geometry.ReadStep()) {
    err << "tarvenholm: note: --deflection applies to STEP solids only; "
           "this run triangulated none.\n";
  }
  return kExitSuccess;
}

}  // namespace tarvenholm
