#include "hydrostatics/hydrostatic_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/error.h"
#include "hydrostatics/midship_section.h"
#include "hydrostatics/plane_integrals.h"

namespace tarvenholm {

namespace {

struct Extent {
  double lowest = std::numeric_limits<double>::infinity();  // along up
  double min_x = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();

  void Include(const Vector3& p, const Vector3& up) {
    lowest = std::min(lowest, Dot(up, p));
    min_x = std::min(min_x, p.X);
    max_x = std::max(max_x, p.X);
  }
};

// The model's meshes, in body order, and its point bodies.
struct Split {
  std::vector<const TriangleSource*> meshes;
  std::vector<const FloatingBody*> points;
};

Split SplitBodies(const FloatingModel& model) {
  Split split;
  for (const FloatingBody& body : model.Bodies) {
    if (body.Geometry) {
      split.meshes.push_back(body.Geometry.get());
    } else {
      split.points.push_back(&body);
    }
  }
  return split;
}

Extent ExtentOf(const Split& bodies, const ShipAxes& axes) {
  const Vector3 up = axes.UpAxis();
  Extent e;
  for (const TriangleSource* source : bodies.meshes) {
    for (size_t slice = 0; slice < source->SliceCount(); ++slice) {
      source->VisitSlice(slice, [&](const Triangle* t, size_t count) {
        for (size_t i = 0; i < count; ++i) {
          e.Include(t[i].A, up);
          e.Include(t[i].B, up);
          e.Include(t[i].C, up);
        }
      });
    }
  }
  if (e.lowest == std::numeric_limits<double>::infinity()) {
    for (const FloatingBody* point : bodies.points)
      e.Include(point->Centroid, up);
  }
  return e;
}

}  // namespace

HydrostaticTable ComputeHydrostaticTable(const FloatingModel& model,
                                         double trim,
                                         const std::vector<double>& drafts) {
  HydrostaticTable table;
  const Split bodies = SplitBodies(model);
  const Extent extent = ExtentOf(bodies, model.Axes);
  table.KeelZ = extent.lowest;
  if (table.KeelZ == std::numeric_limits<double>::infinity()) {
    throw Error(ErrorKind::kBadInput,
                "There is nothing to float: no body has geometry or volume.");
  }
  if (model.KeelHeight) {
    if (!std::isfinite(*model.KeelHeight)) {
      throw Error(ErrorKind::kBadInput,
                  "The keel height must be a finite number of meters.");
    }
    table.KeelZ = *model.KeelHeight;
  }
  table.DraftStation = (extent.min_x + extent.max_x) / 2;

  // The water's frame: N up out of the water, U the ship's x axis laid in
  // the water, V = N × U across. Level, they are the body's own axes.
  const Vector3 up = model.Axes.UpAxis();
  WaterPlane frame;
  frame.N = trim == 0 ? up : WaterNormal(model.Axes, 0, trim);
  const Vector3 along = model.Axes.Along();
  const double lean = Dot(along, frame.N);
  frame.U = {along.X - lean * frame.N.X, along.Y - lean * frame.N.Y,
             along.Z - lean * frame.N.Z};
  const double length = std::sqrt(Dot(frame.U, frame.U));
  frame.U = {frame.U.X / length, frame.U.Y / length, frame.U.Z / length};
  frame.V = Cross(frame.N, frame.U);
  const double rise = Dot(frame.N, up);  // cos trim

  // Each plane passes `draft` above the keel at the draft's station. A
  // level plane's origin is where it meets the up axis through the body's
  // origin, so that its figures come out in the body's x and y directly; a
  // trimmed one's is that point at the draft's station, near the geometry.
  std::vector<WaterPlane> planes;
  for (double draft : drafts) {
    const Vector3 at{table.DraftStation, 0, 0};
    const Vector3 p0{at.X + (table.KeelZ + draft) * up.X,
                     at.Y + (table.KeelZ + draft) * up.Y,
                     at.Z + (table.KeelZ + draft) * up.Z};
    const double t = Dot(frame.N, p0) / rise;
    WaterPlane plane = frame;
    plane.Origin = trim == 0 ? Vector3{t * up.X, t * up.Y, t * up.Z} : p0;
    planes.push_back(plane);
  }
  PlaneEvaluator evaluator(bodies.meshes, model.Threads);
  std::vector<PlaneIntegrals> integrals = evaluator.Evaluate(planes);
  for (size_t i = 0; i < planes.size(); ++i) {
    for (const FloatingBody* point : bodies.points) {
      const Vector3 q = planes[i].ToPlane(point->Centroid);
      if (q.Z < 0) integrals[i].AddVolume(point->Volume, q);
    }
  }

  std::vector<SectionCut> cuts;
  std::vector<size_t> cut_rows;
  for (size_t i = 0; i < planes.size(); ++i) {
    if (integrals[i].MaxX > integrals[i].MinX) {
      cuts.push_back({planes[i], MidshipStation(integrals[i])});
      cut_rows.push_back(i);
    }
  }
  const std::vector<double> areas = ImmersedSectionAreas(bodies.meshes, cuts);
  std::vector<std::optional<double>> midship(planes.size());
  std::vector<double> station(planes.size(), 0.0);
  for (size_t k = 0; k < cuts.size(); ++k) {
    midship[cut_rows[k]] = areas[k];
    station[cut_rows[k]] = cuts[k].Station;
  }

  for (size_t i = 0; i < planes.size(); ++i) {
    const WaterPlane& plane = planes[i];
    FigureInputs in;
    in.Integrals = integrals[i];
    in.WaterDensity = model.WaterDensity;
    // K at the draft's station lies `draft` below the plane along the up
    // axis: its height below the water is the draft times cos trim.
    in.KeelW = -drafts[i] * rise;
    // The draft at the middle of the waterline, along the up axis: the
    // given draft itself when level.
    const Vector3 mid = plane.FromPlane({station[i], 0, 0});
    in.MidshipDraft = trim == 0 ? drafts[i] : Dot(up, mid) - table.KeelZ;
    in.MidshipArea = midship[i];
    TableRow row;
    row.Draft = drafts[i];
    row.WaterplaneZ = table.KeelZ + drafts[i];
    row.Plane = plane;
    row.Figures = ComputeHydrostaticFigures(in);
    HydrostaticFigures& f = row.Figures;
    if (f.Volume > 0) f.LCB = plane.FromPlane(f.CenterOfBuoyancy).X;
    if (f.LCF) {
      f.LCF = plane.FromPlane({*f.LCF, f.TCF ? *f.TCF : 0, 0}).X;
    }
    table.Rows.push_back(row);
  }
  return table;
}

}  // namespace tarvenholm
