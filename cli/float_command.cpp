#include "cli/float_command.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "base/error.h"
#include "base/transform.h"
#include "cli/command_line.h"
#include "cli/hosted_addin.h"
#include "cli/input_files.h"
#include "cli/progress_line.h"
#include "drawing/svg_drawing.h"
#include "host/sim/sim_model.h"
#include "report/number_format.h"
#include "report/unit_tables.h"

#ifdef TARVENHOLM_HAVE_STEP
#include "formats/step_reader.h"
#include "host/sim/step_document.h"
#endif

namespace tarvenholm {

namespace fs = std::filesystem;

namespace {

const char* const kAreaUnitNames[3] = {"square inches", "square millimeters",
                                       "square meters"};

// "LINEAR,ANGULAR", both positive finite numbers; nothing otherwise.
std::optional<std::pair<double, double>> ParseDeflection(
    const std::string& text) {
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
  return std::make_pair(linear, angular);
}

// The geometry of the measured bodies, each read once.
class GeometrySource {
 public:
  GeometrySource(const LoadedInput& input,
                 std::optional<std::pair<double, double>> deflection)
      : input_(input), deflection_(deflection) {}

  // The triangles of `record`'s body in its part's coordinates, or null
  // when it has none.
  const TriangleList* Find(const MeasuredBody& record) {
    auto known = input_.meshes.find(record.component);
    if (known != input_.meshes.end()) {
      return known->second.empty() ? nullptr : &known->second;
    }
    if (!record.sim_component || !record.sim_component->Body()) return nullptr;
    const SimBodySource& source = record.sim_component->Body()->Source();
    if (source.path.empty()) return nullptr;
    const std::string key =
        source.kind + "\n" + source.path + "\n" + source.units;
    auto it = read_.find(key);
    if (it == read_.end()) it = read_.emplace(key, Read(source)).first;
    return it->second.empty() ? nullptr : &it->second;
  }

  bool ReadStep() const { return read_step_; }

 private:
  TriangleList Read(const SimBodySource& source) {
#ifdef TARVENHOLM_HAVE_STEP
    if (source.kind == "step") {
      read_step_ = true;
      StepReadOptions options;
      if (deflection_) {
        options.linear_deflection_m = deflection_->first;
        options.angular_deflection_rad = deflection_->second;
      }
      return ReadStepPart(source.path, {}, options).outline;
    }
#endif
    return ReadBodyGeometry(source);
  }

