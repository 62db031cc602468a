#include "cli/stability_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/body_drawing.h"
#include "base/atomic_file.h"
#include "base/error.h"
#include "cli/command_line.h"
#include "cli/measurement_output.h"
#include "drawing/stability_drawing.h"
#include "report/number_format.h"
#include "report/units.h"

namespace tarvenholm {

namespace {

const char* KindName(HeeledPosition::Kind kind) {
  switch (kind) {
    case HeeledPosition::Kind::kAsked:
      return "asked";
    case HeeledPosition::Kind::kRefined:
      return "refined";
    case HeeledPosition::Kind::kAuxiliary:
      break;
  }
  return "auxiliary";
}

}  // namespace

std::optional<std::vector<double>> ParseHeelRange(const std::string& text) {
  const std::optional<std::array<double, 3>> range = DecimalRange(text);
  if (!range) return std::nullopt;
  const auto [from, to, step] = *range;
  if (!(step > 0) || from > to || from < -180 || to > 180) return std::nullopt;
  const double count = std::floor((to - from) / step * (1 + 1e-12)) + 1;
  if (count > 3601) return std::nullopt;
  std::vector<double> heels;
  for (int k = 0; k < static_cast<int>(count); ++k)
    heels.push_back(std::min(to, from + k * step));
  return heels;
}

CLI::App* AddStabilityCommand(CLI::App& app, StabilityArgs& a) {
  CLI::App* cmd = app.add_subcommand(
      "stability",
      "Heel the measured assembly with free sinkage and trim: the righting "
      "lever (GZ) curve, its figures and the intact-stability criteria.");
  AddFileAndSelection(cmd, a.file, a.select);
  AddTraversalFlags(cmd, a.suppressed, a.lightweight);
  AddGeometryOptions(cmd, a.density, a.mesh_units);
  AddWaterDensityOption(cmd, a.water_density);
  cmd->add_option("--heel", a.heel,
                  "heel angles in degrees, positive with starboard down "
                  "(default 0:180:5, or -180:180:5 for an assembly that is "
                  "not symmetric about its centre plane)")
      ->check(CLI::Validator(
          [](std::string& text) {
            return ParseHeelRange(text)
                       ? std::string()
                       : "needs FROM:TO:STEP in degrees, -180 <= FROM <= TO "
                         "<= 180, STEP > 0, at most 3601 angles, not '" +
                             text + "'";
          },
          ""))
      ->type_name("FROM:TO:STEP");
  cmd->add_option("--downflooding", a.downflooding,
                  "the downflooding angle in degrees: the areas stop there "
                  "when it is less than 40")
      ->check(CLI::Validator(
          [](std::string& text) {
            const std::optional<double> value = FiniteDecimal(text);
            return value && *value > 0 && *value <= 180
                       ? std::string()
                       : "needs an angle above 0 and at most 180 degrees, "
                         "not '" +
                             text + "'";
          },
          ""))
      ->type_name("DEG");
  AddShipAxesOptions(cmd, a.forward, a.up,
                     "the way the bow points (default -x)",
                     "the axis that points up (default +z)");
  AddKeelOption(cmd, a.keel_z);
  AddDeflectionOption(cmd, a.deflection);
  AddReportUnits(cmd, a.units, a.decimals);
  cmd->add_option("--format", a.format, "output format")
      ->check(OneOf({"text", "csv", "json"}))
      ->type_name("text|csv|json");
  cmd->add_option("--svg", a.svg,
                  "draw the GZ curve with GM's tangent, the maximum and the "
                  "criteria's limits")
      ->type_name("OUT.svg");
  cmd->add_flag("--strict", a.strict,
                "refuse a STEP part with no solid or closed shell instead of "
                "heeling it as a component without a body");
  return cmd;
}

std::string StabilityText(const StabilityReport& report,
                          const std::string& decimal_symbol,
                          const std::string& line_end) {
  const DisplayUnits units = DisplayUnitsOf(report.units_index);
  const StabilityResult& r = report.result;
  auto number = [&](double value, double factor = 1) {
    return FormatNumber(value * factor, report.decimals, decimal_symbol);
  };

  // The table, right-aligned under its headers.
  const std::vector<std::string> headers = {
      "Heel (degrees)",
      "Trim (degrees)",
      "Draft (" + units.length_name + ")",
      "GZ (" + units.length_name + ")",
      "KN (" + units.length_name + ")",
      "Volume (" + units.volume_name + ")"};
  std::vector<std::vector<std::string>> rows;
  for (const HeeledPosition& p : r.Points) {
    if (!Shown(p)) continue;
    rows.push_back({number(p.HeelDeg), number(p.TrimDeg),
                    number(p.Draft, units.length), number(p.GZ, units.length),
                    number(p.KN, units.length),
                    number(p.Volume, units.volume)});
  }
  std::vector<size_t> width;
  for (const std::string& h : headers) width.push_back(h.size());
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c)
      width[c] = std::max(width[c], row[c].size());
  std::string text;
  auto table_line = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) line += "  ";
      line += std::string(width[c] - cells[c].size(), ' ') + cells[c];
    }
    text += line + line_end;
  };
  table_line(headers);
  for (const auto& row : rows) table_line(row);

  auto line = [&](const std::string& name, const std::string& value) {
    text += name + " = " + value + line_end;
  };
  const std::string area_unit = "radian-" + units.length_name;
  const std::vector<Side> sides = SidesOf(r);
  for (const Side& side : sides) {
    const CurveFigures& f = *side.figures;
    text += line_end;
    if (sides.size() > 1) {
      text += std::string(side.name == std::string("port")
                              ? "Port side (heel to port, levers mirrored):"
                              : "Starboard side (heel to starboard):") +
              line_end;
    }
    line("Initial GM",
         number(f.InitialGM, units.length) + " " + units.length_name);
    line("Maximum GZ", number(f.MaxGZ, units.length) + " " + units.length_name);
    line("Angle of maximum GZ", number(f.MaxGZHeelDeg) + " degrees");
    if (f.VanishingHeelDeg) {
      line("Angle of vanishing stability",
           number(*f.VanishingHeelDeg) + " degrees");
    } else {
      line("Angle of vanishing stability", "none within the curve");
    }
    if (f.EquilibriumHeelDeg) {
      line("Equilibrium heel", number(*f.EquilibriumHeelDeg) + " degrees");
    }
    const double area_factor = units.length;
    const std::string limit =
        f.AreaLimitDeg == 40 ? "40 degrees" : "the downflooding angle";
    line("Area 0 to 30 degrees",
         number(f.Area0To30, area_factor) + " " + area_unit);
    line("Area 0 to " + limit,
         number(f.Area0ToLimit, area_factor) + " " + area_unit);
    line(f.AreaLimitDeg == 40 ? "Area 30 to 40 degrees"
                              : "Area 30 degrees to the downflooding angle",
         number(f.Area30ToLimit, area_factor) + " " + area_unit);
  }
  const int16_t criteria_decimals =
      std::max<int16_t>(report.decimals, static_cast<int16_t>(3));
  for (const Side& side : sides) {
    text += line_end;
    text +=
        std::string("Criteria, ") + side.name +
        " side (IMO Intact Stability Code 2008, part A, 2.2; SI):" + line_end;
    for (const StabilityCriterion& c : side.figures->Criteria) {
      auto si = [&](double value) {
        return FormatNumber(value, criteria_decimals, decimal_symbol) + " " +
               c.Unit;
      };
      text += c.Name + ": required " + si(c.Required) + ", attained " +
              (std::isfinite(c.Attained) ? si(c.Attained) : "none") + ": " +
              (c.Passed ? "pass" : "fail") + line_end;
    }
  }
  return text;
}

