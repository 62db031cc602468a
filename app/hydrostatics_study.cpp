/*
 * Tabulates hydrostatic figures over a list of drafts and words the notes that go with them.
 * TabulateHydrostatics sets the model's axes, lists the bodies without geometry, solves the table
 * and, on request, cuts the lines; these come last because they start from the keel height the
 * table found. HydrostaticsNotes works from the finished report alone, so it needs neither the
 * study nor the model.
 */
#include "app/hydrostatics_study.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "app/floating_assembly.h"
#include "app/solving_progress.h"
#include "mesh/mapped_sources.h"
#include "report/number_format.h"
#include "report/units.h"

namespace tarvenholm {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The lines of the model's meshes in the ship's frame, the water at the
// deepest of `drafts` above `keel_z`.
LinesPlan ShipLines(const FloatingModel& model, double keel_z,
                    const std::vector<double>& drafts, double trim) {
  const ShipAxes& axes = model.Axes;
  const Vector3 along = axes.Along(), across = axes.Across(),
                up = axes.UpAxis();
  std::vector<std::unique_ptr<MappedSource>> mapped;
  std::vector<const TriangleSource*> sources;
  // The box starts inside out, so the first point sets both corners. If no triangle is visited it
  // stays that way, which the check after the loop relies on.
  Vector3 lo{kInfinity, kInfinity, kInfinity};
  Vector3 hi{-kInfinity, -kInfinity, -kInfinity};
  for (const FloatingBody& body : model.Bodies) {
    if (!body.Geometry) continue;
    // Held by pointer because `sources` keeps the addresses: the objects stay put when the vector
    // grows. The mapping projects a point on the three ship axes, which gives its coordinates
    // along, across and up.
    mapped.push_back(std::make_unique<MappedSource>(
        body.Geometry.get(), [=](const Vector3& p) {
          return Vector3{Dot(along, p), Dot(across, p), Dot(up, p)};
        }));
    sources.push_back(mapped.back().get());
    for (size_t slice = 0; slice < mapped.back()->SliceCount(); ++slice) {
      mapped.back()->VisitSlice(slice, [&](const Triangle* t, size_t n) {
        for (size_t k = 0; k < n; ++k) {
          for (const Vector3* p : {&t[k].A, &t[k].B, &t[k].C}) {
            lo = {std::min(lo.X, p->X), std::min(lo.Y, p->Y),
                  std::min(lo.Z, p->Z)};
            hi = {std::max(hi.X, p->X), std::max(hi.Y, p->Y),
                  std::max(hi.Z, p->Z)};
          }
        }
      });
    }
  }
  LinesRequest request;
  // True when there was no geometry to visit; the plan is then empty.
  if (!(lo.X <= hi.X)) return LinesPlan{};
  request.aft_x = lo.X;
  request.forward_x = hi.X;
  request.keel_z = keel_z;
  // `drafts` must not be empty here, which the caller checks. With the keel at -1 and drafts of 1,
  // 2 and 3 the water lies at 2, and the waterlines are (2 + 1) / 5 = 0.6 apart.
  request.water_z = keel_z + *std::max_element(drafts.begin(), drafts.end());
  request.waterline_step = (request.water_z - keel_z) / 5;
  request.centre_y = (lo.Y + hi.Y) / 2;
  request.half_beam = (hi.Y - lo.Y) / 2;
  if (trim == 0) {
    // The stations run between the ends of the deepest waterline.
    LinesRequest water = request;
    // A step of the whole depth and no buttocks keep this first pass small: only its waterlines
    // are read.
    water.waterline_step = request.water_z - keel_z;
    water.buttocks = 0;
    const LinesPlan at_water = TakeLines(sources, water, request.water_z);
    double aft = kInfinity, forward = -kInfinity;
    for (const LineCut& cut : at_water.waterlines)
      for (const std::vector<Point2>& line : cut.polylines)
        for (const Point2& p : line) {
          aft = std::min(aft, p.X);
          forward = std::max(forward, p.X);
        }
    // False when no waterline was cut, since both ends are still infinite; the geometry's own
    // ends, set above, then stand.
    if (aft <= forward) {
      request.aft_x = aft;
      request.forward_x = forward;
    }
  } else {
    // At a trim the water is not level in the ship's frame.
    request.water_z = std::numeric_limits<double>::quiet_NaN();
  }
  return TakeLines(sources, request, hi.Z);
}

}  // namespace

