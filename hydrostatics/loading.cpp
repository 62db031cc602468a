/*
 * Adds fixed weights and partly filled tanks to a floating model, then solves its rest position
 * and stability curve while the fluid stays level. A tank searches for the plane, parallel to the
 * water, that cuts off its fill, and so gives the fluid's centroid for a heel and trim. Those
 * centroids feed a common G, which is held fixed during a solve and then found again at the new
 * position until the two agree. For a curve, the frozen-G solution comes first, its points are
 * settled next, and only then are flooding angles and curve figures taken.
 */
#include "hydrostatics/loading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "base/error.h"
#include "base/physics.h"

namespace tarvenholm {

namespace {

// HeeledPosition holds degrees, while the solvers and Tank::Settle take radians: multiply by this
// on the way in, divide on the way out.
constexpr double kRadPerDeg = 3.14159265358979323846 / 180;

// A volume as a message states it: six significant digits.
std::string Cubic(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6g m^3", value);
  return text;
}

// The noreturn mark lets SettleExactly end in this call without a return value.
[[noreturn]] void BadInput(const std::string& message) {
  throw Error(ErrorKind::kBadInput, message);
}

// The lowest and highest n·p over the vertices of `source`.
std::pair<double, double> SpanAlong(const TriangleSource& source,
                                    const Vector3& n) {
  // A source without vertices leaves lo at +infinity and hi at -infinity, so the Tank constructor
  // rejects an empty geometry before it calls this.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (size_t slice = 0; slice < source.SliceCount(); ++slice) {
    source.VisitSlice(slice, [&](const Triangle* t, size_t count) {
      for (size_t i = 0; i < count; ++i) {
        for (const Vector3* p : {&t[i].A, &t[i].B, &t[i].C}) {
          lo = std::min(lo, Dot(n, *p));
          hi = std::max(hi, Dot(n, *p));
        }
      }
    });
  }
  return {lo, hi};
}

// Dividing the first moments by the volume gives the centroid in the plane's frame, and FromPlane
// takes it to body coordinates. The volume must not be zero; callers check that first.
Vector3 CentroidBelow(const WaterPlane& plane, const PlaneIntegrals& s) {
  return plane.FromPlane({s.Vx / s.Volume, s.Vy / s.Volume, s.Vw / s.Volume});
}

// An empty mesh is not a null pointer: ComputeHydrostaticTable counts a body with null geometry as
// a point body, whose centroid may set the keel, while an empty mesh adds neither volume nor
// extent.
const std::shared_ptr<const TriangleSource>& NoGeometry() {
  static const std::shared_ptr<const TriangleSource> empty =
      std::make_shared<TriangleListSource>(TriangleList{});
  return empty;
}

}  // namespace

// The evaluator works on a raw pointer to the mesh that geometry_ keeps alive. Moving a Tank moves
// the shared pointer but not the mesh, so that pointer stays good.
struct Tank::Evaluator {
  explicit Evaluator(const TriangleSource* source) : evaluator({source}) {}
  PlaneEvaluator evaluator;
};