  const LoadedInput& input_;
  std::optional<std::pair<double, double>> deflection_;
  std::map<std::string, TriangleList> read_;
  bool read_step_ = false;
};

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
FloatInput BuildFloatInput(const Measurement& m, const LoadedInput& input,
                           GeometrySource& geometry, double water_density) {
  FloatInput floating;
  floating.MassCenter = m.totals.MassCenter;
  floating.WaterDensity = water_density;
  for (const MeasuredBody& record : m.bodies) {
    FloatBody body;
    body.Name = record.component;
    body.Mass = record.record.Mass;
    body.Volume = record.record.Volume;
    body.Centroid = record.record.Centroid;
    if (record.sim_component) {
      const std::vector<double>& xform = record.sim_component->Transform();
      const double scale = xform.size() > 12 ? xform[12] : 1;
      if (scale != 1) {
        throw Error(ErrorKind::kBadInput,
                    ComponentScaleError(input, record.component, scale));
      }
      if (const TriangleList* triangles = geometry.Find(record)) {
        body.Geometry = *triangles;
        for (Triangle& t : body.Geometry) {
          TransformPoint(t.A, xform);
          TransformPoint(t.B, xform);
          TransformPoint(t.C, xform);
        }
      }
    }
    floating.Bodies.push_back(std::move(body));
  }
  return floating;
}

std::string DrawingText(const FloatInput& floating, const FloatReport& report,
                        const Vector3& center_of_volume) {
  const UnitTables tables = BuildUnitTables();
  const size_t u = static_cast<size_t>(report.units_index);
  const double factor = tables.UnitFactors.at(u);
  const int16_t decimals = report.decimals;
  DrawingInput drawing;
  drawing.center_of_mass = report.result.CenterOfMass;
  drawing.center_of_volume = center_of_volume;
  drawing.waterline = DrawingWaterline{report.result.WaterplaneZ,
                                       report.result.CenterOfBuoyancy};
  for (const FloatBody& body : floating.Bodies) {
    DrawingBody outline;
    outline.name = body.Name;
    if (body.Geometry.empty()) {
      outline.vertices.push_back(body.Centroid);
    } else {
      outline.vertices.reserve(body.Geometry.size() * 3);
      for (const Triangle& t : body.Geometry) {
        outline.vertices.push_back(t.A);
        outline.vertices.push_back(t.B);
        outline.vertices.push_back(t.C);
      }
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

// Writes beside the destination, then moves into place, so a failed write
// leaves no half drawing.
void WriteFileInPlace(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".writing";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (file) file << text;
    if (file) file.close();
    if (!file) {
      const std::string reason = std::strerror(errno);
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw Error(ErrorKind::kIo,
                  path + ": cannot write the drawing: " + reason + ".");
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) {
    fs::remove(path, error);
    fs::rename(temporary, path, error);
  }
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw Error(ErrorKind::kIo,
                path + ": cannot write the drawing: " + error.message() + ".");
  }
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
  const UnitTables tables = BuildUnitTables();
  const size_t u = static_cast<size_t>(report.units_index);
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
        FormatNumber(r.Displacement * tables.UnitFactors.at(3 + u),
                     report.decimals, decimal_symbol) +
        " " + tables.MassUnitNames.at(u) + ".");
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
  return cmd;
}

std::string FloatText(const FloatReport& report,
                      const std::string& decimal_symbol,
                      const std::string& line_end) {
  const UnitTables tables = BuildUnitTables();
  const size_t u = static_cast<size_t>(report.units_index);
  const double length = tables.UnitFactors.at(u);
  const double mass = tables.UnitFactors.at(3 + u);
  const double volume = tables.UnitFactors.at(6 + u);
  const std::string length_name = kLengthUnitNames[u];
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
  line("Submerged volume", r.SubmergedVolume, volume,
       tables.VolumeUnitNames.at(u));
  line("Displacement", r.Displacement, mass, tables.MassUnitNames.at(u));
  line("Mass", r.Mass, mass, tables.MassUnitNames.at(u));
  gap();
  lengths("Center of buoyancy", r.CenterOfBuoyancy, true);
  lengths("Center of mass", r.CenterOfMass, true);
  lengths("G to B", r.GToB, false);
  gap();
  line("Waterplane area", r.WaterplaneArea, length * length, kAreaUnitNames[u]);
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
  std::optional<std::pair<double, double>> deflection;
  if (a.deflection) deflection = ParseDeflection(*a.deflection);

  InputOptions options;
  options.density = a.density;
  if (a.mesh_units) options.mesh_units = MeshUnitOf(*a.mesh_units);
  if (a.select_given) options.select = a.select;
  const bool step_input =
      InputKindOf(a.file) == InputKind::kStep && !a.file.empty();
  // A STEP assembly read for its structure only when its solids are to be
  // triangulated with other deflections below.
  options.keep_geometry = !(step_input && deflection);
  ProgressLine progress(err, env.stderr_is_terminal);
  LoadedInput input = LoadInput(a.file, options, progress);
#ifdef TARVENHOLM_HAVE_STEP
  if (step_input && deflection) {
    StepReadOptions read_options;
    read_options.linear_deflection_m = deflection->first;
    read_options.angular_deflection_rad = deflection->second;
    progress.Start(a.file);
    const StepAssembly assembly = ReadStepAssembly(
        a.file, [&](double fraction) { progress.Update(fraction); },
        read_options);
    progress.Erase();
    input.meshes.clear();
    StepDocumentSpec(assembly, input.model.title, a.file, input.model.density,
                     &input.meshes);
  }
#endif

  SimSession session = BuildSimSession(input.model);
  session.host->SetRecording(false);
  RunFlags flags;
  flags.units = a.units;
  flags.decimals = a.decimals;
  flags.suppressed = a.suppressed;
  flags.lightweight = a.lightweight;
  // Floating changes nothing in the model: no marker.
  flags.marker = false;
  const Measurement m = MeasureWithAddin(session, flags, env);

  GeometrySource geometry(input, deflection);
  const FloatInput floating =
      BuildFloatInput(m, input, geometry, a.water_density);

  FloatReport report;
  report.document = m.document;
  report.units_index = m.units_index;
  report.decimals = m.decimals;
  report.water_density = a.water_density;
  try {
    if (a.draft) {
      const double metres_per_unit =
          1 /
          BuildUnitTables().UnitFactors.at(static_cast<size_t>(m.units_index));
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
    WriteFileInPlace(a.svg,
                     DrawingText(floating, report, m.totals.VolumeCenter));
  }
  out << text;
  out.flush();
  for (const std::string& note : Notes(floating, report, env.decimal_symbol)) {
    err << "tarvenholm: note: " << note << "\n";
  }
  if (a.mesh_units && input.kind != InputKind::kStl) {
    err << "tarvenholm: note: --mesh-units applies to bare STL files only; "
           "the meshes of an assembly file carry their own units.\n";
  }
  if (deflection && !step_input && !geometry.ReadStep()) {
    err << "tarvenholm: note: --deflection applies to STEP solids only; "
           "this run triangulated none.\n";
  }
  return kExitSuccess;
}

}  // namespace tarvenholm
