#include "cli/float_command.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/float_study.h"
#include "base/atomic_file.h"
#include "base/error.h"
#include "cli/command_line.h"
#include "formats/stl_writer.h"
#include "report/number_format.h"
#include "report/units.h"

namespace tarvenholm {

CLI::App* AddFloatCommand(CLI::App& app, FloatArgs& a) {
  CLI::App* cmd = app.add_subcommand(
      "float",
      "Float the measured assembly freely in still water (sinkage, heel and "
      "trim): drafts, centre of buoyancy, metacentric heights and the "
      "hydrostatic stiffness.");
  AddFileAndSelection(cmd, a.file, a.select);
  AddTraversalFlags(cmd, a.suppressed, a.lightweight);
  AddGeometryOptions(cmd, a.density, a.mesh_units);
  AddWaterDensityOption(cmd, a.water_density);
  cmd->add_option("--draft", a.draft,
                  "report at this depth of the waterplane above the keel, "
                  "in the length unit of --units, instead of solving (level "
                  "unless --heel or --trim is given)")
      ->check(Positive())
      ->type_name("T");
  cmd->add_flag("--level", a.level,
                "float level (no heel, no trim), solving the sinkage only");
  const CLI::Validator finite = Finite("a number of degrees");
  cmd->add_option("--heel", a.heel_deg,
                  "hold this heel, degrees, positive with starboard down; "
                  "sinkage and trim stay free")
      ->check(finite)
      ->type_name("DEG");
  cmd->add_option("--trim", a.trim_deg,
                  "hold this trim, degrees, positive by the stern; sinkage "
                  "and heel stay free")
      ->check(finite)
      ->type_name("DEG");
  AddShipAxesOptions(cmd, a.forward, a.up,
                     "the way the bow points along x (default -x)",
                     "the model's up axis (default +z)");
  AddKeelOption(cmd, a.keel_z);
  AddDeflectionOption(cmd, a.deflection);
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
  cmd->add_option("--wetted-mesh", a.wetted_mesh,
                  "write the wetted surface at the reported position as "
                  "binary STL, in metres, x along, y across and z up from "
                  "the waterplane below G")
      ->type_name("OUT.stl");
  return cmd;
}

std::string FloatText(const FloatReport& report,
                      const std::string& decimal_symbol,
                      const std::string& line_end) {
  const DisplayUnits units = DisplayUnitsOf(report.units_index);
  const double length = units.length;
  const std::string& length_name = units.length_name;
  const EquilibriumResult& r = report.result;
  const FloatPosition& p = report.position;
  constexpr double kDegree = 180 / 3.14159265358979323846;

  std::string text;
  auto number = [&](double value) {
    return FormatNumber(value, report.decimals, decimal_symbol);
  };
  auto line = [&](const std::string& name, double value, double factor,
                  const std::string& unit) {
    text += name + " = " + number(value * factor) + " " + unit + line_end;
  };
  auto lengths = [&](const std::string& name, const Vector3& v, bool z) {
    line(name + " X", v.X, length, length_name);
    line(name + " Y", v.Y, length, length_name);
    if (z) line(name + " Z", v.Z, length, length_name);
  };
  auto maybe = [&](const std::string& name, const std::optional<double>& v) {
    if (v) line(name, *v, length, length_name);
  };
  // A length along the ship: forward of the aft end of the waterline.
  auto from_aft = [&](const std::string& name, double x) {
    if (!p.aft_x) return;
    line(name + " from aft end of waterline",
         report.axes.forward_sign * (x - *p.aft_x), length, length_name);
  };
  auto gap = [&] { text += line_end; };

  text += "Position = " + report.equilibrium + line_end;
  line("Heel angle", r.Heel, kDegree, "degrees");
  line("Trim angle", r.Trim, kDegree, "degrees");
  gap();
  maybe("Draft", p.draft);
  maybe("Draft aft", p.draft_aft);
  maybe("Draft forward", p.draft_forward);
  if (p.trim) {
    text += "Trim = " + number(std::abs(*p.trim) * length) + " " + length_name +
            (*p.trim > 0   ? " by the stern"
             : *p.trim < 0 ? " by the head"
                           : " (even keel)") +
            line_end;
  }
  maybe("Waterplane Z", p.waterplane_z);
  line("Keel Z", p.keel_z, length, length_name);
  gap();
  line("Submerged volume", r.Volume, units.volume, units.volume_name);
  line("Displacement", r.Displacement, units.mass, units.mass_name);
  line("Mass", r.Mass, units.mass, units.mass_name);
  gap();
  lengths("Center of buoyancy", r.BuoyancyCenter, true);
  lengths("Center of mass", r.MassCenter, true);
  line("G to B X", p.g_to_b.X, length, length_name);
  line("G to B Y", report.axes.up == ShipAxes::Up::kY ? p.g_to_b.Z : p.g_to_b.Y,
       length, length_name);
  if (p.aft_x) {
    line("Waterline aft end X", *p.aft_x, length, length_name);
    line("Waterline forward end X", *p.forward_x, length, length_name);
  }
  from_aft("LCB", r.BuoyancyCenter.X);
  from_aft("LCG", r.MassCenter.X);
  gap();
  if (r.FlotationCenter) {
    line("Waterplane area", r.Integrals.Area, units.area, units.area_name);
    lengths("Center of flotation", *r.FlotationCenter, false);
    from_aft("LCF", r.FlotationCenter->X);
    gap();
  }
  line("KB", p.kb, length, length_name);
  line("KG", p.kg, length, length_name);
  maybe("BM transverse", p.bm_t);
  maybe("BM longitudinal", p.bm_l);
  maybe("GM transverse", p.gm_t);
  maybe("GM longitudinal", p.gm_l);

  // The designers' figures of the position.
  const HydrostaticFigures& f = report.figures;
  auto plain = [&](const std::string& name, const std::optional<double>& v) {
    if (v) text += name + " = " + number(*v) + line_end;
  };
  auto scaled = [&](const std::string& name, const std::optional<double>& v,
                    double factor, const std::string& unit) {
    if (v) line(name, *v, factor, unit);
  };
  gap();
  maybe("KM transverse", f.KMT);
  maybe("KM longitudinal", f.KML);
  // Immersion and the moment to change trim: per centimetre in tonnes in
  // the metre set, per length unit in its mass unit in the others.
  constexpr double kPerTonneCentimetre = 1e5;
  if (report.units_index == 2) {
    scaled("TPC", f.TPC, 1, "tonnes per centimeter");
    scaled("MCT 1 cm", f.MCT, 1, "tonne-meters per centimeter");
  } else {
    const std::string one = report.units_index == 0 ? "inch" : "millimeter";
    const std::string per = " per " + one;
    const double mass_per_length = units.mass / units.length;
    scaled(report.units_index == 0 ? "PPI" : "Immersion", f.TPC,
           kPerTonneCentimetre * mass_per_length, units.mass_name + per);
    scaled(report.units_index == 0 ? "MTI" : "Moment to trim", f.MCT,
           kPerTonneCentimetre * units.mass, one + "-" + units.mass_name + per);
  }
  maybe("Waterline length", f.LWL);
  maybe("Waterline beam", f.BWL);
  scaled("Midship section area", f.MidshipArea, units.area, units.area_name);
  line("Wetted area", f.WettedArea, units.area, units.area_name);
  plain("Cb", f.Cb);
  plain("Cp", f.Cp);
  plain("Cm", f.Cm);
  plain("Cw", f.Cw);
  return text;
}

std::string FloatJson(const FloatReport& report) {
  using Json = nlohmann::ordered_json;
  auto vec = [](const Vector3& v) { return Json::array({v.X, v.Y, v.Z}); };
  auto opt = [](const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
  };
  const EquilibriumResult& r = report.result;
  const FloatPosition& p = report.position;
  const PlaneIntegrals& s = r.Integrals;
  constexpr double kDegree = 180 / 3.14159265358979323846;
  Json doc;
  doc["document"] = report.document;
  doc["water_density_kg_m3"] = report.water_density;
  doc["draft_m"] = opt(p.draft);
  doc["waterplane_z_m"] = opt(p.waterplane_z);
  doc["keel_z_m"] = p.keel_z;
  doc["submerged_volume_m3"] = r.Volume;
  doc["displacement_kg"] = r.Displacement;
  doc["mass_kg"] = r.Mass;
  doc["center_of_buoyancy_m"] = vec(r.BuoyancyCenter);
  doc["center_of_mass_m"] = vec(r.MassCenter);
  doc["g_to_b_m"] = vec(p.g_to_b);
  doc["waterplane_area_m2"] = r.FlotationCenter ? Json(s.Area) : Json(nullptr);
  doc["center_of_flotation_m"] =
      r.FlotationCenter ? vec(*r.FlotationCenter) : Json(nullptr);
  doc["kb_m"] = p.kb;
  doc["kg_m"] = p.kg;
  doc["bm_transverse_m"] = opt(p.bm_t);
  doc["bm_longitudinal_m"] = opt(p.bm_l);
  doc["gm_transverse_m"] = opt(p.gm_t);
  doc["gm_longitudinal_m"] = opt(p.gm_l);
  doc["at_point_body_jump"] = r.AtPointBodyJump;
  // The designers' figures, keyed as in the hydrostatic table.
  const HydrostaticFigures& f = report.figures;
  doc["km_transverse_m"] = opt(f.KMT);
  doc["km_longitudinal_m"] = opt(f.KML);
  doc["tpc_t_per_cm"] = opt(f.TPC);
  doc["mct_1cm_t_m_per_cm"] = opt(f.MCT);
  doc["lwl_m"] = opt(f.LWL);
  doc["bwl_m"] = opt(f.BWL);
  doc["midship_area_m2"] = opt(f.MidshipArea);
  doc["wetted_area_m2"] = f.WettedArea;
  doc["cb"] = opt(f.Cb);
  doc["cp"] = opt(f.Cp);
  doc["cm"] = opt(f.Cm);
  doc["cw"] = opt(f.Cw);
  doc["waterplane_it_m4"] = opt(f.WaterplaneIT);
  doc["waterplane_il_m4"] = opt(f.WaterplaneIL);
  doc["waterplane_ixy_m4"] = opt(f.WaterplaneIxy);
  // Added with the free position.
  doc["equilibrium"] = report.equilibrium;
  doc["forward"] = report.axes.forward_sign < 0 ? "-x" : "+x";
  doc["up"] = report.axes.up == ShipAxes::Up::kY ? "+y" : "+z";
  doc["heel_rad"] = r.Heel;
  doc["trim_rad"] = r.Trim;
  doc["heel_deg"] = r.Heel * kDegree;
  doc["trim_deg"] = r.Trim * kDegree;
  doc["draft_aft_m"] = opt(p.draft_aft);
  doc["draft_forward_m"] = opt(p.draft_forward);
  doc["draft_midships_m"] = opt(p.draft);
  doc["trim_m"] = opt(p.trim);
  doc["waterline_aft_x_m"] = opt(p.aft_x);
  doc["waterline_forward_x_m"] = opt(p.forward_x);
  doc["keel_point_m"] = vec(r.Keel);
  doc["waterplane_normal"] = vec(r.Plane.N);
  doc["center_of_buoyancy_earth_m"] = vec(r.BuoyancyCenterEarth);
  doc["center_of_mass_earth_m"] = vec(r.MassCenterEarth);
  doc["righting_lever_m"] = r.LeverStarboard;
  doc["trimming_lever_m"] = r.LeverForward;
  doc["waterplane_on_face"] = r.JustBelow
                                  ? Json{{"area_below_m2", r.JustBelow->Area},
                                         {"area_above_m2", r.JustAbove->Area}}
                                  : Json(nullptr);
  doc["gravity_m_s2"] = kStandardGravity;
  Json k = Json::array();
  for (const auto& row : r.Stiffness) {
    Json json_row = Json::array();
    for (double v : row) json_row.push_back(v);
    k.push_back(json_row);
  }
  doc["stiffness_dofs"] =
      Json::array({"surge", "sway", "heave", "roll", "pitch", "yaw"});
  doc["stiffness_matrix"] = k;
  doc["iterations"] = r.Iterations;
  doc["step_geometry"] =
      report.step_volume_difference
          ? Json{{"floated_as", "triangulation"},
                 {"volume_difference_m3", *report.step_volume_difference}}
          : Json(nullptr);
  // Names from files that are not UTF-8 show U+FFFD for each bad byte.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

int RunFloat(const FloatArgs& a, std::ostream& out, std::ostream& err,
             const ConsoleEnvironment& env) {
  ProgressLine progress(err, env.stderr_is_terminal);
  const StudyOptions options =
      GeometryStudyOptionsOf(a, env, progress, a.deflection);
  Study study(options);
  LoadAndMeasure(study, err);
  const Measurement& m = study.Measured();

  FloatingAssembly assembly =
      BuildFloatingAssembly(study, a.water_density, "float");
  FloatingModel& floating = assembly.model;
  const double metres_per_unit = 1 / DisplayUnitsOf(m.units_index).length;
  floating.Axes = ShipAxesOf(a.forward, a.up);
  if (a.keel_z) floating.KeelHeight = *a.keel_z * metres_per_unit;

  if (a.level && (a.heel_deg || a.trim_deg))
    throw UsageError{"--level cannot be given with --heel or --trim."};
  constexpr double kRadian = 3.14159265358979323846 / 180;
  FloatRequest request;
  if (a.heel_deg) request.heel = *a.heel_deg * kRadian;
  if (a.trim_deg) request.trim = *a.trim_deg * kRadian;
  request.level = a.level;
  if (a.draft) request.draft = *a.draft * metres_per_unit;
  const FloatReport report = FloatAssembly(study, assembly, request);

  const std::string text =
      a.format == "json" ? FloatJson(report)
                         : FloatText(report, env.decimal_symbol, env.line_end);
  if (!a.svg.empty()) {
    WriteFileAtomically(a.svg,
                        FloatDrawingSvg(assembly, report, m.totals.VolumeCenter,
                                        options.input.threads),
                        "write the drawing");
  }
  if (!a.wetted_mesh.empty()) {
    WriteBinaryStl(a.wetted_mesh, FloatWettedSurface(assembly, report),
                   "tarvenholm wetted surface of " + m.document);
  }
  out << text;
  // Output that cannot be written ends the run here; the console host
  // says why.
  if (!out.flush()) return kExitFailure;
  WriteNotes(study.Notes(), err);
  WriteNotes(FloatNotes(assembly, report, env.decimal_symbol), err);
  WriteUnusedOptionNotes(a, study, err);
  return kExitSuccess;
}

}  // namespace tarvenholm