Tank::Tank(std::string name, std::shared_ptr<const TriangleSource> geometry,
           double density, double volume, const ShipAxes& axes)
    : name_(std::move(name)),
      geometry_(std::move(geometry)),
      density_(density),
      volume_(volume),
      axes_(axes) {
  const std::string named = "Tank '" + name_ + "'";
  if (!geometry_ || geometry_->TriangleCount() == 0)
    BadInput(named + " has no geometry to hold its fluid.");
  if (!std::isfinite(density_) || !(density_ > 0)) {
    BadInput(named +
             ": the fluid's density must be a positive number of kilograms "
             "per cubic meter.");
  }
  evaluator_ = std::make_unique<Evaluator>(geometry_.get());
  const Vector3 up = axes_.UpAxis();
  const auto [lo, hi] = SpanAlong(*geometry_, up);
  bottom_ = lo;
  // The plane stands clear of the highest vertex by the tank's own height or 1, whichever is more,
  // so the volume below it is the whole tank. Spanning 2 to 5, it is put at 8.
  const WaterPlane above =
      PlaneAtPosition(axes_, 0, 0, Vector3{}, hi + std::max(1.0, hi - lo));
  const PlaneIntegrals whole = evaluator_->evaluator.Evaluate(above);
  capacity_ = whole.Volume;
  if (!std::isfinite(capacity_) || !(capacity_ > 0)) {
    BadInput(named +
             ": its mesh encloses no volume (it must be closed and "
             "oriented outward).");
  }
  capacity_centroid_ = CentroidBelow(above, whole);
  // A fill computed from the same mesh may exceed it by a rounding.
  if (volume_ > capacity_ && volume_ <= capacity_ * (1 + 1e-12))
    volume_ = capacity_;
  // This must follow the rounding allowance above. With a capacity of 10, a fill of 10 + 5e-12 has
  // become 10, while 10 + 2e-11 is refused.
  if (!std::isfinite(volume_) || volume_ < 0 || volume_ > capacity_) {
    BadInput(named + ": " + Cubic(volume_) +
             " of fluid does not fit its capacity of " + Cubic(capacity_) +
             ".");
  }
}

// The destructor and moves are defaulted here, after Evaluator is defined, because the unique_ptr
// has to delete a complete type.
Tank::~Tank() = default;
Tank::Tank(Tank&&) noexcept = default;
Tank& Tank::operator=(Tank&&) noexcept = default;

// Finds the height along the water's normal at which the volume below the plane equals the fill,
// then reads the centroid and the surface's moments from that cut. An empty or full tank returns
// early, with no area or moments set.
FluidSurface Tank::Settle(double heel, double trim) const {
  FluidSurface fluid;
  fluid.volume = volume_;
  if (volume_ <= 0) {
    fluid.empty = true;
    return fluid;
  }
  // Within 1e-12 of capacity the fluid has no room to shift, so its centroid is the tank's own at
  // any heel and trim.
  if (volume_ >= capacity_ * (1 - 1e-12)) {
    fluid.full = true;
    fluid.centroid = capacity_centroid_;
    return fluid;
  }
  const Vector3 n = WaterNormal(axes_, heel, trim);
  // The span depends on the normal, so it is measured again for each heel and trim. It brackets
  // the answer: no volume lies below lo, the whole tank below hi.
  auto [lo, hi] = SpanAlong(*geometry_, n);
  auto evaluate = [&](double height) {
    const WaterPlane plane =
        PlaneAtPosition(axes_, heel, trim, capacity_centroid_, height);
    return std::make_pair(plane, evaluator_->evaluator.Evaluate(plane));
  };
  // The volume below the plane rises with its height, at the rate of the
  // section's area: Newton's steps, kept inside the bracket, else halving.
  double h = lo + (hi - lo) * (volume_ / capacity_);
  // The tolerance scales with the capacity, not the fill, and sits a little above the rounding of
  // a double.
  const double tolerance = 1e-14 * capacity_;
  auto [plane, below] = evaluate(h);
  for (int step = 0; step < 200; ++step) {
    const double miss = below.Volume - volume_;
    if (std::fabs(miss) <= tolerance) break;
    // Too little volume means the plane is too low, so h becomes the lower bound; otherwise it
    // becomes the upper one.
    if (miss < 0) {
      lo = h;
    } else {
      hi = h;
    }
    // With a section of 2 and a fill of 3, h = 1 in an upright box gives a miss of -1 and a next
    // height of 1.5, which is exact. A zero area yields lo, which fails the strict test below and
    // so leads to halving.
    double next = below.Area > 0 ? h - miss / below.Area : lo;
    if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2;
    // Once the midpoint rounds onto a bound, no double is left between them and further steps
    // cannot improve h.
    if (next == h || !(hi > lo)) break;
    h = next;
    std::tie(plane, below) = evaluate(h);
  }
  // A tiny fill can end with nothing measurable below the plane; returning here keeps
  // CentroidBelow from dividing by zero.
  if (!(below.Volume > 0)) {
    fluid.empty = true;
    return fluid;
  }
  fluid.centroid = CentroidBelow(plane, below);
  fluid.area = below.Area;
  // The parallel axis theorem moves the moments to the surface's own centroid. A surface 1 long
  // and 2 wide centred at y = 3 has Ayy = 18.667, Ay = 6 and Area = 2, leaving 0.667 = 1·2³/12.
  // The clamp removes a negative rounding remainder.
  if (below.Area > 0) {
    fluid.i_t = std::max(0.0, below.Ayy - below.Ay * below.Ay / below.Area);
    fluid.i_l = std::max(0.0, below.Axx - below.Ax * below.Ax / below.Area);
  }
  return fluid;
}

