/*
 * Turns a draft range and a measured assembly into a hydrostatic table, with optional curves and
 * an HTML report. The range text is parsed before anything is loaded, and its ends are checked
 * against the geometry's reach once the assembly is built. Drafts are typed in the chosen unit,
 * divided into metres for the calculation and multiplied back only for display. The resulting
 * sheet feeds the printed output, the drawing and the report alike, and the files are written
 * before standard output so that a failed file leaves it empty.
 */
#include "cli/hydrostatics_command.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "app/body_drawing.h"
#include "app/sheets.h"
#include "base/error.h"
#include "cli/command_line.h"
#include "drawing/curves_drawing.h"
#include "report/number_format.h"
#include "report/units.h"

namespace tarvenholm {

// Works on plain numbers in the user's unit and knows nothing of the geometry; RunHydrostatics
// checks the reach later.
std::vector<double> ParseDraftRange(const std::string& text) {
  const std::optional<std::array<double, 3>> range = DecimalRange(text);
  if (!range) {
    throw UsageError{
        "--drafts needs FROM:TO:STEP, three numbers in the "
        "length unit of --units, not '" +
        text + "'."};
  }
  const auto [from, to, step] = *range;
  // Written as a negation so that a NaN would be refused too. A zero step would otherwise divide
  // by zero below.
  if (!(step > 0)) {
    throw UsageError{"--drafts " + text + ": the step must be positive."};
  }
  // Equal ends are allowed and give a single row, as in 1:1:1.
  if (from > to) {
    throw UsageError{"--drafts " + text + ": FROM lies above TO."};
  }
  const double steps = (to - from) / step;
  // Checked before the cast to int, which is undefined for a quotient too large for it; an
  // infinite quotient is refused here as well. 0:1:0.0001 makes 10000 steps and fails, while
  // 0:0.9999:0.0001 makes 9999 steps and so 10000 rows.
  if (!(steps < kMaxDraftRows)) {
    throw UsageError{"--drafts " + text + " makes more than " +
                     std::to_string(kMaxDraftRows) + " rows."};
  }
  // The millionth of a step makes up for rounding in the division: for 0:0.3:0.1 the quotient
  // falls just under 3, and a bare floor would lose the row at 0.3. With it there are 3 steps and
  // 4 rows.
  const int rows = static_cast<int>(std::floor(steps + 1e-6)) + 1;
  std::vector<double> drafts;
  // Each draft is computed from FROM rather than by adding to the last one, so rounding errors do
  // not pile up over thousands of rows.
  for (int i = 0; i < rows; ++i) drafts.push_back(from + i * step);
  return drafts;
}

// The options are bound to the fields of `a`, which are filled when the command line is parsed, so
// `a` must outlive the parsing. An option not given leaves the field's default. --drafts stays
// text here and is parsed when the command runs.
CLI::App* AddHydrostaticsCommand(CLI::App& app, HydrostaticsArgs& a) {
  CLI::App* cmd = app.add_subcommand(
      "hydrostatics",
      "Tabulate the hydrostatics of the measured assembly floating level or "
      "at a held trim, one row a draft, and draw the curves of form.");
  AddFileAndSelection(cmd, a.file, a.select, a.whole_assembly);
  AddQuietFlag(cmd, a.quiet);
  AddTraversalFlags(cmd, a.suppressed, a.lightweight);
  AddGeometryOptions(cmd, a.density, a.mesh_units);
  AddCheckOverlapFlag(cmd, a.check_overlap);
  cmd->add_option("--drafts", a.drafts,
                  "drafts above the lowest point, from FROM to TO in steps "
                  "of STEP, in the length unit of --units")
      ->required()
      ->type_name("FROM:TO:STEP");
  AddWaterDensityOption(cmd, a.water_density);
  cmd->add_option(
         "--trim", a.trim_deg,
         "hold this trim, degrees, positive by the stern; the "
         "drafts are then taken at the middle of the length (default 0)")
      ->check(HeldDegrees(90))
      ->type_name("DEG");
  AddShipAxesOptions(cmd, a.forward, a.up,
                     "the way the bow points along x (default -x)",
                     "the model's up axis (default +z)");
  AddReportUnits(cmd, a.units, a.decimals);
  cmd->add_option("--format", a.format, "output format (default text)")
      ->check(OneOf({"text", "csv", "json"}))
      ->type_name("text|csv|json");
  cmd->add_option("--svg", a.svg, "draw the curves of form")
      ->type_name("OUT.svg");
  AddHtmlOption(cmd, a.html);
  cmd->add_flag("--strict", a.strict,
                "refuse a STEP part with no solid or closed shell instead of "
                "reading it as a component without a body");
  return cmd;
}

// The sheet must hold a "rows" table whose first column is the draft, with a number in each row,
// and a "document" quantity holding text; std::get throws on another type. The remaining columns
// may become curves over those drafts.
std::string HydrostaticsSvg(const Sheet& sheet,
                            const std::optional<LinesPlan>& lines) {
  const Table& rows = *TableAt(sheet, "rows");
  CurvesInput input;
  input.title = "Curves of form: " +
                std::get<std::string>(QuantityAt(sheet, "document")->value);
  input.draft_unit =
      DisplayUnitOf(Dimension::kLength, sheet.units_index).short_name;
  const double draft_factor =
      DisplayUnitOf(rows.columns[0].dimension, sheet.units_index).factor;
  for (const Row& row : rows.rows)
    input.drafts.push_back(std::get<double>(row.cells[0]) * draft_factor);
  for (size_t c = 1; c < rows.columns.size(); ++c) {
    const Column& column = rows.columns[c];
    // Only columns meant for the text table are drawn; figures kept for other formats get no
    // curve.
    if (!(column.forms & kTextForm)) continue;
    const DisplayUnit unit = DisplayUnitOf(column.dimension, sheet.units_index);
    Curve curve;
    // Immersion and the trim moment are named as the unit set calls them.
    curve.name = !unit.short_figure_name.empty() ? unit.short_figure_name
                 : !column.long_name.empty()     ? column.long_name
                                                 : column.name;
    // Appended after the name is chosen, so it follows whichever of the three names was used: "MCT
    // 1cm" is drawn as "MCT 1cm (from BML)".
    if (column.dimension == Dimension::kTrimMoment) curve.name += " (from BML)";
    curve.unit = unit.short_name;
    for (const Row& row : rows.rows) {
      const double* v = std::get_if<double>(&row.cells[c]);
      // An absent figure is kept as an empty value instead of being skipped, so the values stay in
      // step with the drafts.
      curve.values.push_back(v ? std::optional<double>(*v * unit.factor)
                               : std::nullopt);
    }
    input.curves.push_back(std::move(curve));
  }
  input.lines = lines;
  input.lines_frame = "ship's frame at the deepest draft";
  return DrawCurvesSvg(input);
}

int RunHydrostatics(const HydrostaticsArgs& a, std::ostream& out,
                    std::ostream& err, const ConsoleEnvironment& env) {
  // Parsed first, so a bad range fails before the assembly is loaded and measured.
  const std::vector<double> drafts_in_units = ParseDraftRange(a.drafts);

  const std::vector<OutputFile> files = {{"--svg", a.svg}, {"--html", a.html}};
  RunOutputs outputs(files);
  ProgressLine progress(err, env);
  Study study(GeometryStudyOptionsOf(a, env, progress));
  LoadAndMeasure(study, a, err);
  // Has to follow the loading, since the study is what the output paths are compared with.
  CheckOutputsSpareInputs(files, study);
  const DisplayUnits units = DisplayUnitsOf(study.Measured().units_index);

  FloatingAssembly assembly =
      BuildFloatingAssembly(study, a.water_density, "hydrostatics");
  // Brought into the user's unit, so that it compares with the drafts as typed. The drafts ascend,
  // so checking the first and the last covers the rows between.
  const double reach = ReachOf(assembly.model) * units.length;
  CheckWithinReach("--drafts", drafts_in_units.front(), reach,
                   units.length_name);
  CheckWithinReach("--drafts", drafts_in_units.back(), reach,
                   units.length_name);

  HydrostaticsRequest request;
  request.axes = ShipAxesOf(a.forward, a.up);
  request.trim_deg = a.trim_deg;
  // units.length is the number of display units in a metre, so dividing gives metres: 40 inches
  // become 1.016.
  for (double d : drafts_in_units) request.drafts.push_back(d / units.length);
  // The lines plan is asked for only when a drawing or an HTML report will show it.
  request.lines = !a.svg.empty() || !a.html.empty();
  const HydrostaticsReport report =
      TabulateHydrostatics(study, assembly, request);

  // The study's own notes come first and the table's follow; the sheet then takes over the whole
  // list.
  std::vector<Note> notes = study.Notes();
  for (Note& note : HydrostaticsNotes(report, env.decimal_symbol))
    notes.push_back(std::move(note));
  const Sheet sheet = HydrostaticsSheet(report, std::move(notes));
  const std::string picture =
      request.lines ? HydrostaticsSvg(sheet, report.lines) : std::string();
  if (!a.svg.empty()) outputs.Write(a.svg, picture, "write the drawing");
  if (!a.html.empty()) {
    Scene scene = MeasuredScene(study);
    scene.up = request.axes.UpAxis();
    // A waterplane a row; the slider starts at the deepest draft.
    const DisplayUnit length =
        DisplayUnitOf(Dimension::kLength, report.units_index);
    for (const TableRow& row : report.table.Rows) {
      // poses.size() is read before the push, so it is the index of the pose about to be added.
      // With ascending drafts each row replaces the one before, and the last row, the deepest, is
      // left as the start.
      if (row.Draft >= report.table.Rows[scene.initial_pose].Draft)
        scene.initial_pose = scene.poses.size();
      scene.poses.push_back(
          {"draft " +
               DrawingNumber(row.Draft * length.factor, report.decimals) + " " +
               length.short_name,
           row.Plane.N,
           row.Plane.Origin,
           {}});
    }
    outputs.Write(a.html,
                  HtmlReport("Hydrostatics of " + report.document, sheet,
                             picture, std::move(scene)),
                  "write the HTML report");
  }
  // Reached only when the files above were written, since a failed write throws.
  return WriteResults(outputs.StandardOutput(SheetOutput(sheet, a.format, env)),
                      sheet, a, study, out, err);
}

}  // namespace tarvenholm