std::string StabilityCsv(const StabilityReport& report,
                         const std::string& line_end) {
  std::string text =
      "heel_deg,trim_deg,draft_m,gz_m,kn_m,volume_m3,kind" + line_end;
  for (const HeeledPosition& p : report.result.Points) {
    if (!Shown(p)) continue;
    text += ShortestNumber(p.HeelDeg) + "," + ShortestNumber(p.TrimDeg) + "," +
            ShortestNumber(p.Draft) + "," + ShortestNumber(p.GZ) + "," +
            ShortestNumber(p.KN) + "," + ShortestNumber(p.Volume) + "," +
            KindName(p.Origin) + line_end;
  }
  return text;
}

std::string StabilityJson(const StabilityReport& report) {
  using Json = nlohmann::ordered_json;
  const StabilityResult& r = report.result;
  auto vec = [](const Vector3& v) { return Json::array({v.X, v.Y, v.Z}); };
  auto optional = [](const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
  };
  Json doc;
  doc["document"] = report.document;
  doc["water_density_kg_m3"] = report.water_density;
  doc["mass_kg"] = r.Mass;
  doc["center_of_mass_m"] = vec(r.MassCenter);
  doc["keel_m"] = vec(r.Keel);
  doc["kg_m"] = r.KG;
  doc["symmetric"] = r.Symmetric;
  doc["downflooding_deg"] = optional(report.downflooding);
  Json points = Json::array();
  for (const HeeledPosition& p : r.Points) {
    Json point;
    point["heel_deg"] = p.HeelDeg;
    point["trim_deg"] = p.TrimDeg;
    point["draft_m"] = p.Draft;
    point["gz_m"] = p.GZ;
    point["kn_m"] = p.KN;
    point["volume_m3"] = p.Volume;
    point["center_of_buoyancy_m"] = vec(p.CenterOfBuoyancy);
    point["kind"] = KindName(p.Origin);
    point["at_point_body_jump"] = p.AtPointBodyJump;
    points.push_back(point);
  }
  doc["points"] = points;
  for (const Side& side : SidesOf(r)) {
    const CurveFigures& f = *side.figures;
    Json s;
    s["initial_gm_m"] = f.InitialGM;
    s["max_gz_m"] = f.MaxGZ;
    s["max_gz_heel_deg"] = f.MaxGZHeelDeg;
    s["vanishing_heel_deg"] = optional(f.VanishingHeelDeg);
    s["equilibrium_heel_deg"] = optional(f.EquilibriumHeelDeg);
    s["area_limit_deg"] = f.AreaLimitDeg;
    s["area_0_30_m_rad"] = f.Area0To30;
    s["area_0_limit_m_rad"] = f.Area0ToLimit;
    s["area_30_limit_m_rad"] = f.Area30ToLimit;
    Json criteria = Json::array();
    for (const StabilityCriterion& c : f.Criteria) {
      Json item;
      item["name"] = c.Name;
      item["unit"] = c.Unit;
      item["required"] = c.Required;
      item["attained"] =
          std::isfinite(c.Attained) ? Json(c.Attained) : Json(nullptr);
      item["passed"] = c.Passed;
      criteria.push_back(item);
    }
    s["criteria"] = criteria;
    doc[side.name] = s;
  }
  // Names from files that are not UTF-8 show U+FFFD for each bad byte.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string StabilitySvg(const StabilityReport& report) {
  const StabilityResult& r = report.result;
  // The range the table shows; the points outside it only serve the
  // figures.
  double lowest = 0, highest = 0;
  for (const HeeledPosition& p : r.Points) {
    if (!Shown(p)) continue;
    lowest = std::min(lowest, p.HeelDeg);
    highest = std::max(highest, p.HeelDeg);
  }
  const std::vector<CurvePoint> all = CurveOf(r);
  std::vector<CurvePoint> points;
  for (const CurvePoint& p : all)
    if (p.HeelDeg >= lowest && p.HeelDeg <= highest) points.push_back(p);
  StabilityDrawingInput drawing;
  // The curve as the figures read it: the points, and the cubic between
  // them every half degree.
  for (size_t i = 0; i < points.size(); ++i) {
    drawing.curve.push_back({points[i].HeelDeg, points[i].GZ});
    if (i + 1 == points.size()) break;
    const double from = points[i].HeelDeg, to = points[i + 1].HeelDeg;
    const int steps = static_cast<int>(std::floor((to - from) / 0.5));
    for (int k = 1; k < steps; ++k) {
      const double heel = from + (to - from) * k / steps;
      drawing.curve.push_back({heel, CurveValue(all, heel)});
    }
  }
  const CurveFigures* f = r.Starboard ? &*r.Starboard
                          : r.Port    ? &*r.Port
                                      : nullptr;
  if (f) {
    drawing.initial_gm = f->InitialGM;
    drawing.upright_gz = CurveValue(all, 0);
    const int sign = r.Starboard ? 1 : -1;
    drawing.maximum = LeverPoint{sign * f->MaxGZHeelDeg, sign * f->MaxGZ};
    if (f->VanishingHeelDeg)
      drawing.vanishing_deg = sign * *f->VanishingHeelDeg;
  }
  drawing.downflooding_deg = report.downflooding;
  return DrawStabilitySvg(drawing,
                          DrawingUnitsOf(report.units_index, report.decimals));
}