double Tank::VolumeAtSounding(const TriangleSource& geometry,
                              const ShipAxes& axes, double sounding) {
  // The sounding is a height above the lowest vertex along the up axis, with the tank level.
  const double bottom = SpanAlong(geometry, axes.UpAxis()).first;
  PlaneEvaluator evaluator({&geometry});
  return evaluator
      .Evaluate(PlaneAtPosition(axes, 0, 0, Vector3{}, bottom + sounding))
      .Volume;
}

LoadedModel::LoadedModel(FloatingModel lightship,
                         std::vector<FixedWeight> weights,
                         std::vector<Tank> tanks)
    : lightship_(std::move(lightship)),
      weights_(std::move(weights)),
      tanks_(std::move(tanks)) {
  // The loops read the members because the parameters have been moved from. The lightship's G is
  // its given MassCenter, not one worked out from the bodies, so it has to match their masses.
  for (const FloatingBody& body : lightship_.Bodies)
    lightship_mass_ += body.Mass;
  lightship_center_ = lightship_.MassCenter;
  for (const FixedWeight& w : weights_) {
    if (!std::isfinite(w.mass) || !IsFinite(w.center)) {
      BadInput("Weight '" + w.name +
               "' needs a finite mass and a finite centre.");
    }
  }
}

double LoadedModel::Deadweight() const {
  double mass = 0;
  for (const FixedWeight& w : weights_) mass += w.mass;
  for (const Tank& t : tanks_) mass += t.Mass();
  return mass;
}

// Settles each tank anew, so a call costs one height search per partly filled tank. A lightship of
// 100 at height 2 and fluid of 25 at height 1 give (200 + 25) / 125 = 1.8.
Vector3 LoadedModel::MassCenterAt(double heel, double trim) const {
  Vector3 moment = Times(lightship_mass_, lightship_center_);
  for (const FixedWeight& w : weights_)
    moment = Plus(moment, Times(w.mass, w.center));
  for (const Tank& t : tanks_)
    moment = Plus(moment, Times(t.Mass(), t.Settle(heel, trim).centroid));
  return Times(1 / Mass(), moment);
}

// Weights and tanks join as bodies with mass but zero volume, so they add no buoyancy. G comes
// from the argument, which is why a tank's body can carry its capacity centroid while the fluid
// lies elsewhere.
FloatingModel LoadedModel::ModelWith(const Vector3& g) const {
  FloatingModel model = lightship_;
  for (const FixedWeight& w : weights_)
    model.Bodies.push_back({w.name, w.mass, NoGeometry(), 0, w.center});
  for (const Tank& t : tanks_) {
    model.Bodies.push_back(
        {t.Name(), t.Mass(), NoGeometry(), 0, t.CapacityCentroid()});
  }
  model.MassCenter = g;
  return model;
}

