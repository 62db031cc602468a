/*
 * Carries the stability command from its arguments to its output. The parser's validators refuse a
 * bad heel range or downflooding angle before the run, which then loads and measures the study,
 * sets the ship axes and keel on the floating model, and heels each loading condition chosen from
 * it. One StabilityReport per condition feeds the table, the SVG curve and the poses of the HTML
 * scene, so the three agree. Drawings are written inside that loop and the sheets after it, so the
 * axes and keel must be set before the conditions are derived.
 */
#include "cli/stability_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "app/body_drawing.h"
#include "app/loading_condition.h"
#include "app/sheets.h"
#include "base/error.h"
#include "cli/command_line.h"
#include "drawing/stability_drawing.h"
#include "report/units.h"

namespace tarvenholm {

std::optional<std::vector<double>> ParseHeelRange(const std::string& text) {
  const std::optional<std::array<double, 3>> range = DecimalRange(text);
  if (!range) return std::nullopt;
  const auto [from, to, step] = *range;
  // Written as a negation so that a NaN step is refused too. FROM equal to TO is allowed and gives
  // one angle.
  if (!(step > 0) || from > to || from < -180 || to > 180) return std::nullopt;
  // The factor lifts a quotient that rounding left just under a whole number. For 0:0.3:0.1 the
  // division gives 2.9999999999999996; without the factor the floor would be 2 and the angle 0.3
  // would be lost, with it the count is 4.
  const double count = std::floor((to - from) / step * (1 + 1e-12)) + 1;
  // The count stays a double until it is known to be small: a tiny step can make it too large for
  // an int, or infinite. A range of -180:180:0.1 just fits, with 3601 angles.
  if (count > 3601) return std::nullopt;
  std::vector<double> heels;
  // Each angle is computed from its index, so rounding errors do not add up from step to step. The
  // last can still overshoot, as 3 * 0.1 does 0.3, and is cut back to TO.
  for (int k = 0; k < static_cast<int>(count); ++k)
    heels.push_back(std::min(to, from + k * step));
  return heels;
}

// The options keep references to the fields of `a` and fill them during parsing, so `a` must
// outlive the parse.
CLI::App* AddStabilityCommand(CLI::App& app, StabilityArgs& a) {
  CLI::App* cmd = app.add_subcommand(
      "stability",
      "Heel the measured assembly with free sinkage and trim: the righting "
      "lever (GZ) curve, its figures and the intact-stability criteria.");
  AddFileAndSelection(cmd, a.file, a.select, a.whole_assembly);
  AddQuietFlag(cmd, a.quiet);
  AddTraversalFlags(cmd, a.suppressed, a.lightweight);
  AddGeometryOptions(cmd, a.density, a.mesh_units);
  AddCheckOverlapFlag(cmd, a.check_overlap);
  AddWaterDensityOption(cmd, a.water_density);
  cmd->add_option("--heel", a.heel,
                  "heel angles to print, in degrees, positive with "
                  "starboard down; the figures come from the whole curve "
                  "whatever they are (default 0:180:5, or -180:180:5 for an "
                  "assembly that is not symmetric about its centre plane)")
      ->check(CLI::Validator(
          [](std::string& text) {
            // An empty string tells CLI11 that the text is accepted; other text is the error
            // message. The angles parsed here are dropped, and RunStability parses the same text
            // again.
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
                  "when it is less than 40 (default: none)")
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
  AddLoadingOptions(cmd, a);
  AddDeflectionOption(cmd, a.deflection);
  AddReportUnits(cmd, a.units, a.decimals);
  cmd->add_option("--format", a.format, "output format (default text)")
      ->check(OneOf({"text", "csv", "json"}))
      ->type_name("text|csv|json");
  cmd->add_option("--svg", a.svg,
                  "draw the GZ curve with GM's tangent, the maximum and the "
                  "criteria's limits")
      ->type_name("OUT.svg");
  AddHtmlOption(cmd, a.html);
  cmd->add_flag("--strict", a.strict,
                "refuse a STEP part with no solid or closed shell instead of "
                "heeling it as a component without a body");
  return cmd;
}

std::string StabilitySvg(const StabilityReport& report) {
  const StabilityResult& r = report.result;
  // The range the table shows; the points outside it only serve the
  // figures.
  double lowest = 0, highest = 0;
  // Both bounds start at 0, so the drawn range takes in upright even when the rows asked for begin
  // at, say, 10 degrees.
  for (const HeeledPosition& p : r.Points) {
    if (!Shown(p)) continue;
    lowest = std::min(lowest, p.HeelDeg);
    highest = std::max(highest, p.HeelDeg);
  }
  // The whole curve is kept beside the trimmed points because CurveValue interpolates on it;
  // cutting the range then leaves the interpolated levers unchanged.
  const std::vector<CurvePoint> all = CurveOf(r);
  std::vector<CurvePoint> points;
  for (const CurvePoint& p : all)
    if (p.HeelDeg >= lowest && p.HeelDeg <= highest) points.push_back(p);
  StabilityDrawingInput drawing;
  // The curve as the figures read it: the points, and the cubic between
  // them every half degree.
  for (size_t i = 0; i < points.size(); ++i) {
    drawing.curve.push_back({points[i].HeelDeg, points[i].GZ});
    // The last point has no interval after it, and reading points[i + 1] would run past the end.
    if (i + 1 == points.size()) break;
    const double from = points[i].HeelDeg, to = points[i + 1].HeelDeg;
    // A gap of 5 degrees gives 10 steps and so 9 points between its ends; a gap under 1 degree
    // gives none. The division by steps below is reached only when steps is at least 2.
    const int steps = static_cast<int>(std::floor((to - from) / 0.5));
    for (int k = 1; k < steps; ++k) {
      const double heel = from + (to - from) * k / steps;
      drawing.curve.push_back({heel, CurveValue(all, heel)});
    }
  }
  // Starboard leads when both sides have figures; port stands in only when it is alone.
  const CurveFigures* f = r.Starboard ? &*r.Starboard
                          : r.Port    ? &*r.Port
                                      : nullptr;
  if (f) {
    drawing.initial_gm = f->InitialGM;
    // Read from the curve, since a load off the centre plane gives a lever upright that is not 0.
    drawing.upright_gz = CurveValue(all, 0);
    // A side's figures count heel and lever as positive towards that side, while the drawing has
    // port negative. A port maximum of 0.3 at 40 degrees is therefore drawn at -40, -0.3. GM takes
    // no sign: it is a slope, and turning both axes round leaves it the same.
    const int sign = r.Starboard ? 1 : -1;
    drawing.maximum = LeverPoint{sign * f->MaxGZHeelDeg, sign * f->MaxGZ};
    if (f->VanishingHeelDeg)
      drawing.vanishing_deg = sign * *f->VanishingHeelDeg;
  }
  // The port side's features too, when the curve has both sides.
  if (r.Starboard && r.Port && lowest < 0) {
    drawing.port_maximum = LeverPoint{-r.Port->MaxGZHeelDeg, -r.Port->MaxGZ};
    if (r.Port->VanishingHeelDeg)
      drawing.port_vanishing_deg = -*r.Port->VanishingHeelDeg;
  }
  // The criteria as the text states them, to the same decimals.
  const int16_t decimals = std::max<int16_t>(report.decimals, 3);
  for (const auto& [side, figures] :
       {std::pair<const char*, const std::optional<CurveFigures>*>{
            "Starboard", &r.Starboard},
        {"Port", &r.Port}}) {
    if (!*figures) continue;
    const std::string prefix =
        r.Starboard && r.Port ? std::string(side) + ": " : std::string();
    for (const StabilityCriterion& c : (*figures)->Criteria) {
      // An attained value that is not finite has no number to print, so the line says "none" in
      // its place.
      drawing.criteria.push_back(
          {prefix + c.Name + ": required " +
               DrawingNumber(c.Required, decimals) + " " + c.Unit +
               ", attained " +
               (std::isfinite(c.Attained)
                    ? DrawingNumber(c.Attained, decimals) + " " + c.Unit
                    : std::string("none")),
           c.Passed});
    }
  }
  drawing.downflooding_deg = report.downflooding;
  return DrawStabilitySvg(drawing,
                          DrawingUnitsOf(report.units_index, report.decimals));
}

namespace {

// The measured bodies at each position the table shows, upright first.
Scene HeeledScene(Study& study, const ShipAxes& axes,
                  const StabilityReport& report) {
  Scene scene = MeasuredScene(study);
  scene.up = axes.UpAxis();
  constexpr double kRadian = 3.14159265358979323846 / 180;
  const StabilityResult& r = report.result;
  // Starting from infinity makes the first shown row the initial pose until a row nearer upright
  // replaces it. The strict comparison keeps the earlier of two equally near rows, such as -5 and
  // 5.
  double nearest_upright = std::numeric_limits<double>::infinity();
  for (const HeeledPosition& p : r.Points) {
    if (!Shown(p)) continue;
    // K lies Draft below the surface, along the water's normal.
    const Vector3 up =
        WaterNormal(axes, p.HeelDeg * kRadian, p.TrimDeg * kRadian);
    if (std::abs(p.HeelDeg) < nearest_upright) {
      nearest_upright = std::abs(p.HeelDeg);
      // Taken before the push below, the size is the index that this row's pose is about to get.
      scene.initial_pose = scene.poses.size();
    }
    // The bodies stay in their own coordinates and the water turns about them: each pose holds the
    // water's normal and a point on its surface, found by going up from the keel by the draft.
    scene.poses.push_back({"heel " + DrawingNumber(p.HeelDeg, report.decimals) +
                               "°, trim " +
                               DrawingNumber(p.TrimDeg, report.decimals) + "°",
                           up,
                           Plus(r.Keel, Times(p.Draft, up)),
                           {{"B", "centre of buoyancy", p.CenterOfBuoyancy}}});
  }
  return scene;
}

}  // namespace

int RunStability(const StabilityArgs& a, std::ostream& out, std::ostream& err,
                 const ConsoleEnvironment& env) {
  const std::vector<OutputFile> files = {{"--svg", a.svg}, {"--html", a.html}};
  RunOutputs outputs(files);
  ProgressLine progress(err, env);
  const StudyOptions options =
      GeometryStudyOptionsOf(a, env, progress, a.deflection);
  Study study(options);
  LoadAndMeasure(study, a, err);
  // Needs the loaded study, and must come before the first write: afterwards it would be too late
  // to spare an input.
  CheckOutputsSpareInputs(files, study);
  const Measurement& m = study.Measured();

  FloatingAssembly assembly =
      BuildFloatingAssembly(study, a.water_density, "stability");
  // A reference, not a copy: the axes and keel set through it must reach `assembly`, from which
  // the runs are made below.
  FloatingModel& heeling = assembly.model;
  heeling.Axes = ShipAxesOf(a.forward, a.up);
  if (a.keel_z) {
    const DisplayUnits units = DisplayUnitsOf(m.units_index);
    // The option is in the chosen length unit, so the model's reach is converted to that unit for
    // the check, and the height is converted back afterwards. At 1000 units to the model's one,
    // 2500 is stored as 2.5.
    CheckWithinReach("--keel-z", *a.keel_z, ReachOf(heeling) * units.length,
                     units.length_name);
    heeling.KeelHeight = *a.keel_z / units.length;
  }

  StabilityRequest request;
  // Dereferenced without a test because the option's validator has already refused text that does
  // not parse. A caller that fills the arguments itself must keep to the same form.
  if (!a.heel.empty()) request.heels_deg = *ParseHeelRange(a.heel);
  request.downflooding_deg = a.downflooding;
  const std::vector<FloatingAssembly> runs =
      AssembliesToRun(assembly, a, a.format, !a.svg.empty() || !a.html.empty());
  std::vector<Sheet> sheets;
  for (const FloatingAssembly& run : runs) {
    const StabilityReport report = HeelAssembly(study, run, request);
    // Started afresh for each run, so a sheet carries the study's notes and its own run's, not
    // those of the run before.
    std::vector<Note> notes = study.Notes();
    for (Note& note :
         StabilityNotes(run, report, !a.heel.empty(), env.decimal_symbol))
      notes.push_back(std::move(note));
    Sheet sheet = StabilitySheet(report, std::move(notes));
    if (run.loaded) {
      ConditionSummary summary = SummaryOf(run);
      summary.flooding = report.flooding;
      AddConditionSection(summary, sheet);
    }
    // Drawn once and shared by the SVG file and the HTML report, and skipped when neither is asked
    // for.
    const std::string picture =
        a.svg.empty() && a.html.empty() ? std::string() : StabilitySvg(report);
    if (!a.svg.empty()) outputs.Write(a.svg, picture, "write the drawing");
    if (!a.html.empty()) {
      outputs.Write(a.html,
                    HtmlReport("Stability of " + m.document, sheet, picture,
                               HeeledScene(study, heeling.Axes, report)),
                    "write the HTML report");
    }
    sheets.push_back(std::move(sheet));
  }
  // Standard output comes last, so a drawing that cannot be written ends the command before a
  // table is printed.
  return WriteSheets(std::move(sheets), a.format, env, outputs, a, study, out,
                     err);
}

}  // namespace tarvenholm