int RunStability(const StabilityArgs& a, std::ostream& out, std::ostream& err,
                 const ConsoleEnvironment& env) {
  ProgressLine progress(err, env.stderr_is_terminal);
  const StudyOptions options =
      GeometryStudyOptionsOf(a, env, progress, a.deflection);
  Study study(options);
  LoadAndMeasure(study, err);
  const Measurement& m = study.Measured();

  FloatingAssembly assembly =
      BuildFloatingAssembly(study, a.water_density, "stability");
  FloatingModel& heeling = assembly.model;
  heeling.Axes = ShipAxesOf(a.forward, a.up);
  if (a.keel_z) {
    heeling.KeelHeight = *a.keel_z / DisplayUnitsOf(m.units_index).length;
  }

  StabilityRequest request;
  if (!a.heel.empty()) request.heels_deg = *ParseHeelRange(a.heel);
  request.downflooding_deg = a.downflooding;
  const StabilityReport report = HeelAssembly(study, assembly, request);

  const std::string text =
      a.format == "json" ? StabilityJson(report)
      : a.format == "csv"
          ? StabilityCsv(report, env.line_end)
          : StabilityText(report, env.decimal_symbol, env.line_end);
  if (!a.svg.empty())
    WriteFileAtomically(a.svg, StabilitySvg(report), "write the drawing");
  out << text;
  // Output that cannot be written ends the run here; the console host
  // says why.
  if (!out.flush()) return kExitFailure;
  WriteNotes(study.Notes(), err);
  WriteNotes(
      StabilityNotes(assembly, report, !a.heel.empty(), env.decimal_symbol),
      err);
  WriteUnusedOptionNotes(a, study, err);
  return kExitSuccess;
}

}  // namespace tarvenholm