// The apparent rise of G in the upright condition: density 1000 with i_t = 2 in a mass of 50000
// gives 0.04 m.
double LoadedModel::FreeSurfaceCorrection() const {
  double moment = 0;
  for (const Tank& t : tanks_) moment += t.Density() * t.Settle(0, 0).i_t;
  return moment / Mass();
}

namespace {

// G found again with the fluid settled where the last solve left the
// model, until it moves less than the solver's tolerance.
EquilibriumResult SettleExactly(const LoadedModel& loaded,
                                const EquilibriumRequest& request,
                                FloatingModel& model, EquilibriumResult e) {
  for (int round = 0; round < 200; ++round) {
    // model.MassCenter is the G that e was solved with. If the fluid's G at e's position agrees
    // with it, e is consistent and is returned; when nothing shifts, that happens in the first
    // round without another solve.
    const Vector3 g = loaded.MassCenterAt(e.Heel, e.Trim);
    const Vector3 d = Minus(g, model.MassCenter);
    if (std::sqrt(Dot(d, d)) <= kEquilibriumTolerance) return e;
    model.MassCenter = g;
    e = SolveEquilibrium(model, request);
  }
  BadInput(
      "The fluid in the tanks does not settle: the loaded condition finds "
      "no position where its G stays put.");
}

}  // namespace

EquilibriumResult SolveLoadedEquilibrium(const LoadedModel& loaded,
                                         const EquilibriumRequest& request,
                                         FreeSurfaceMethod method) {
  // The first solve freezes the fluid where it lies upright; unless the method is exact, its
  // position is the final one.
  FloatingModel model = loaded.ModelWith(loaded.MassCenterAt(0, 0));
  EquilibriumResult e = SolveEquilibrium(model, request);
  if (method == FreeSurfaceMethod::kExact)
    e = SettleExactly(loaded, request, model, std::move(e));
  const double g = kStandardGravity;
  // SolveEquilibrium holds G fixed, so its stiffness lacks the fluid's movement. Each tank's
  // surface lowers the heel and trim terms by density · g · i: 1000 with i_t = 2 takes off about
  // 19.6 kN·m per radian.
  for (const Tank& t : loaded.Tanks()) {
    const FluidSurface fluid = t.Settle(e.Heel, e.Trim);
    e.Stiffness[3][3] -= t.Density() * g * fluid.i_t;
    e.Stiffness[4][4] -= t.Density() * g * fluid.i_l;
  }
  return e;
}

namespace {

// Heels a loaded model one angle at a time, the fluid settling exactly or
// frozen upright.
class LoadedHeeling {
 public:
  LoadedHeeling(const LoadedModel& loaded, FreeSurfaceMethod method,
                const StabilityResult& curve)
      : loaded_(loaded),
        method_(method),
        upright_(loaded.MassCenterAt(0, 0)),
        axes_(loaded.Axes()),
        keel_(curve.Keel) {}

  // The lever arm's direction at heel `deg`.
  Vector3 Across(double deg) const {
    // The horizontal across the ship, in body coordinates: starboard when upright, turning to the
    // up axis at 90° of heel.
    const double phi = deg * kRadPerDeg;
    return Plus(Times(std::cos(phi), axes_.Starboard()),
                Times(std::sin(phi), axes_.UpAxis()));
  }

