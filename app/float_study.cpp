
/*
 * Turns a floated assembly into a report and the outputs drawn from it. FloatAssembly translates
 * the request into held degrees of freedom, runs the solver, then derives drafts, metacentric
 * heights, masses, periods and figures from its result. FloatNotes, FloatDrawingSvg and the wetted
 * surface functions only read that report, so they must run after it and with the same assembly:
 * body indices in the result point into its model's Bodies. Two vertical measures coexist: heights
 * along the waterplane's normal, and heights along the body's up axis, which divide by the cosine
 * between the two.
 */
#include "app/float_study.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "app/body_drawing.h"
#include "app/inertia.h"
#include "app/solving_progress.h"
#include "base/error.h"
#include "drawing/lines_plan.h"
#include "drawing/svg_drawing.h"
#include "formats/stl_writer.h"
#include "hydrostatics/metacentres.h"
#include "hydrostatics/midship_section.h"
#include "hydrostatics/wetted_surface.h"
#include "mesh/mapped_sources.h"
#include "report/number_format.h"
#include "report/units.h"

namespace tarvenholm {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A body point in the earth frame, given along, across and up (up the
// third coordinate whichever axis the model has up).
Vector3 EarthAxesPoint(const EquilibriumResult& r, const ShipAxes& axes,
                       const Vector3& p) {
  // ToPlane gives coordinates along the plane's own axes, so the turn by heel and trim is already
  // in q; what remains is a shift that puts the plane at the right place.
  const Vector3 q = r.Plane.ToPlane(p);
  // G's height above the water along the normal. Subtracting it below makes every point of the
  // waterplane (q.Z = 0) land at WaterlineHeight, and leaves G at its own up coordinate.
  const double g_height =
      Dot(r.Plane.N, r.MassCenter) - Dot(r.Plane.N, r.Plane.Origin);
  return {Dot(axes.Along(), r.MassCenter) + q.X,
          Dot(axes.Across(), r.MassCenter) + q.Y,
          Dot(axes.UpAxis(), r.MassCenter) + q.Z - g_height};
}

}  // namespace

double WaterlineHeight(const EquilibriumResult& r, const ShipAxes& axes) {
  // Turning about G keeps G's up coordinate, and the water then lies G's normal distance below it.
  // With G at 3 m up and 1 m above the plane, the water is at 2 m, whatever the heel.
  return Dot(axes.UpAxis(), r.MassCenter) -
         (Dot(r.Plane.N, r.MassCenter) - Dot(r.Plane.N, r.Plane.Origin));
}

namespace {

std::string JoinNames(const FloatingModel& floating,
                      const std::vector<size_t>& indices) {
  std::vector<std::string> names;
  for (size_t i : indices) names.push_back(floating.Bodies[i].Name);
  return JoinedNames(names);
}

}  // namespace

FloatPosition DescribePosition(const EquilibriumResult& r,
                               const ShipAxes& axes) {
  FloatPosition p;
  const Vector3 up = axes.UpAxis();
  const Vector3 n = r.Plane.N;
  // The plane as an equation: a point p lies on it when n·p = h, above it when n·p > h. The drafts
  // and G's height below all come from this form.
  const double h = Dot(n, r.Plane.Origin);
  const Vector3& k = r.Keel;
  p.keel_z = Dot(up, k);
  // The cosine between the plane's normal and the body's up axis. Near 0 the up axis runs parallel
  // to the water and never meets it, so the divisions by it are skipped and the drafts stay
  // absent.
  const double n_up = Dot(n, up);
  // The draft at station x: how far above K's line, along the up axis, the
  // plane lies there.
  const bool crosses = std::abs(n_up) > 1e-6;
  auto draft_at = [&](double x) -> std::optional<double> {
    if (!crosses) return std::nullopt;
    const Vector3 base{x, k.Y, k.Z};
    // Solves n·(base + t·up) = h for t. Upright with K at -2 and the plane at 1, t = 3; heeled 60
    // degrees the cosine 0.5 doubles the normal distance, as the draft is measured along the
    // tilted body axis.
    return (h - Dot(n, base)) / n_up;
  };
  const double g_height = Dot(n, r.MassCenter) - h;
  // The same solution starting from G instead of K's line. With G 1 m above the water at a 60
  // degree heel, the plane meets the axis 2 m below G, while waterline_earth_z puts the water 1 m
  // below.
  if (crosses) p.waterplane_z = Dot(up, r.MassCenter) - g_height / n_up;
  p.waterline_earth_z = WaterlineHeight(r, axes);
  // Stands as the draft's station unless a waterline gives a midpoint between its ends.
  double middle = r.MassCenter.X;
  const PlaneIntegrals& s = r.Integrals;
  if (r.FlotationCenter && s.MinX <= s.MaxX) {
    // MinX and MaxX are measured in the plane from its origin, so they are projected on body x
    // through U.X. U.X may be negative, hence the sorting into lo and hi before forward_sign
    // decides which end is aft.
    const double x0 = r.Plane.Origin.X + s.MinX * r.Plane.U.X;
    const double x1 = r.Plane.Origin.X + s.MaxX * r.Plane.U.X;
    const double lo = std::min(x0, x1), hi = std::max(x0, x1);
    p.aft_x = axes.forward_sign < 0 ? hi : lo;
    p.forward_x = axes.forward_sign < 0 ? lo : hi;
    p.draft_aft = draft_at(*p.aft_x);
    p.draft_forward = draft_at(*p.forward_x);
    // Both drafts hold values here, since draft_at returns one exactly when crosses is true.
    if (crosses) p.trim = *p.draft_aft - *p.draft_forward;
    middle = (lo + hi) / 2;
  }
  p.draft = draft_at(middle);
  const Vector3 d{r.BuoyancyCenterEarth.X - r.MassCenterEarth.X,
                  r.BuoyancyCenterEarth.Y - r.MassCenterEarth.Y,
                  r.BuoyancyCenterEarth.Z - r.MassCenterEarth.Z};
  // The component along the up axis is dropped by an exact comparison, so up must be a unit
  // coordinate axis with its 1 unrounded.
  p.g_to_b = {up.X == 1 ? 0 : d.X, up.Y == 1 ? 0 : d.Y, up.Z == 1 ? 0 : d.Z};
  // Measured along the normal, not the body's up axis: these are true vertical heights in the
  // floating position, so KG changes with heel even though G does not move in the body.
  p.kb = Dot(n, r.BuoyancyCenter) - Dot(n, k);
  p.kg = Dot(n, r.MassCenter) - Dot(n, k);
  // K cancels in the difference, leaving B's height above G; FloatNotes passes the same quantity
  // without going through the keel.
  const Metacentres m = MetacentresOf(s, p.kb - p.kg);
  p.bm_t = m.bm_t;
  p.bm_l = m.bm_l;
  p.gm_t = m.gm_t;
  p.gm_l = m.gm_l;
  return p;
}

namespace {

constexpr double kTwoPi = 2 * 3.14159265358979323846;

// The mass matrix at the report's position and the periods it gives with
// the stiffness there.
void AddRigidBodyMass(const Study& study, const FloatingAssembly& assembly,
                      FloatReport& report) {
  const EquilibriumResult& r = report.result;
  // One flag per measured body, in measured order, telling the inertia calculation which bodies
  // are shells.
  std::vector<bool> shells;
  for (const MeasuredBody& body : study.Measured().bodies)
    shells.push_back(body.spread.shell);
  const WaterPlane& plane = r.Plane;
  // Expressed in the waterplane's axes so that its rows match the stiffness matrix; in body axes
  // the periods would pair a stiffness with inertia about a different axis once heeled or trimmed.
  const Tensor3 inertia = TensorInAxes(FloatingInertia(assembly.model, shells),
                                       plane.U, plane.V, plane.N);
  StiffnessMatrix& m = report.mass_matrix;
  m = {};
  // Fills the two diagonal 3 by 3 blocks. The coupling blocks stay zero because the moments are
  // taken about G.
  for (int i = 0; i < 3; ++i) {
    m[i][i] = r.Mass;
    for (int j = 0; j < 3; ++j) m[3 + i][3 + j] = inertia[i][j];
  }
  auto period = [&](int i) -> std::optional<double> {
    const double stiffness = r.Stiffness[i][i];
    // Written as a negated test so that a NaN stiffness also gives no period. With 1000 kg and
    // 4000 N/m the result is 2π·√0.25, about 3.14 s.
    if (!(stiffness > 0)) return std::nullopt;
    return kTwoPi * std::sqrt(std::max(0.0, m[i][i]) / stiffness);
  };
  report.heave_period = period(2);
  report.roll_period = period(3);
  report.pitch_period = period(4);
}

}  // namespace

FloatReport FloatAssembly(const Study& study, const FloatingAssembly& assembly,
                          const FloatRequest& request) {
  const Measurement& m = study.Measured();
  const FloatingModel& floating = assembly.model;
  EquilibriumRequest solve;
  FloatReport report;
  // The order matters: level replaces the whole request, discarding any heel or trim set just
  // before, and the draft is then added on top of whichever remains.
  if (request.heel) solve.Heel = *request.heel;
  if (request.trim) solve.Trim = *request.trim;
  if (request.level) solve = EquilibriumRequest::Level();
  if (request.draft) {
    solve.Draft = *request.draft;
    // Fills only the angles not given, so a draft with a 0.1 rad heel holds that heel and trim 0.
    // The solver is left no free angle, which also rules out the loll check further down.
    if (!solve.Heel) solve.Heel = 0;
    if (!solve.Trim) solve.Trim = 0;
    report.equilibrium = "draft given";
  } else if (request.level || (solve.Heel && solve.Trim)) {
    report.equilibrium = request.level ? "level" : "heel and trim held";
  } else if (solve.Heel) {
    report.equilibrium = "heel held";
  } else if (solve.Trim) {
    report.equilibrium = "trim held";
  }

  report.document = m.document;
  report.units_index = m.units_index;
  report.decimals = m.decimals;
  report.water_density = floating.WaterDensity;
  report.axes = floating.Axes;
  if (assembly.any_step) {
    report.step_volume_difference =
        assembly.step_triangulated - assembly.step_exact;
  }
  report.result =
      SolveWithProgress(study, floating, [&](const FloatingModel& model) {
        // A loaded assembly is solved from its load description and free surface, not from the
        // model handed to the callback.
        return assembly.loaded ? SolveLoadedEquilibrium(*assembly.loaded, solve,
                                                        assembly.free_surface)
                               : SolveEquilibrium(model, solve);
      });
  report.position = DescribePosition(report.result, report.axes);
  study.Named([&] { AddRigidBodyMass(study, assembly, report); });
  {
    const EquilibriumResult& r = report.result;
    FigureInputs figures;
    figures.Integrals = r.Integrals;
    figures.WaterDensity = floating.WaterDensity;
    // Vw / Volume is B's coordinate along the normal, negative below the water; going down by KB
    // gives the keel's. B at -1 m with KB 1.5 m puts K at -2.5 m.
    figures.KeelW = r.Integrals.Vw / r.Volume - report.position.kb;
    figures.MidshipDraft = report.position.draft.value_or(0);
    figures.KG = report.position.kg;
    if (r.FlotationCenter) {
      std::vector<const TriangleSource*> sources;
      for (const FloatingBody& body : floating.Bodies) {
        if (body.Geometry) sources.push_back(body.Geometry.get());
      }
      // A single cut is requested, so its area is the first element. It needs a waterline to place
      // the station, and stays at its default without one.
      figures.MidshipArea = ImmersedSectionAreas(
          sources, {SectionCut{r.Plane, MidshipStation(r.Integrals)}})[0];
    }
    report.figures = ComputeHydrostaticFigures(figures);
  }
  // A held heel is a choice, not a loll, so only a free heel beyond rounding is examined.
  if (!solve.Heel && std::abs(report.result.Heel) > 1e-6) {
    // Heeled by itself: a loll when upright is unstable.
    EquilibriumRequest upright = solve;
    upright.Heel = 0.0;
    const EquilibriumResult held = SolveEquilibrium(floating, upright);
    const double rho_g_volume =
        floating.WaterDensity * kStandardGravity * held.Volume;
    if (held.Stiffness[3][3] < 0 && rho_g_volume > 0) {
      const FloatPosition at = DescribePosition(held, report.axes);
      // NeutralGm is the margin within which a GM counts as zero; a slightly negative value inside
      // it is not reported as a loll.
      if (at.gm_t && *at.gm_t < -held.NeutralGm) report.upright_gm = at.gm_t;
    }
  }
  return report;
}

std::vector<Note> FloatNotes(const FloatingAssembly& assembly,
                             const FloatReport& report,
                             const std::string& decimal_symbol) {
  const FloatingModel& floating = assembly.model;
  const EquilibriumResult& r = report.result;
  const DisplayUnits units = DisplayUnitsOf(report.units_index);
  auto length = [&](double metres) {
    return FormatNumber(metres * units.length, report.decimals,
                        decimal_symbol) +
           " " + units.length_name;
  };
  std::vector<Note> notes;
  auto result_note = [&](std::string text) {
    notes.push_back(Note{NoteKind::kResult, "", std::move(text)});
  };
  for (size_t i : r.SubmergedPointBodies) {
    const std::string& name = floating.Bodies[i].Name;
    notes.push_back(Note{NoteKind::kBody, name,
                         name +
                             " has no geometry to cut at the waterplane: its "
                             "centroid lies below the water, so its whole "
                             "volume counts as submerged."});
  }
  for (size_t i : r.DryPointBodies) {
    // Bodies on the plane are also listed among the dry ones, so this lookup only picks the
    // wording.
    const bool on =
        std::find(r.PointBodiesOnPlane.begin(), r.PointBodiesOnPlane.end(),
                  i) != r.PointBodiesOnPlane.end();
    const std::string& name = floating.Bodies[i].Name;
    notes.push_back(Note{NoteKind::kBody, name,
                         name +
                             " has no geometry to cut at the waterplane: its "
                             "centroid lies " +
                             (on ? "on" : "above") +
                             " the water, so it counts as dry."});
  }
  if (r.AtPointBodyJump) {
    // The sentence breaks after "make", so one body continues with "s in", reading "makes in", and
    // several with " in".
    const bool one = r.JumpBodies.size() == 1;
    result_note(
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
  if (!r.FlotationCenter) {
    result_note(
        std::string("no waterplane: ") +
        (r.Integrals.WettedArea > 0 && r.Volume > 0
             ? "the assembly lies wholly below the water"
             : "nothing crosses the water") +
        ", so the centre of flotation and the waterplane figures (area, BM, "
        "GM) are absent.");
  }
  // Both sides are set together to describe a jump. The closing words name the side whose area is
  // nearer to the reported one: areas of 10 reported, 10 below and 4 above give "just below", and
  // a tie also goes below.
  if (r.JustBelow && r.JustAbove) {
    const double b_above_g =
        Dot(r.Plane.N, r.BuoyancyCenter) - Dot(r.Plane.N, r.MassCenter);
    auto side = [&](const char* name, const PlaneIntegrals& s) {
      // B moves by a vanishing amount across the face: only the section
      // jumps.
      const Metacentres m = MetacentresOf(s, b_above_g);
      std::string text =
          std::string(name) + " a waterplane area of " +
          FormatNumber(m.area * units.area, report.decimals, decimal_symbol) +
          " " + units.area_name;
      // gm_l is read on the strength of gm_t, so MetacentresOf must set the two together.
      if (m.gm_t) {
        text += ", GM transverse " + length(*m.gm_t) + " and GM longitudinal " +
                length(*m.gm_l);
      }
      return text;
    };
    result_note(
        "the waterplane lies on a horizontal face of the geometry, where the "
        "waterplane area and GM jump: " +
        side("just below it", *r.JustBelow) + "; " +
        side("just above it", *r.JustAbove) + "; the figures given are those " +
        (std::abs(r.Integrals.Area - r.JustBelow->Area) <=
                 std::abs(r.Integrals.Area - r.JustAbove->Area)
             ? "just below."
             : "just above."));
  }
  // Takes precedence over the instability note below, which would otherwise describe the same
  // negative upright GM a second time.
  if (report.upright_gm) {
    constexpr double kDegree = 180 / 3.14159265358979323846;
    result_note(
        "the assembly lolls: upright its GM transverse is " +
        length(*report.upright_gm) +
        ", so it is unstable there and settles at an angle of loll of " +
        FormatNumber(std::abs(r.Heel) * kDegree, report.decimals,
                     decimal_symbol) +
        " degrees to " + (r.Heel > 0 ? "starboard" : "port") +
        ", the position found from upright; it may loll to the other side "
        "as well.");
  } else if (report.equilibrium == "free") {
    // Beyond the GM faceting can produce, in heel, in trim, or both.
    const FloatPosition& at = report.position;
    const bool across = at.gm_t && *at.gm_t < -r.NeutralGm;
    const bool along = at.gm_l && *at.gm_l < -r.NeutralGm;
    if (across || along) {
      result_note(std::string(across && along
                                  ? "GM transverse and GM longitudinal are"
                              : across ? "GM transverse is"
                                       : "GM longitudinal is") +
                  " negative here and no stable position was found: this is "
                  "the equilibrium found from upright, and it is unstable "
                  "in " +
                  (across && along ? "heel and trim."
                   : across        ? "heel."
                                   : "trim."));
    }
  }
  if (auto step = StepGeometryNote(assembly, "float", report.units_index,
                                   report.decimals, decimal_symbol))
    notes.push_back(std::move(*step));
  return notes;
}

std::string FloatDrawingSvg(const FloatingAssembly& assembly,
                            const FloatReport& report,
                            const Vector3& center_of_volume, int threads) {
  const EquilibriumResult& r = report.result;
  // Captures the report by reference. The mapped sources use this function to turn each body's
  // points, so they must not outlive this call.
  auto earth = [&](const Vector3& p) {
    return EarthAxesPoint(r, report.axes, p);
  };
  DrawingInput drawing;
  drawing.center_of_mass = earth(r.MassCenter);
  drawing.center_of_volume = earth(center_of_volume);
  const Vector3 b = earth(r.BuoyancyCenter);
  constexpr double kDegree = 180 / 3.14159265358979323846;
  const DrawingUnits units =
      DrawingUnitsOf(report.units_index, report.decimals);
  drawing.waterline = DrawingWaterline{
      report.position.waterline_earth_z, b,
      "Earth frame: the body frame turned about G by heel " +
          DrawingNumber(r.Heel * kDegree, report.decimals) + "° and trim " +
          DrawingNumber(r.Trim * kDegree, report.decimals) +
          "°; x along, y across, z up; lengths in " + units.name};
  // Owned through pointers so that the addresses kept in traced stay valid as this vector grows.
  // Each body gets an entry in all three vectors, with a null in traced when it has no geometry,
  // which keeps the indices aligned.
  std::vector<std::unique_ptr<MappedSource>> turned;
  std::vector<const TriangleSource*> traced;
  std::vector<BodyToDraw> bodies;
  for (const FloatingBody& body : assembly.model.Bodies) {
    turned.push_back(
        std::make_unique<MappedSource>(body.Geometry.get(), earth));
    traced.push_back(body.Geometry ? turned.back().get() : nullptr);
    bodies.push_back({body.Name, traced.back(), earth(body.Centroid)});
  }
  // Must precede the lines: the extents below are taken from the vertices it puts in
  // drawing.bodies, which the loop matches to traced by index.
  AddDrawingBodies(drawing, bodies, threads);
  // The lines, when a waterline gives the stations their ends: waterlines
  // every fifth of the draft, two buttocks a side.
  const PlaneIntegrals& s = r.Integrals;
  if (r.FlotationCenter && s.MinX <= s.MaxX) {
    // Inverted limits: if no body contributes a vertex, lo.Z stays above hi.Z and the lines are
    // skipped.
    Vector3 lo{kInfinity, kInfinity, kInfinity},
        hi{-kInfinity, -kInfinity, -kInfinity};
    for (size_t b = 0; b < drawing.bodies.size(); ++b) {
      if (!traced[b]) continue;
      for (const Vector3& p : drawing.bodies[b].vertices) {
        lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
        hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
      }
    }
    if (lo.Z <= hi.Z) {
      const double g_x = drawing.center_of_mass.X;
      LinesRequest request;
      // Earth x runs along the plane's own x axis, so the waterline's ends are simply added to G's
      // station, with no projection as in DescribePosition.
      request.aft_x = g_x + s.MinX;
      request.forward_x = g_x + s.MaxX;
      request.keel_z = lo.Z;
      request.water_z = report.position.waterline_earth_z;
      // Counted from the lowest turned vertex, not from K. Water at 2 m over a lowest point at
      // -0.5 m gives a step of 0.5 m.
      request.waterline_step = (request.water_z - lo.Z) / 5;
      request.centre_y = (lo.Y + hi.Y) / 2;
      request.half_beam = (hi.Y - lo.Y) / 2;
      drawing.lines = TakeLines(traced, request, hi.Z);
    }
  }
  return DrawSvg(drawing, units);
}

namespace {

// The bodies that have geometry to wet.
std::vector<const TriangleSource*> BodyMeshes(
    const FloatingAssembly& assembly) {
  // Holds borrowed pointers, valid while the assembly lives. Bodies without geometry are left out,
  // so positions here do not match indices into Bodies.
  std::vector<const TriangleSource*> meshes;
  for (const FloatingBody& body : assembly.model.Bodies) {
    if (body.Geometry) meshes.push_back(body.Geometry.get());
  }
  return meshes;
}

}  // namespace

TriangleList WettedTriangles(const FloatingAssembly& assembly,
                             const FloatReport& report) {
  return WettedSurface(BodyMeshes(assembly), report.result.Plane);
}

void WriteWettedSurface(const FloatingAssembly& assembly,
                        const FloatReport& report, const std::string& path,
                        const std::string& header) {
  const std::vector<const TriangleSource*> meshes = BodyMeshes(assembly);
  const WaterPlane& plane = report.result.Plane;
  size_t count = 0;
  // Binary STL stores the triangle count ahead of the triangles, so it must be known before the
  // stream opens. Both passes use the same meshes and plane, so that the count matches what is
  // written.
  ForEachWettedTriangle(meshes, plane, [&](const Triangle&) { ++count; });
  BinaryStlStream stream(path, count, header);
  ForEachWettedTriangle(meshes, plane,
                        [&](const Triangle& t) { stream.Add(t); });
  // Comes last, once every counted triangle has been added; an exception in the second pass leaves
  // without reaching it.
  stream.Commit();
}

}  // namespace tarvenholm
