/*
 * Turns a study's measured bodies into a model ready to float, then derives from it a bound on
 * drafts and a note for the report. BuildFloatingAssembly comes first: it attaches each body's
 * geometry, swaps a STEP body's figures for those of its mesh, and sums both volumes.
 * StepGeometryNote later reads only those sums, while ReachOf walks the model's triangles again,
 * slice by slice, so neither needs the study.
 */
#include "app/floating_assembly.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "hydrostatics/plane_integrals.h"
#include "report/number_format.h"
#include "report/units.h"

namespace tarvenholm {

namespace {

// The highest point of a source along z, in one pass.
double TopOf(const TriangleSource& source) {
  // Minus infinity rather than 0, so a source lying wholly below z = 0 still gets its true top.
  double top = -std::numeric_limits<double>::infinity();
  for (size_t slice = 0; slice < source.SliceCount(); ++slice) {
    source.VisitSlice(slice, [&](const Triangle* t, size_t count) {
      for (size_t i = 0; i < count; ++i)
        top = std::max({top, t[i].A.Z, t[i].B.Z, t[i].C.Z});
    });
  }
  return top;
}

}  // namespace

FloatingAssembly BuildFloatingAssembly(Study& study, double water_density,
                                       const std::string& command) {
  BodyGeometry& geometry = study.Geometry();
  FloatingAssembly bodies;
  FloatingModel& floating = bodies.model;
  floating.WaterDensity = water_density;
  floating.Threads = study.Options().input.threads;
  const Vector3 g = study.Measured().totals.MassCenter;
  double mass = 0;
  Vector3 moment;
  for (const MeasuredBody& record : study.Measured().bodies) {
    FloatingBody body;
    body.Name = record.component;
    body.Mass = record.record.Mass;
    body.Volume = record.record.Volume;
    body.Centroid = record.record.Centroid;
    body.Geometry = geometry.Floating(record, command);
    if (body.Geometry && record.source.kind == "step") {
      // The volume and centroid of the closed mesh: the integrals below a
      // plane above all of it.
      const WaterPlane plane = WaterPlane::Level(TopOf(*body.Geometry) + 1);
      PlaneEvaluator evaluator({body.Geometry.get()});
      const PlaneIntegrals whole = evaluator.Evaluate(plane);
      // Both volumes are divisors below. If either is not positive, the body keeps its measured
      // figures and stays out of both sums.
      if (whole.Volume > 0 && body.Volume > 0) {
        bodies.any_step = true;
        bodies.step_exact += body.Volume;
        bodies.step_triangulated += whole.Volume;
        // Scaling by the volume ratio keeps the density: 800 kg in 1 m³, meshed as 0.99 m³,
        // becomes 792 kg. It must precede the assignment of body.Volume, which overwrites the
        // exact volume.
        body.Mass = record.record.Mass * whole.Volume / body.Volume;
        body.Centroid =
            plane.FromPlane({whole.Vx / whole.Volume, whole.Vy / whole.Volume,
                             whole.Vw / whole.Volume});
        body.Volume = whole.Volume;
      }
    }
    mass += body.Mass;
    moment = {moment.X + body.Mass * body.Centroid.X,
              moment.Y + body.Mass * body.Centroid.Y,
              moment.Z + body.Mass * body.Centroid.Z};
    floating.Bodies.push_back(std::move(body));
  }
  floating.MassCenter = g;
  // The measured centre stands unless a STEP body was substituted; then the masses have changed
  // and it is taken again over all bodies. Masses 2 and 3 at x = 0 and 5 give 15 / 5 = 3.
  if (bodies.any_step && mass > 0)
    floating.MassCenter = {moment.X / mass, moment.Y / mass, moment.Z / mass};
  return bodies;
}

double ReachOf(const FloatingModel& model) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // An inverted box, so the first point included sets both corners.
  Vector3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
  const auto include = [&](const Vector3& p) {
    lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
    hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
  };
  for (const FloatingBody& body : model.Bodies) {
    if (!body.Geometry) {
      include(body.Centroid);
      continue;
    }
    for (size_t slice = 0; slice < body.Geometry->SliceCount(); ++slice) {
      body.Geometry->VisitSlice(slice, [&](const Triangle* t, size_t count) {
        for (size_t i = 0; i < count; ++i) {
          include(t[i].A);
          include(t[i].B);
          include(t[i].C);
        }
      });
    }
  }
  // Still inverted: the model gave no point at all.
  if (!(lo.X <= hi.X)) return 0;
  const Vector3 d{hi.X - lo.X, hi.Y - lo.Y, hi.Z - lo.Z};
  const double offset =
      std::max({std::abs(lo.X), std::abs(lo.Y), std::abs(lo.Z), std::abs(hi.X),
                std::abs(hi.Y), std::abs(hi.Z)});
  // A box from (0, 0, 0) to (3, 4, 0) gives 100 × 5 + 4 = 504; a lone point at x = 50 gives 100 ×
  // 1 + 50 = 150.
  return 100 * std::max(std::sqrt(Dot(d, d)), 1.0) + offset;
}

std::optional<Note> StepGeometryNote(const FloatingAssembly& assembly,
                                     const std::string& verb,
                                     int16_t units_index, int16_t decimals,
                                     const std::string& decimal_symbol) {
  if (!assembly.any_step) return std::nullopt;
  const DisplayUnits units = DisplayUnitsOf(units_index);
  // Signed: 1.99 m³ meshed for an exact 2 m³ gives -0.01 m³ and -0.5 %.
  const double diff = assembly.step_triangulated - assembly.step_exact;
  char percent[40];
  std::snprintf(
      percent, sizeof percent, "%.3g",
      assembly.step_exact > 0 ? 100 * diff / assembly.step_exact : 0.0);
  return Note{NoteKind::kResult, "",
              "STEP solids " + verb +
                  " as their triangulation, for their mass and centre of "
                  "mass as for their buoyancy: its volume differs from the "
                  "exact solids' by " +
                  FormatNumber(diff * units.volume, decimals, decimal_symbol) +
                  " " + units.volume_name + " (" + percent + " %)."};
}

}  // namespace tarvenholm