  // `p` solved again with G where the fluid settles, until the trim that
  // G's place along the ship decides no longer changes it; its levers
  // about that G.
  void Settle(HeeledPosition& p) const {
    const double phi = p.HeelDeg * kRadPerDeg;
    Vector3 used = upright_;
    Vector3 g = used;
    if (method_ == FreeSurfaceMethod::kExact) {
      for (int round = 0; round < 100; ++round) {
        g = loaded_.MassCenterAt(phi, p.TrimDeg * kRadPerDeg);
        const WaterPlane plane = PlaneAtPosition(
            axes_, phi, p.TrimDeg * kRadPerDeg, g, Dot(g, axes_.UpAxis()));
        // Only the shift along the ship calls for a new solve, since the heel is imposed. A shift
        // across or upward goes straight into GZ through g, which is already the latest one here.
        if (std::fabs(Dot(Minus(g, used), plane.U)) <= kEquilibriumTolerance)
          break;
        Solve(p, g);
        used = g;
      }
    }
    const Vector3 h = Across(p.HeelDeg);
    p.GZ = Dot(Minus(p.CenterOfBuoyancy, g), h);
    // A correction of 0.04 m takes 0.02 m off GZ at 30°. The sine changes sign with the heel, so
    // the righting lever shrinks on the port side too.
    if (method_ == FreeSurfaceMethod::kCorrection)
      p.GZ -= loaded_.FreeSurfaceCorrection() * std::sin(phi);
  }

  // The position at heel `deg` started from `near`, settled.
  HeeledPosition At(double deg, const HeeledPosition& near) const {
    HeeledPosition p = near;
    p.HeelDeg = deg;
    p.Origin = HeeledPosition::Kind::kAuxiliary;
    // Solve comes first because Settle may not solve at all; the buoyancy and draft would then
    // still be those of `near`.
    Solve(p, upright_);
    Settle(p);
    return p;
  }

  // How far `point` lies above the water at `p` (m).
  double Freeboard(const Vector3& point, const HeeledPosition& p) const {
    const Vector3 n =
        WaterNormal(axes_, p.HeelDeg * kRadPerDeg, p.TrimDeg * kRadPerDeg);
    // Draft is the keel's depth below the water along the same normal. A point 6 above the keel at
    // a draft of 2.5 has 3.5 of freeboard; a negative result is under water.
    return Dot(n, Minus(point, keel_)) - p.Draft;
  }

 private:
  // `p` at its heel with G at `g`, its trim and sinkage the start.
  void Solve(HeeledPosition& p, const Vector3& g) const {
    const double phi = p.HeelDeg * kRadPerDeg;
    const double trim = p.TrimDeg * kRadPerDeg;
    const Vector3 n = WaterNormal(axes_, phi, trim);
    // The second value is G's height above the present water plane, so a changed G still starts
    // from the same waterline: G 4 above the keel at a draft of 2.5 starts at 1.5.
    const EquilibriumStart start{trim, Dot(n, Minus(g, keel_)) - p.Draft};
    const EquilibriumResult e = SolveEquilibria(
        loaded_.ModelWith(g), {EquilibriumRequest::AtHeel(phi)}, {start})[0];
    p.TrimDeg = e.Trim / kRadPerDeg;
    p.Volume = e.Volume;
    p.CenterOfBuoyancy = e.BuoyancyCenter;
    p.Draft = -Dot(e.Plane.N, Minus(keel_, e.Plane.Origin));
    // KN is taken about the keel, so G affects it only through the trim; Settle works out GZ
    // separately.
    p.KN = Dot(Minus(p.CenterOfBuoyancy, keel_), Across(p.HeelDeg));
  }

