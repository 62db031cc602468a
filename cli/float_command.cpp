/*
 * Defines the options of the `float` subcommand and carries the run out. Parsing fills one
 * FloatArgs, which RunFloat then only reads. The run loads and measures a study, builds a floating
 * model from it, and turns the display units and degrees of the options into metres and radians.
 * Each assembly to run is then floated, and its report feeds the drawing, the scene, the wetted
 * mesh, the notes and the sheet. The sheets are gathered and written together at the end.
 */
#include "cli/float_command.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <optional>

#include "app/float_study.h"
#include "app/loading_condition.h"
#include "app/sheets.h"
#include "base/error.h"
#include "cli/command_line.h"
#include "report/units.h"

namespace tarvenholm {

// CLI11 keeps references to the fields of `a` and fills them while parsing, so `a` must outlive
// the parse of `app`.
CLI::App* AddFloatCommand(CLI::App& app, FloatArgs& a) {
  CLI::App* cmd = app.add_subcommand(
      "float",
      "Float the measured assembly freely in still water (sinkage, heel and "
      "trim): drafts, centre of buoyancy, metacentric heights and the "
      "hydrostatic stiffness.");
  AddFileAndSelection(cmd, a.file, a.select, a.whole_assembly);
  AddQuietFlag(cmd, a.quiet);
  AddTraversalFlags(cmd, a.suppressed, a.lightweight);
  AddGeometryOptions(cmd, a.density, a.mesh_units);
  AddCheckOverlapFlag(cmd, a.check_overlap);
  AddWaterDensityOption(cmd, a.water_density);
  // The check here refuses zero and negative values. How far a draft may lie depends on the
  // geometry and the length unit, so RunFloat checks that after measuring.
  cmd->add_option("--draft", a.draft,
                  "report at this depth of the waterplane above the keel, "
                  "in the length unit of --units, instead of solving (level "
                  "unless --heel or --trim is given; default: solved)")
      ->check(Positive())
      ->type_name("T");
  cmd->add_flag("--level", a.level,
                "float level (no heel, no trim), solving the sinkage only");
  cmd->add_option(
         "--heel", a.heel_deg,
         "hold this heel, degrees (-180 to 180), positive with "
         "starboard down; sinkage and trim stay free (default: the heel is "
         "free)")
      ->check(HeldDegrees(180))
      ->type_name("DEG");
  cmd->add_option(
         "--trim", a.trim_deg,
         "hold this trim, degrees (-90 to 90), positive by the "
         "stern; sinkage and heel stay free (default: the trim is free)")
      ->check(HeldDegrees(90))
      ->type_name("DEG");
  AddShipAxesOptions(cmd, a.forward, a.up,
                     "the way the bow points along x (default -x)",
                     "the model's up axis (default +z)");
  AddKeelOption(cmd, a.keel_z);
  AddLoadingOptions(cmd, a);
  AddDeflectionOption(cmd, a.deflection);
  AddReportUnits(cmd, a.units, a.decimals);
  cmd->add_option("--format", a.format, "output format (default text)")
      ->check(OneOf({"text", "json"}))
      ->type_name("text|json");
  cmd->add_option("--svg", a.svg,
                  "draw the side and front views with the waterline, B and G")
      ->type_name("OUT.svg");
  AddHtmlOption(cmd, a.html);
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

int RunFloat(const FloatArgs& a, std::ostream& out, std::ostream& err,
             const ConsoleEnvironment& env) {
  const std::vector<OutputFile> files = {
      {"--svg", a.svg}, {"--html", a.html}, {"--wetted-mesh", a.wetted_mesh}};
  RunOutputs outputs(files);
  // WriteWettedSurface is handed a path, not `outputs`, so "-" is refused here, before anything is
  // loaded.
  if (RunOutputs::Standard(a.wetted_mesh))
    throw UsageError{
        "--wetted-mesh writes a file only; name one in place of "
        "'-'."};
  ProgressLine progress(err, env);
  const StudyOptions options =
      GeometryStudyOptionsOf(a, env, progress, a.deflection);
  Study study(options);
  LoadAndMeasure(study, a, err);
  // Needs the loaded study to compare against, and must come before the first write.
  CheckOutputsSpareInputs(files, study);
  const Measurement& m = study.Measured();

  FloatingAssembly assembly =
      BuildFloatingAssembly(study, a.water_density, "float");
  FloatingModel& floating = assembly.model;
  // `length` is display units per metre. With millimetres it is 1000, so a draft of 250 becomes
  // 250 / 1000 = 0.25 m.
  const double metres_per_unit = 1 / DisplayUnitsOf(m.units_index).length;
  floating.Axes = ShipAxesOf(a.forward, a.up);
  // The limit is scaled to the display unit so that the value is compared as the user typed it.
  // For a 4 x 2 x 1 m box with a corner at the origin the reach is 462.258 m, or 462258 in
  // millimetres.
  if (a.keel_z || a.draft) {
    const DisplayUnits units = DisplayUnitsOf(m.units_index);
    const double reach = ReachOf(floating) * units.length;
    if (a.keel_z)
      CheckWithinReach("--keel-z", *a.keel_z, reach, units.length_name);
    if (a.draft)
      CheckWithinReach("--draft", *a.draft, reach, units.length_name);
  }
  if (a.keel_z) floating.KeelHeight = *a.keel_z * metres_per_unit;

  if (a.level && (a.heel_deg || a.trim_deg))
    throw UsageError{"--level cannot be given with --heel or --trim."};
  constexpr double kRadian = 3.14159265358979323846 / 180;
  // Presence counts, not value: `--heel 0` holds the assembly upright, while no `--heel` leaves it
  // free to settle at an angle.
  FloatRequest request;
  if (a.heel_deg) request.heel = *a.heel_deg * kRadian;
  if (a.trim_deg) request.trim = *a.trim_deg * kRadian;
  request.level = a.level;
  if (a.draft) request.draft = *a.draft * metres_per_unit;
  // The axes and keel height must be set by now, since the runs are made from `assembly`. The last
  // argument tells whether a drawing, mesh or page is wanted, each of which has one path for all
  // runs.
  const std::vector<FloatingAssembly> runs = AssembliesToRun(
      assembly, a, a.format,
      !a.svg.empty() || !a.wetted_mesh.empty() || !a.html.empty());
  std::vector<Sheet> sheets;
  for (const FloatingAssembly& run : runs) {
    const FloatReport report = FloatAssembly(study, run, request);
    // The HTML page embeds the drawing too, so either option causes it to be made.
    const std::string picture =
        a.svg.empty() && a.html.empty()
            ? std::string()
            : FloatDrawingSvg(run, report, m.totals.VolumeCenter,
                              options.input.threads);
    if (!a.svg.empty()) outputs.Write(a.svg, picture, "write the drawing");
    std::optional<Scene> scene;
    if (!a.html.empty()) {
      scene = MeasuredScene(study);
      scene->up = floating.Axes.UpAxis();
      const EquilibriumResult& r = report.result;
      scene->poses = {{"equilibrium: " + report.equilibrium,
                       r.Plane.N,
                       r.Plane.Origin,
                       {{"B", "centre of buoyancy", r.BuoyancyCenter}}}};
    }
    if (!a.wetted_mesh.empty()) {
      WriteWettedSurface(run, report, a.wetted_mesh,
                         "tarvenholm wetted surface of " + m.document);
    }
    std::vector<Note> notes = study.Notes();
    for (Note& note : FloatNotes(run, report, env.decimal_symbol))
      notes.push_back(std::move(note));
    Sheet sheet = FloatSheet(report, std::move(notes));
    if (run.loaded) {
      ConditionSummary summary = SummaryOf(run);
      // GM is absent when there is no waterplane, and the corrected figure then stays unset.
      // Otherwise a GM of 0.42 m with a correction of 0.05 m gives 0.37 m.
      if (report.position.gm_t) {
        summary.gm_corrected =
            *report.position.gm_t - summary.free_surface_correction;
      }
      AddConditionSection(summary, sheet);
    }
    if (scene) {
      outputs.Write(a.html,
                    HtmlReport("Floating position of " + m.document, sheet,
                               picture, std::move(*scene)),
                    "write the HTML report");
    }
    // Moves the sheet away, so it must follow the HTML report, which reads it.
    sheets.push_back(std::move(sheet));
  }
  // Printing waits until every run has succeeded, so an error in a later run leaves standard
  // output empty.
  return WriteSheets(std::move(sheets), a.format, env, outputs, a, study, out,
                     err);
}

}  // namespace tarvenholm
