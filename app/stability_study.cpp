/*
 * Heels a floating assembly through the asked angles and puts into words what the resulting curve
 * needs said. HeelAssembly picks the solver by whether the assembly carries a loading condition,
 * and gathers the result with the measurement's units and decimals into a report. StabilityNotes
 * then reads that report, together with the same assembly, because the points refer to bodies by
 * their index in its model. Shown and SidesOf settle for both the notes and the sheet which rows
 * count and in what order the sides come.
 */
#include "app/stability_study.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "app/solving_progress.h"
#include "report/number_format.h"
#include "report/units.h"

namespace tarvenholm {

bool Shown(const HeeledPosition& p) {
  return p.Origin != HeeledPosition::Kind::kAuxiliary;
}

// The sides point into `r`, so the result must outlive the returned vector and keep its figures
// unchanged in place. A side without figures is left out, and the vector may be empty.
std::vector<Side> SidesOf(const StabilityResult& r) {
  std::vector<Side> sides;
  if (r.Starboard) sides.push_back({"starboard", &*r.Starboard});
  if (r.Port) sides.push_back({"port", &*r.Port});
  return sides;
}

StabilityReport HeelAssembly(const Study& study,
                             const FloatingAssembly& assembly,
                             const StabilityRequest& request) {
  const Measurement& m = study.Measured();
  StabilityOptions solve;
  // An empty list of heels is passed on as it is and stands for the default range.
  solve.HeelsDeg = request.heels_deg;
  solve.DownfloodingDeg = request.downflooding_deg;
  StabilityReport report;
  report.document = m.document;
  report.units_index = m.units_index;
  report.decimals = m.decimals;
  report.water_density = assembly.model.WaterDensity;
  report.downflooding = request.downflooding_deg;
  if (!assembly.loaded) {
    report.result = SolveWithProgress(study, assembly.model,
                                      [&](const FloatingModel& model) {
                                        return SolveStability(model, solve);
                                      });
    return report;
  }
  const LoadedStability loaded =
      SolveWithProgress(study, assembly.model, [&](const FloatingModel&) {
        return SolveLoadedStability(*assembly.loaded, solve,
                                    assembly.free_surface,
                                    assembly.downflooding);
      });
  report.result = loaded.result;
  // Starboard is added before port, so the first element is the starboard one whenever that side
  // floods. The test further down relies on this: with port flooding alone, the report's
  // downflooding angle stays empty, and an angle given in the request is never replaced.
  if (loaded.starboard_flooding_deg) {
    report.flooding.push_back({"starboard", *loaded.starboard_flooding_deg,
                               loaded.starboard_flooding_point});
  }
  if (loaded.port_flooding_deg) {
    report.flooding.push_back(
        {"port", *loaded.port_flooding_deg, loaded.port_flooding_point});
  }
  // The drawing marks the angle the starboard areas stop at.
  if (!report.downflooding && !report.flooding.empty() &&
      report.flooding[0].side == "starboard")
    report.downflooding = report.flooding[0].angle_deg;
  return report;
}

std::vector<Note> StabilityNotes(const FloatingAssembly& assembly,
                                 const StabilityReport& report,
                                 bool range_asked,
                                 const std::string& decimal_symbol) {
  const StabilityResult& r = report.result;
  std::vector<Note> notes;
  auto result_note = [&](std::string text) {
    notes.push_back(Note{NoteKind::kResult, "", std::move(text)});
  };
  // A note about the bodies `names`, naming the one when there is one.
  auto body_note = [](const std::vector<std::string>& names, std::string text) {
    // With several bodies the note's own name is left empty and the text lists them all.
    return Note{NoteKind::kBody, names.size() == 1 ? names[0] : "",
                std::move(text)};
  };
  std::vector<std::string> wet_always, dry_always;
  for (size_t b = 0; b < assembly.model.Bodies.size(); ++b) {
    if (assembly.model.Bodies[b].Geometry) continue;
    // Counts over the shown rows only, so that "3 of 37 angles" agrees with the table a reader
    // sees. WetPointBodies is indexed like the model's bodies, bodies with geometry included.
    size_t wet = 0, shown = 0;
    for (const HeeledPosition& p : r.Points) {
      if (!Shown(p)) continue;
      ++shown;
      if (p.WetPointBodies[b]) ++wet;
    }
    const std::string& name = assembly.model.Bodies[b].Name;
    if (wet == shown) {
      wet_always.push_back(name);
    } else if (wet == 0) {
      dry_always.push_back(name);
    } else {
      // A body wet at some angles and dry at others gets a note of its own, because its count
      // differs from that of other bodies; bodies that stay on one side of the water are gathered
      // into one note each way.
      notes.push_back(body_note(
          {name}, name +
                      " has no geometry to cut at the waterplane: its whole "
                      "volume counts as submerged at the " +
                      std::to_string(wet) + " of " + std::to_string(shown) +
                      " angles where its centroid lies below the water, and "
                      "as dry at the others."));
    }
  }
  if (!wet_always.empty()) {
    const bool one = wet_always.size() == 1;
    // Inserted at the front, ahead of the mixed bodies' notes. The dry note below is inserted the
    // same way afterwards, so the final order is dry, wet, mixed.
    notes.insert(
        notes.begin(),
        body_note(
            wet_always,
            JoinedNames(wet_always) + (one ? " has" : " have") +
                " no geometry to cut at the waterplane: " +
                (one ? "its centroid lies" : "their centroids lie") +
                " below the water at every angle, so " +
                (one ? "its whole volume counts" : "their volumes count") +
                " as submerged."));
  }
  if (!dry_always.empty()) {
    const bool one = dry_always.size() == 1;
    notes.insert(
        notes.begin(),
        body_note(dry_always,
                  JoinedNames(dry_always) + (one ? " has" : " have") +
                      " no geometry to cut at the waterplane: " +
                      (one ? "its centroid lies" : "their centroids lie") +
                      " above the water at every angle, so " +
                      (one ? "it counts" : "they count") + " as dry."));
  }
  // The rows held at a point body's jump, one note for each set of bodies.
  std::vector<std::pair<std::vector<size_t>, std::vector<double>>> jumps;
  size_t shown_rows = 0;
  for (const HeeledPosition& p : r.Points) {
    if (!Shown(p)) continue;
    ++shown_rows;
    if (!p.AtPointBodyJump) continue;
    // Rows belong together when their lists hold the same body indices in the same order. A linear
    // search keeps the notes in the order in which the curve first meets each set.
    auto same = std::find_if(jumps.begin(), jumps.end(), [&](const auto& j) {
      return j.first == p.JumpBodies;
    });
    if (same == jumps.end()) {
      jumps.push_back({p.JumpBodies, {}});
      // The iterator is taken anew because push_back may have moved the vector's storage.
      same = jumps.end() - 1;
    }
    same->second.push_back(p.HeelDeg);
  }
  for (const auto& [jump_bodies, heels] : jumps) {
    std::vector<std::string> names;
    for (size_t b : jump_bodies) names.push_back(assembly.model.Bodies[b].Name);
    const bool one = names.size() == 1;
    auto degrees = [&](double heel) {
      return FormatNumber(heel, report.decimals, decimal_symbol);
    };
    std::string where;
    // With 37 rows shown, 37 jumps read "at every angle", one reads "at a heel of", three are
    // listed by angle, and eight become "at 8 of the 37 angles" with the first and last. A curve
    // of a single row goes to the second case, where its angle is named.
    if (heels.size() == shown_rows && heels.size() > 1) {
      where = "at every angle";
    } else if (heels.size() == 1) {
      where = "at a heel of " + degrees(heels[0]) + " degrees";
    } else if (heels.size() <= 6) {
      std::vector<std::string> listed;
      for (double heel : heels) listed.push_back(degrees(heel));
      where = "at heels of " + JoinedNames(listed) + " degrees";
    } else {
      where = "at " + std::to_string(heels.size()) + " of the " +
              std::to_string(shown_rows) + " angles, from " +
              degrees(heels.front()) + " to " + degrees(heels.back()) +
              " degrees,";
    }
    result_note(where +
                " no waterplane displaces the mass exactly: it falls "
                "inside the jump that " +
                JoinedNames(names) + " (no geometry) make" + (one ? "s" : "") +
                " in the submerged volume, so those rows are at the "
                "jump, where the volume displaced is less than the mass "
                "needs.");
  }
  if (auto step = StepGeometryNote(assembly, "heel", report.units_index,
                                   report.decimals, decimal_symbol))
    notes.push_back(std::move(*step));
  // Said only when the range was left to the solver; someone who asked for a range knows why it
  // runs as it does.
  if (!range_asked && !r.Symmetric) {
    result_note(
        "the assembly is not symmetric about its centre plane, so the curve "
        "runs from -180 to 180 degrees.");
  }
  {
    // A side whose lever is 0 upright and falls below 0 from there: the
    // angle of loll is where it rises through 0 again.
    std::string angles;
    double gm = 0;
    for (const Side& side : SidesOf(r)) {
      const CurveFigures& f = *side.figures;
      // Written as a negated comparison so that a GM that is not a number is passed over as well.
      if (!f.EquilibriumHeelDeg || !(f.InitialGM < 0)) continue;
      bool upright_balanced = false;
      // Loll needs a balance at upright: a lever within 1e-9 of zero at exactly 0 degrees,
      // auxiliary points included. An assembly with a lever already there, as from a mass off the
      // centre plane, heels to an equilibrium of another sort, and a curve without a point at 0
      // gives no such note.
      for (const HeeledPosition& p : r.Points)
        upright_balanced |= p.HeelDeg == 0 && std::abs(p.GZ) <= 1e-9;
      if (!upright_balanced) continue;
      gm = f.InitialGM;
      angles +=
          std::string(angles.empty() ? "" : " or ") +
          FormatNumber(*f.EquilibriumHeelDeg, report.decimals, decimal_symbol) +
          " degrees to " + side.name;
    }
    if (!angles.empty()) {
      const DisplayUnits units = DisplayUnitsOf(report.units_index);
      // The GM is in metres and is scaled to the report's unit here, so -0.05 m reads as -50 in
      // millimetres.
      result_note(
          "the assembly lolls: its initial GM is " +
          FormatNumber(gm * units.length, report.decimals, decimal_symbol) +
          " " + units.length_name +
          ", so it is unstable upright and settles at an angle of "
          "loll of " +
          angles +
          ", the equilibrium heel; the areas are taken from "
          "upright.");
    }
  }
  // Both ends start from 0, so a curve on one side only gives 0 for the other.
  double last_heel = 0, first_heel = 0;
  for (const HeeledPosition& p : r.Points) {
    last_heel = std::max(last_heel, p.HeelDeg);
    first_heel = std::min(first_heel, p.HeelDeg);
  }
  for (const Side& side : SidesOf(r)) {
    // The figures of port are mirrored to positive heels, so its end is too: points from -60 to 40
    // give 60 for port and 40 for starboard. A maximum at 60 on port then earns the note, one at
    // 45 does not.
    const double end =
        std::string(side.name) == "port" ? -first_heel : last_heel;
    // Past 180 degrees the curve comes round to the other side's.
    if (end < 180 && side.figures->MaxGZHeelDeg >= end) {
      result_note(std::string("the largest GZ of the ") + side.name +
                  " side lies at the end of the curve, " +
                  FormatNumber(end, report.decimals, decimal_symbol) +
                  " degrees: the lever may grow beyond it.");
    }
  }
  if (report.downflooding && *report.downflooding < kSlopeSpanDeg) {
    // As given: at the report's decimals it would read as 0.
    char given[32];
    // Six significant digits at most, which fits the buffer with room to spare. The point is then
    // swapped for the decimal symbol, so 0.25 becomes "0,25" with a comma, and a whole number such
    // as 1 has nothing to swap.
    std::snprintf(given, sizeof given, "%g", *report.downflooding);
    std::string angle = given;
    const size_t point = angle.find('.');
    if (point != std::string::npos) angle.replace(point, 1, decimal_symbol);
    result_note(
        "the downflooding angle, " + angle +
        " degrees, lies among the angles within " +
        FormatNumber(kSlopeSpanDeg, 1, decimal_symbol) +
        " degrees of upright that the initial GM is read from: the areas to "
        "it are next to nothing, and it takes no part in the GM.");
  }
  for (const Side& side : SidesOf(r)) {
    if (!side.figures->CoversAreas) {
      // Names the farthest heel the areas need: with a limit of 40 that is the limit itself, while
      // with a limit of 25 the area from 0 to 30 degrees reaches further, so 30 is named.
      result_note(std::string("the ") + side.name +
                  " side of the curve does not reach " +
                  (side.figures->AreaLimitDeg > 30 ? "the areas' limit"
                                                   : "30 degrees") +
                  ": its areas and criteria stop where the curve ends.");
    }
  }
  return notes;
}

}  // namespace tarvenholm