  const LoadedModel& loaded_;
  FreeSurfaceMethod method_;
  Vector3 upright_;
  ShipAxes axes_;
  Vector3 keel_;
};

struct Flooding {
  // The size of the heel, positive on the port side as well.
  double deg = 0;
  std::string point;
};

// The first heel on `side` at which a point reaches the water: the first
// interval of the curve where one does, halved to 0.01°, and the angle
// where the lowest point's height above the water falls through zero
// across the last interval.
std::optional<Flooding> FloodingAngle(
    const LoadedHeeling& heeling, const std::vector<HeeledPosition>& sorted,
    int side, const std::vector<DownfloodingPoint>& points) {
  // Collects the side's positions from upright outward; port's -20, -10, 0 is reversed to 0, -10,
  // -20. An upright point belongs to both sides.
  std::vector<const HeeledPosition*> run;
  for (const HeeledPosition& p : sorted)
    if (side * p.HeelDeg >= 0) run.push_back(&p);
  if (side < 0) std::reverse(run.begin(), run.end());
  auto lowest = [&](const HeeledPosition& p) {
    std::pair<double, std::string> low{std::numeric_limits<double>::infinity(),
                                       ""};
    for (const DownfloodingPoint& d : points) {
      const double w = heeling.Freeboard(d.point, p);
      if (w < low.first) low = {w, d.name};
    }
    return low;
  };
  // Must come before run.front() is read. Without downflooding points there is nothing to search
  // for.
  if (run.empty() || points.empty()) return std::nullopt;
  if (lowest(*run.front()).first <= 0) {
    BadInput("Downflooding point '" + lowest(*run.front()).second +
             "' lies under the water before the assembly heels.");
  }
  for (size_t k = 1; k < run.size(); ++k) {
    if (lowest(*run[k]).first > 0) continue;
    // The earlier position is dry, or the loop would have stopped there, so the crossing lies
    // between the two.
    HeeledPosition dry = *run[k - 1], wet = *run[k];
    // Halving stops at a width of 0.005° or less: a 10° interval takes 11 solves, ending at
    // 10/2048 = 0.0049°. Each half keeps one dry and one wet end.
    while (std::fabs(wet.HeelDeg - dry.HeelDeg) > 0.005) {
      const HeeledPosition mid =
          heeling.At((dry.HeelDeg + wet.HeelDeg) / 2, dry);
      (lowest(mid).first > 0 ? dry : wet) = mid;
    }
    const auto [w_dry, name] = lowest(dry);
    const double w_wet = lowest(wet).first;
    // w_dry is above zero and w_wet is not, so the divisor is positive and t lies between 0 and 1.
    // Heights of 0.03 and -0.01 give t = 0.75.
    const double t = w_dry / (w_dry - w_wet);
    return Flooding{side * (dry.HeelDeg + t * (wet.HeelDeg - dry.HeelDeg)),
                    lowest(wet).second};
  }
  return std::nullopt;
}

}  // namespace

LoadedStability SolveLoadedStability(
    const LoadedModel& loaded, const StabilityOptions& options,
    FreeSurfaceMethod method, const std::vector<DownfloodingPoint>& points) {
  const FloatingModel upright = loaded.ModelWith(loaded.MassCenterAt(0, 0));
  LoadedStability out;
  out.result = SolveStability(upright, options);
  StabilityResult& r = out.result;
  const LoadedHeeling heeling(loaded, method, r);
  // Settles the points in place, before CurveOf and FloodingAngle read them, so both work from the
  // fluid's levers and trims.
  for (HeeledPosition& p : r.Points) heeling.Settle(p);

  const double neutral =
      SolveEquilibrium(upright, EquilibriumRequest::AtHeel(0)).NeutralGm;
  const std::vector<CurvePoint> curve = CurveOf(r);
  for (const int side : {1, -1}) {
    std::optional<CurveFigures>& figures = side > 0 ? r.Starboard : r.Port;
    // A side that SolveStability left without figures stays without them, and no flooding angle is
    // sought there.
    if (!figures) continue;
    const std::optional<Flooding> flooding =
        FloodingAngle(heeling, r.Points, side, points);
    if (flooding) {
      (side > 0 ? out.starboard_flooding_deg : out.port_flooding_deg) =
          flooding->deg;
      (side > 0 ? out.starboard_flooding_point : out.port_flooding_point) =
          flooding->point;
    }
    // An angle given in the options takes precedence as the curve's limit, but the computed one is
    // still reported: with 40 given and 35 found, the analysis uses 40 and the output states 35.
    std::optional<double> limit = options.DownfloodingDeg;
    if (!limit && flooding) limit = flooding->deg;
    figures = AnalyseCurve(curve, side, limit, neutral);
  }
  return out;
}

}  // namespace tarvenholm