HydrostaticsReport TabulateHydrostatics(Study& study,
                                        FloatingAssembly& assembly,
                                        const HydrostaticsRequest& request) {
  const Measurement& m = study.Measured();
  FloatingModel& model = assembly.model;
  // Changes the caller's assembly. It has to come before the solve and before ShipLines, which
  // reads the axes from the model.
  model.Axes = request.axes;
  // Radians from here on, for the table and the lines; the report keeps the degrees.
  const double trim = request.trim_deg * (3.14159265358979323846 / 180);
  HydrostaticsReport report;
  // Names and centroids are pushed in pairs: HydrostaticsNotes reads both lists with one index.
  for (const FloatingBody& body : model.Bodies) {
    if (body.Geometry) continue;
    report.point_names.push_back(body.Name);
    report.point_centroids.push_back(body.Centroid);
  }

  report.document = m.document;
  report.units_index = m.units_index;
  report.decimals = m.decimals;
  report.water_density = model.WaterDensity;
  report.trim_deg = request.trim_deg;
  report.axes = request.axes;
  report.up_axis = request.axes.up == ShipAxes::Up::kY ? "y" : "z";
  report.table =
      SolveWithProgress(study, model, [&](const FloatingModel& counted) {
        return ComputeHydrostaticTable(counted, trim, request.drafts);
      });
  // ShipLines takes the largest draft, so an empty list must not reach it.
  if (request.lines && !request.drafts.empty())
    report.lines = ShipLines(model, report.table.KeelZ, request.drafts, trim);
  return report;
}

std::vector<Note> HydrostaticsNotes(const HydrostaticsReport& report,
                                    const std::string& decimal_symbol) {
  const DisplayUnits units = DisplayUnitsOf(report.units_index);
  std::vector<Note> notes;
  std::vector<std::string> dry;
  for (const TableRow& row : report.table.Rows) {
    // An absent waterplane area is the mark of a draft at which nothing is cut.
    if (!row.Figures.WaterplaneArea) {
      dry.push_back(FormatNumber(row.Draft * units.length, report.decimals,
                                 decimal_symbol));
    }
  }
  if (!dry.empty()) {
    // Up to three drafts are named, as in "at the drafts 1, 2 and 3"; five become "at 5 drafts,
    // from 1 to 5". First and last follow the order of the rows, which is not sorted here.
    std::string which =
        dry.size() == 1 ? "at the draft " + dry[0]
        : dry.size() <= 3
            ? "at the drafts " + dry[0] +
                  (dry.size() == 3 ? ", " + dry[1] : std::string()) + " and " +
                  dry.back()
            : "at " + std::to_string(dry.size()) + " drafts, from " + dry[0] +
                  " to " + dry.back();
    notes.push_back(Note{
        NoteKind::kResult, "",
        "nothing crosses the waterplane " + which + " " + units.length_name +
            " (the assembly lies wholly below or above it, or touches "
            "it only along an edge or a face): its waterplane figures "
            "are absent there."});
  }
  if (std::abs(report.trim_deg) == 90) {
    notes.push_back(Note{
        NoteKind::kResult, "",
        "trimmed a quarter turn the up axis lies in the waterplane: every "
        "draft gives the same waterplane, through the middle of the length, "
        "and the drafts' figures (Cb, Cm) are not those of a draft."});
  }
  for (size_t i = 0; i < report.point_names.size(); ++i) {
    // Wet where the waterplane lies strictly above the centroid.
    const Vector3& c = report.point_centroids[i];
    size_t wet = 0;
    for (const TableRow& row : report.table.Rows)
      wet += row.Plane.ToPlane(c).Z < 0;
    // The centroid's height along the up axis. When level, its distance from the keel is the draft
    // at which the body turns from dry to wet: a height of 0.7 over a keel at -0.5 gives 1.2. At a
    // trim no such single height is quoted.
    const double z = report.axes.UpAxis().X * c.X +
                     report.axes.UpAxis().Y * c.Y +
                     report.axes.UpAxis().Z * c.Z;
    std::string where;
    if (wet == report.table.Rows.size()) {
      where =
          "its centroid lies below the water at every draft, so its "
          "whole volume counts as submerged.";
    } else if (wet == 0) {
      where =
          "its centroid lies on or above the water at every draft, so "
          "it counts as dry.";
    } else if (report.trim_deg != 0) {
      where =
          "its whole volume counts as submerged at the drafts where its "
          "centroid lies below the water, and as dry at the others.";
    } else {
      where = "its whole volume counts as submerged at the drafts above " +
              FormatNumber((z - report.table.KeelZ) * units.length,
                           report.decimals, decimal_symbol) +
              " " + units.length_name +
              ", where its centroid lies, and as "
              "dry below.";
    }
    notes.push_back(
        Note{NoteKind::kBody, report.point_names[i],
             report.point_names[i] +
                 " has no geometry to cut at the waterplane: " + where});
  }
  return notes;
}

}  // namespace tarvenholm
