#include "hydrostatics/stability.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "base/error.h"
#include "hydrostatics/equilibrium.h"

namespace tarvenholm {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = kPi / 180;

// The step of the extra angles on each side of upright that the slope there
// is read from.
constexpr double kSlopeStepDeg = kSlopeSpanDeg / 2;
// The step of the grid the whole curve is solved on, whatever range is
// asked, so that its figures and areas do not depend on that range.
constexpr double kCurveStepDeg = 2.5;
// The areas' reach, either way (degrees), and how far the cubic through the
// curve may miss the solver's lever over one interval there (m·rad), the
// narrowest interval halved and the rounds of halving.
constexpr double kAreaReachDeg = 40;
constexpr double kIntervalAreaError = 2.5e-6;
constexpr double kNarrowestDeg = 1e-3;
// Each round halves the grid's step where needed: four take it to 0.16°,
// and bound the work on a faceted curve whose lever never settles.
constexpr int kAreaRounds = 4;

Vector3 Axpy(double t, const Vector3& a, const Vector3& b) {
  return {b.X + t * a.X, b.Y + t * a.Y, b.Z + t * a.Z};
}
Vector3 Combine(double a, const Vector3& p, double b, const Vector3& q) {
  return {a * p.X + b * q.X, a * p.Y + b * q.Y, a * p.Z + b * q.Z};
}

// The points of one side, mirrored to positive angles, sorted, one per
// angle.
std::vector<CurvePoint> SideOf(const std::vector<CurvePoint>& points,
                               int side) {
  std::vector<CurvePoint> out;
  for (const CurvePoint& p : points) {
    // Upright belongs to both sides, since -1 * 0 still compares as >= 0. Angle and lever change
    // sign together, so a lever of -0.2 m at -10 degrees becomes 0.2 m at 10, and later code needs
    // only the positive side.
    if (side * p.HeelDeg >= 0) out.push_back({side * p.HeelDeg, side * p.GZ});
  }
  std::sort(out.begin(), out.end(),
            [](const CurvePoint& a, const CurvePoint& b) {
              return a.HeelDeg < b.HeelDeg;
            });
  out.erase(std::unique(out.begin(), out.end(),
                        [](const CurvePoint& a, const CurvePoint& b) {
                          return a.HeelDeg == b.HeelDeg;
                        }),
            out.end());
  return out;
}

// The slopes (per degree) of the piecewise cubic at each point: the
// derivative of the parabola through the point and its two neighbours.
std::vector<double> Slopes(const std::vector<CurvePoint>& p) {
  const size_t n = p.size();
  std::vector<double> m(n, 0);
  // A single point has no neighbour to give a slope, so its slope stays 0.
  if (n < 2) return m;
  std::vector<double> h(n - 1), d(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    // The points must ascend with no angle repeated, since a zero gap would divide by zero here.
    h[i] = p[i + 1].HeelDeg - p[i].HeelDeg;
    d[i] = (p[i + 1].GZ - p[i].GZ) / h[i];
  }
  // Two points give a straight line, whose slope holds at both ends.
  if (n == 2) return {d[0], d[0]};
  for (size_t i = 1; i + 1 < n; ++i)
    m[i] = (h[i - 1] * d[i] + h[i] * d[i - 1]) / (h[i - 1] + h[i]);
  // The end points have neighbours on one side only, so they take the slope of the parabola
  // through the three points nearest that end, evaluated at the end itself.
  m[0] = ((2 * h[0] + h[1]) * d[0] - h[0] * d[1]) / (h[0] + h[1]);
  const size_t k = n - 2;
  m[n - 1] =
      ((2 * h[k] + h[k - 1]) * d[k] - h[k] * d[k - 1]) / (h[k] + h[k - 1]);
  return m;
}

// ∫ from the first point to `x` (degrees × metres) of the cubic.
double AreaFromStart(const std::vector<CurvePoint>& p,
                     const std::vector<double>& m, double x) {
  if (p.empty()) return 0;
  // Outside the points the lever is held at the end value, as in ValueAt. Before the first point
  // the result is the signed area back to x, so the difference of two calls stays right wherever
  // the limits lie.
  if (x <= p.front().HeelDeg) return (x - p.front().HeelDeg) * p.front().GZ;
  double sum = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    const double h = p[i + 1].HeelDeg - p[i].HeelDeg;
    const double t = std::min(1.0, (x - p[i].HeelDeg) / h);
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    // The integrals from 0 to t of the four cubic basis functions in ValueAt; the two must change
    // together. Over a whole interval they sum to h * (GZ0 + GZ1) / 2 + h * h * (m0 - m1) / 12.
    // With h = 5, levers 0.1 and 0.2 and equal slopes, that is 0.75 degree metres.
    sum += h * ((t - t3 + t4 / 2) * p[i].GZ +
                (t4 / 4 - 2 * t3 / 3 + t2 / 2) * h * m[i] +
                (t3 - t4 / 2) * p[i + 1].GZ + (t4 / 4 - t3 / 3) * h * m[i + 1]);
    // x lies inside this interval, so the later ones add nothing. At t = 1 the loop goes on, and
    // the next interval or the tail adds the rest.
    if (t < 1) return sum;
  }
  return sum + (x - p.back().HeelDeg) * p.back().GZ;
}

double ValueAt(const std::vector<CurvePoint>& p, const std::vector<double>& m,
               double x) {
  if (p.empty()) return 0;
  if (x <= p.front().HeelDeg) return p.front().GZ;
  if (x >= p.back().HeelDeg) return p.back().GZ;
  // The first point beyond x, less one, is the left end of the interval that holds x. The two
  // returns above leave x strictly between the end points, so a point exists on both sides.
  size_t i = std::upper_bound(
                 p.begin(), p.end(), x,
                 [](double v, const CurvePoint& q) { return v < q.HeelDeg; }) -
             p.begin() - 1;
  if (i + 1 >= p.size()) i = p.size() - 2;
  const double h = p[i + 1].HeelDeg - p[i].HeelDeg;
  const double t = (x - p[i].HeelDeg) / h;
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * p[i].GZ + (t3 - 2 * t2 + t) * h * m[i] +
         (-2 * t3 + 3 * t2) * p[i + 1].GZ + (t3 - t2) * h * m[i + 1];
}

// The root of the cubic in [p[i], p[i+1]], whose ends differ in sign.
double RootIn(const std::vector<CurvePoint>& p, const std::vector<double>& m,
              size_t i) {
  double lo = p[i].HeelDeg, hi = p[i + 1].HeelDeg;
  const bool rising = p[i].GZ < p[i + 1].GZ;
  for (int k = 0; k < 200 && hi - lo > 1e-12 * (1 + std::fabs(hi)); ++k) {
    const double mid = (lo + hi) / 2;
    const double v = ValueAt(p, m, mid);
    // Keeps the root between lo and hi for either direction of crossing. With 0.1 at 80 degrees
    // and -0.1 at 85 the curve falls, so a positive value at 82.5 moves lo up to 82.5.
    if ((v < 0) == rising) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2;
}

// The largest value of the cubic over the intervals next to the largest
// point, and where it is.
CurvePoint PeakOf(const std::vector<CurvePoint>& p,
                  const std::vector<double>& m) {
  // Needs at least one point. Of equal levers the first wins, and at either end of the curve the
  // search covers only the one interval there.
  size_t best = 0;
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i].GZ > p[best].GZ) best = i;
  CurvePoint peak = p[best];
  const double from = p[best > 0 ? best - 1 : 0].HeelDeg;
  const double to = p[std::min(best + 1, p.size() - 1)].HeelDeg;
  constexpr int kSteps = 512;
  // The cubic can rise above its points and need not have a single hump over two intervals, so
  // dense samples first pick the hump that the golden-section search then narrows down.
  for (int k = 0; k <= kSteps; ++k) {
    const double x = from + (to - from) * k / kSteps;
    const double v = ValueAt(p, m, x);
    if (v > peak.GZ) peak = {x, v};
  }
  // A golden-section search about the best sample.
  double a = std::max(from, peak.HeelDeg - (to - from) / kSteps);
  double b = std::min(to, peak.HeelDeg + (to - from) / kSteps);
  for (int k = 0; k < 100 && b - a > 1e-12; ++k) {
    const double c = b - (b - a) * 0.6180339887498949;
    const double d = a + (b - a) * 0.6180339887498949;
    if (ValueAt(p, m, c) > ValueAt(p, m, d)) {
      b = d;
    } else {
      a = c;
    }
  }
  const double x = (a + b) / 2;
  const double v = ValueAt(p, m, x);
  // A searched value replaces the best so far only when it is larger, so the peak is not below the
  // highest point even where the search gains nothing.
  if (v > peak.GZ) peak = {x, v};
  return peak;
}

}  // namespace

double InitialSlope(const std::vector<CurvePoint>& points) {
  std::vector<CurvePoint> near = points;
  std::sort(near.begin(), near.end(),
            [](const CurvePoint& a, const CurvePoint& b) {
              return std::fabs(a.HeelDeg) < std::fabs(b.HeelDeg);
            });
  // A node much nearer another than the slope's step (a downflooding angle
  // of 1e-15 degrees, say) would make the polynomial meaningless.
  std::vector<CurvePoint> used;
  for (const CurvePoint& p : near) {
    bool crowded = false;
    for (const CurvePoint& q : used)
      crowded = crowded || std::fabs(q.HeelDeg - p.HeelDeg) < kSlopeStepDeg / 2;
    if (!crowded) used.push_back(p);
    if (used.size() == 5) break;
  }
  if (used.size() < 2) {
    throw Error(ErrorKind::kBadInput,
                "The slope at upright needs points at two angles at least.");
  }
  // The derivative at 0 of the Lagrange polynomial through the points.
  double slope = 0;
  const size_t n = used.size();
  for (size_t i = 0; i < n; ++i) {
    const double xi = used[i].HeelDeg * kRadPerDeg;
    double li = 0;
    for (size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const double xj = used[j].HeelDeg * kRadPerDeg;
      double term = 1 / (xi - xj);
      for (size_t k = 0; k < n; ++k) {
        if (k == i || k == j) continue;
        const double xk = used[k].HeelDeg * kRadPerDeg;
        term *= (0 - xk) / (xi - xk);
      }
      li += term;
    }
    slope += used[i].GZ * li;
  }
  return slope;
}

// Takes the points as they come, so they must already ascend with one point per angle;
// AnalyseCurve, by contrast, sorts them and drops repeats.
double CurveValue(const std::vector<CurvePoint>& points, double heel_deg) {
  return ValueAt(points, Slopes(points), heel_deg);
}

// The area under the curve in metre radians, from the same ascending points that CurveValue needs.
// Limits given in reverse order give the negated area.
double CurveArea(const std::vector<CurvePoint>& points, double from_deg,
                 double to_deg) {
  const std::vector<double> m = Slopes(points);
  return (AreaFromStart(points, m, to_deg) -
          AreaFromStart(points, m, from_deg)) *
         kRadPerDeg;
}

CurveFigures AnalyseCurve(const std::vector<CurvePoint>& points, int side,
                          std::optional<double> downflooding_deg,
                          double neutral_gm) {
  const std::vector<CurvePoint> p = SideOf(points, side);
  if (p.size() < 3) {
    throw Error(ErrorKind::kBadInput,
                std::string("The ") + (side > 0 ? "starboard" : "port") +
                    " side of the curve needs three angles at least.");
  }
  const std::vector<double> m = Slopes(p);
  CurveFigures f;
  const CurvePoint peak = PeakOf(p, m);
  f.MaxGZ = peak.GZ;
  f.MaxGZHeelDeg = peak.HeelDeg;
  size_t best = 0;
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i].GZ > p[best].GZ) best = i;
  for (size_t i = best; i + 1 < p.size(); ++i) {
    if (p[i].GZ > 0 && p[i + 1].GZ <= 0) {
      f.VanishingHeelDeg =
          p[i + 1].GZ == 0 ? p[i + 1].HeelDeg : RootIn(p, m, i);
      break;
    }
  }
  // A lever within the solver's tolerance of 0 at the first angle (a
  // symmetric body upright) is rounding, not a heel to starboard or port;
  // but where the lever falls below 0 from there by more than a neutral
  // GM gives (a negative GM), the body lolls, and its angle of loll is its
  // equilibrium heel.
  constexpr double kLeverTolerance = 1e-9;  // m
  const bool lolls =
      p.size() > 1 && std::abs(p.front().GZ) <= kLeverTolerance &&
      p[1].GZ <
          -kLeverTolerance - neutral_gm * std::sin(p[1].HeelDeg * kRadPerDeg);
  if (p.front().GZ < -kLeverTolerance || lolls) {
    for (size_t i = lolls ? 1 : 0; i + 1 < p.size(); ++i) {
      if (p[i].GZ < 0 && p[i + 1].GZ >= 0) {
        f.EquilibriumHeelDeg =
            p[i + 1].GZ == 0 ? p[i + 1].HeelDeg : RootIn(p, m, i);
        break;
      }
    }
  }
  f.AreaLimitDeg = 40;
  if (downflooding_deg && *downflooding_deg < 40)
    f.AreaLimitDeg = *downflooding_deg;
  f.CoversAreas = p.front().HeelDeg <= 0 &&
                  p.back().HeelDeg >= std::max(30.0, f.AreaLimitDeg);
  auto area = [&](double a, double b) {
    return (AreaFromStart(p, m, b) - AreaFromStart(p, m, a)) * kRadPerDeg;
  };
  f.Area0To30 = area(0, 30);
  f.Area0ToLimit = area(0, f.AreaLimitDeg);
  f.Area30ToLimit = f.AreaLimitDeg > 30 ? area(30, f.AreaLimitDeg) : 0;
  f.InitialGM = InitialSlope(points);

  // The largest lever at 30° or more: the points there, and the cubic's
  // peaks between them.
  double gz_past_30 = ValueAt(p, m, 30);
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i].HeelDeg < 30) continue;
    gz_past_30 = std::max(gz_past_30, p[i].GZ);
    if (i + 1 < p.size()) {
      for (int k = 1; k < 16; ++k) {
        const double x =
            p[i].HeelDeg + (p[i + 1].HeelDeg - p[i].HeelDeg) * k / 16;
        gz_past_30 = std::max(gz_past_30, ValueAt(p, m, x));
      }
    }
  }
  if (f.MaxGZHeelDeg >= 30) gz_past_30 = std::max(gz_past_30, f.MaxGZ);
  if (p.back().HeelDeg < 30)
    gz_past_30 = -std::numeric_limits<double>::infinity();

  auto criterion = [&](std::string name, std::string unit, double required,
                       double attained) {
    f.Criteria.push_back({std::move(name), std::move(unit), required, attained,
                          attained >= required});
  };
  criterion("Area 0 to 30 degrees", "m.rad", 0.055, f.Area0To30);
  criterion(f.AreaLimitDeg == 40 ? "Area 0 to 40 degrees"
                                 : "Area 0 to the downflooding angle",
            "m.rad", 0.090, f.Area0ToLimit);
  criterion(f.AreaLimitDeg == 40 ? "Area 30 to 40 degrees"
                                 : "Area 30 degrees to the downflooding angle",
            "m.rad", 0.030, f.Area30ToLimit);
  criterion("GZ at 30 degrees or more", "m", 0.20, gz_past_30);
  criterion("Angle of maximum GZ", "degrees", 25, f.MaxGZHeelDeg);
  criterion("Initial GM", "m", 0.15, f.InitialGM);
  return f;
}

// The angles worth solving next: crossings of 0 and the highest peak on either side, unless a
// point or an angle already chosen lies within the resolution. A negative resolution turns that
// filter off, as no distance is below 0, and lists them all.
std::vector<double> RefinementAngles(const std::vector<CurvePoint>& points,
                                     double resolution_deg) {
  std::vector<double> out;
  auto add = [&](double angle) {
    for (const CurvePoint& q : points)
      if (std::fabs(q.HeelDeg - angle) <= resolution_deg) return;
    for (double a : out)
      if (std::fabs(a - angle) <= resolution_deg) return;
    out.push_back(angle);
  };
  for (int side : {1, -1}) {
    const std::vector<CurvePoint> p = SideOf(points, side);
    if (p.size() < 2 || p.back().HeelDeg <= 0) continue;
    const std::vector<double> m = Slopes(p);
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      // Both signs are strict, because a lever of exactly 0 at a point is a crossing already
      // solved.
      if ((p[i].GZ < 0 && p[i + 1].GZ > 0) || (p[i].GZ > 0 && p[i + 1].GZ < 0))
        add(side * RootIn(p, m, i));
    }
    if (p.size() >= 3) {
      const CurvePoint peak = PeakOf(p, m);
      if (peak.HeelDeg > 0) add(side * peak.HeelDeg);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Includes auxiliary and refined points too. SolveStability leaves Points sorted with no repeated
// heel, so the result suits CurveValue and CurveArea.
std::vector<CurvePoint> CurveOf(const StabilityResult& result) {
  std::vector<CurvePoint> curve;
  for (const HeeledPosition& p : result.Points)
    curve.push_back({p.HeelDeg, p.GZ});
  return curve;
}

namespace {

// The body's axes: forward, starboard and up.
struct Axes {
  Vector3 f, s, u;
};

// The heeling assembly: its geometry's extent, K, and the figures of a
// solved position.
class Heeling {
 public:
  explicit Heeling(const FloatingModel& input)
      : input_(input),
        axes_{input.Axes.Forward(), input.Axes.Starboard(),
              input.Axes.UpAxis()} {
    Measure();
  }

  const Axes& axes() const { return axes_; }
  const Vector3& Keel() const { return keel_; }
  double CenterOffset() const { return center_s_; }
  double Reach() const { return reach_; }

  // The free positions at the heels (degrees), all in one batch; with
  // `warm`, each started from the solutions at the nearest heels solved
  // before on either side.
  // The largest GM the faceting can produce (hydrostatics/neutral.h).
  double NeutralGm() const { return neutral_gm_; }

  std::vector<HeeledPosition> Solve(const std::vector<double>& heels_deg,
                                    bool warm = false) {
    std::vector<EquilibriumRequest> requests;
    std::vector<std::optional<EquilibriumStart>> starts;
    for (double deg : heels_deg) {
      requests.push_back(EquilibriumRequest::AtHeel(deg * kRadPerDeg));
      starts.push_back(warm ? Guess(deg) : std::nullopt);
    }
    const std::vector<EquilibriumResult> solved =
        SolveEquilibria(input_, requests, starts);
    std::vector<HeeledPosition> out;
    for (size_t k = 0; k < solved.size(); ++k) {
      const EquilibriumResult& e = solved[k];
      known_.push_back(
          {heels_deg[k],
           {e.Trim, Dot(e.Plane.N, Minus(input_.MassCenter, e.Plane.Origin))}});
      HeeledPosition p;
      p.HeelDeg = heels_deg[k];
      p.TrimDeg = e.Trim / kRadPerDeg;
      p.Volume = e.Volume;
      p.CenterOfBuoyancy = e.BuoyancyCenter;
      const double phi = heels_deg[k] * kRadPerDeg;
      const Vector3 h = Combine(std::cos(phi), axes_.s, std::sin(phi), axes_.u);
      p.GZ = Dot(Minus(p.CenterOfBuoyancy, input_.MassCenter), h);
      p.KN = Dot(Minus(p.CenterOfBuoyancy, keel_), h);
      p.Draft = -Dot(e.Plane.N, Minus(keel_, e.Plane.Origin));
      p.WetPointBodies.assign(input_.Bodies.size(), false);
      for (size_t b : e.SubmergedPointBodies) p.WetPointBodies[b] = true;
      p.AtPointBodyJump = e.AtPointBodyJump;
      p.JumpBodies = e.JumpBodies;
      neutral_gm_ = std::max(neutral_gm_, e.NeutralGm);
      out.push_back(std::move(p));
    }
    return out;
  }

 private:
  // The solution at `deg` interpolated from those on either side of it,
  // or the nearest one's when it lies on one side only.
  std::optional<EquilibriumStart> Guess(double deg) const {
    const std::pair<double, EquilibriumStart>* lo = nullptr;
    const std::pair<double, EquilibriumStart>* hi = nullptr;
    for (const auto& k : known_) {
      if (k.first <= deg && (!lo || k.first > lo->first)) lo = &k;
      if (k.first >= deg && (!hi || k.first < hi->first)) hi = &k;
    }
    if (!lo && !hi) return std::nullopt;
    if (!lo) return hi->second;
    // A heel already solved is found as both neighbours, and returning it here avoids a division
    // by zero below. Otherwise both values are interpolated: trims of 0.01 at 10 degrees and 0.03
    // at 15 give 0.018 at 12.
    if (!hi || hi->first == lo->first) return lo->second;
    const double t = (deg - lo->first) / (hi->first - lo->first);
    return EquilibriumStart{
        lo->second.Trim + t * (hi->second.Trim - lo->second.Trim),
        lo->second.GHeight + t * (hi->second.GHeight - lo->second.GHeight)};
  }

  // The middle of the geometry's breadth along s, its lowest point along u
  // (unless the keel height is given) and its reach about G: one read of
  // every vertex.
  void Measure() {
    double lo_u = std::numeric_limits<double>::infinity();
    double lo_s = lo_u, hi_s = -lo_u;
    double reach2 = 0;
    auto visit = [&](const Vector3& p) {
      const Vector3 d = Minus(p, input_.MassCenter);
      reach2 = std::max(reach2, Dot(d, d));
      const double s = Dot(p, axes_.s);
      lo_u = std::min(lo_u, Dot(p, axes_.u));
      lo_s = std::min(lo_s, s);
      hi_s = std::max(hi_s, s);
    };
    bool meshes = false;
    for (const FloatingBody& body : input_.Bodies) {
      if (!body.Geometry) continue;
      for (size_t slice = 0; slice < body.Geometry->SliceCount(); ++slice) {
        body.Geometry->VisitSlice(slice, [&](const Triangle* t, size_t count) {
          for (size_t i = 0; i < count; ++i) {
            visit(t[i].A);
            visit(t[i].B);
            visit(t[i].C);
            meshes = true;
          }
        });
      }
    }
    if (!meshes) {
      for (const FloatingBody& body : input_.Bodies) visit(body.Centroid);
    }
    reach_ = std::sqrt(reach2);
    center_s_ = (lo_s + hi_s) / 2;
    const double keel_u = input_.KeelHeight.value_or(lo_u);
    // K: on the centre plane at the keel's height, below G along the ship.
    const Vector3& g = input_.MassCenter;
    keel_ = Axpy(keel_u - Dot(g, axes_.u), axes_.u,
                 Axpy(center_s_ - Dot(g, axes_.s), axes_.s, g));
  }

  const FloatingModel& input_;
  Axes axes_;
  double reach_ = 0;
  double center_s_ = 0;
  Vector3 keel_;
  // The heels solved so far (degrees) and their solutions.
  std::vector<std::pair<double, EquilibriumStart>> known_;
  double neutral_gm_ = 0;
};

std::vector<double> DefaultHeels(bool symmetric) {
  std::vector<double> heels;
  // Every 5 degrees: 37 heels from 0 to 180, or 73 from -180 to 180.
  for (int k = symmetric ? 0 : -36; k <= 36; ++k) heels.push_back(5.0 * k);
  return heels;
}

}  // namespace

StabilityResult SolveStability(const FloatingModel& input,
                               const StabilityOptions& options) {
  if (input.Bodies.empty())
    throw Error(ErrorKind::kBadInput, "There are no bodies to heel.");
  Heeling heeling(input);
  const Axes& axes = heeling.axes();

  StabilityResult result;
  for (const FloatingBody& body : input.Bodies) result.Mass += body.Mass;
  result.MassCenter = input.MassCenter;
  result.Keel = heeling.Keel();
  result.KG = Dot(Minus(input.MassCenter, heeling.Keel()), axes.u);

  std::vector<HeeledPosition> solved;
  auto solve = [&](const std::vector<double>& heels_deg,
                   HeeledPosition::Kind kind, bool warm = false) {
    std::vector<double> degrees;
    for (double deg : heels_deg) {
      bool seen =
          std::find(degrees.begin(), degrees.end(), deg) != degrees.end();
      for (const HeeledPosition& p : solved) seen = seen || p.HeelDeg == deg;
      if (!seen) degrees.push_back(deg);
    }
    if (degrees.empty()) return;
    for (HeeledPosition& p : heeling.Solve(degrees, warm)) {
      p.Origin = kind;
      solved.push_back(std::move(p));
    }
  };

  // The extra angles: on both sides of upright for the slope there, and
  // the criteria's limits on each side the asked angles reach.
  auto extras = [&](const std::vector<double>& asked) {
    std::vector<double> aux = {0, kSlopeStepDeg, 2 * kSlopeStepDeg,
                               -kSlopeStepDeg, -2 * kSlopeStepDeg};
    const bool port_asked =
        std::any_of(asked.begin(), asked.end(), [](double a) { return a < 0; });
    for (int k = 1; k * kCurveStepDeg <= 180; ++k) {
      aux.push_back(k * kCurveStepDeg);
      if (port_asked) aux.push_back(-k * kCurveStepDeg);
    }
    return aux;
  };
  auto batch = [&](const std::vector<double>& asked) {
    std::vector<double> angles = asked;
    const std::vector<double> aux = extras(asked);
    angles.insert(angles.end(), aux.begin(), aux.end());
    solve(angles, HeeledPosition::Kind::kAsked);
  };

  // Upright lies in the first batch and decides whether the assembly is
  // symmetric. Without asked angles that batch holds the starboard side,
  // and the port side follows only when it is not symmetric.
  std::vector<double> asked = options.HeelsDeg;
  batch(asked.empty() ? DefaultHeels(true) : asked);
  {
    const HeeledPosition& up =
        *std::find_if(solved.begin(), solved.end(),
                      [](const HeeledPosition& p) { return p.HeelDeg == 0; });
    const double g_s = Dot(input.MassCenter, axes.s) - heeling.CenterOffset();
    const double b_s =
        Dot(up.CenterOfBuoyancy, axes.s) - heeling.CenterOffset();
    const double tol = 1e-9 * std::max(heeling.Reach(), 1e-9);
    result.Symmetric = std::fabs(g_s) <= tol && std::fabs(b_s) <= tol;
  }
  if (asked.empty()) asked = DefaultHeels(result.Symmetric);
  // Not symmetric: both sides of the whole curve, whatever was asked.
  if (!result.Symmetric) {
    std::vector<double> other = asked;
    for (int k = 1; k * kCurveStepDeg <= 180; ++k)
      other.push_back(-k * kCurveStepDeg);
    batch(other);
  }
  for (HeeledPosition& p : solved) {
    if (std::find(asked.begin(), asked.end(), p.HeelDeg) == asked.end())
      p.Origin = HeeledPosition::Kind::kAuxiliary;
  }
  // The sides the asked angles reach have figures, starboard when upright
  // alone is asked, and both when the assembly is not symmetric.
  bool port = !result.Symmetric, starboard = !result.Symmetric;
  for (double a : asked) {
    port = port || a < 0;
    starboard = starboard || a > 0;
  }
  starboard = starboard || !port;

  auto curve = [&] {
    std::vector<CurvePoint> c;
    for (const HeeledPosition& p : solved) c.push_back({p.HeelDeg, p.GZ});
    return c;
  };
  for (int round = 0; round < options.RefinementRounds; ++round) {
    const std::vector<double> more = RefinementAngles(curve());
    if (more.empty()) break;
    // Between solved angles: each starts from its neighbours.
    solve(more, HeeledPosition::Kind::kAuxiliary, true);
  }

  // Where the cubic between two solved angles misses the solver's lever at
  // their middle, the areas miss it too: such intervals within the areas'
  // reach are halved until the cubic holds there, so that each area stays
  // within a ten-thousandth of a metre-radian of the solver's curve
  // however sharp its turns (a hull lifting clear, a point body's jump).
  {
    std::set<std::pair<double, double>> settled;
    for (int round = 0; round < kAreaRounds; ++round) {
      std::vector<CurvePoint> sorted = curve();
      std::sort(sorted.begin(), sorted.end(),
                [](const CurvePoint& a, const CurvePoint& b) {
                  return a.HeelDeg < b.HeelDeg;
                });
      std::vector<std::pair<double, double>> open;
      std::vector<double> middles, predicted;
      for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        const double a = sorted[i].HeelDeg, b = sorted[i + 1].HeelDeg;
        // The slope's own angles near upright are left as they are.
        const bool slope = a >= -kSlopeSpanDeg && b <= kSlopeSpanDeg;
        if (slope || a < -kAreaReachDeg || b > kAreaReachDeg ||
            b - a < kNarrowestDeg || settled.count({a, b}))
          continue;
        open.push_back({a, b});
        middles.push_back((a + b) / 2);
        predicted.push_back(CurveValue(sorted, (a + b) / 2));
      }
      if (middles.empty()) break;
      solve(middles, HeeledPosition::Kind::kAuxiliary, true);
      for (size_t k = 0; k < open.size(); ++k) {
        const auto at = std::find_if(
            solved.begin(), solved.end(),
            [&](const HeeledPosition& p) { return p.HeelDeg == middles[k]; });
        const double width = (open[k].second - open[k].first) * kRadPerDeg;
        if (at != solved.end() &&
            std::fabs(at->GZ - predicted[k]) * width <= kIntervalAreaError) {
          settled.insert({open[k].first, middles[k]});
          settled.insert({middles[k], open[k].second});
        }
      }
    }
  }

  std::sort(solved.begin(), solved.end(),
            [](const HeeledPosition& a, const HeeledPosition& b) {
              return a.HeelDeg < b.HeelDeg;
            });
  const std::vector<CurvePoint> sorted = curve();
  const double neutral = heeling.NeutralGm();
  if (starboard) {
    result.Starboard =
        AnalyseCurve(sorted, 1, options.DownfloodingDeg, neutral);
  }
  if (port)
    result.Port = AnalyseCurve(sorted, -1, options.DownfloodingDeg, neutral);

  // Every angle a figure names is a row of the table: solved there when it
  // is not already, the largest lever then the solver's own at its angle.
  std::vector<double> figure_angles;
  for (const auto& [figures, sign] :
       {std::pair<std::optional<CurveFigures>*, int>{&result.Starboard, 1},
        {&result.Port, -1}}) {
    if (!*figures) continue;
    const CurveFigures& f = **figures;
    figure_angles.push_back(sign * f.MaxGZHeelDeg);
    if (f.VanishingHeelDeg) figure_angles.push_back(sign * *f.VanishingHeelDeg);
    if (f.EquilibriumHeelDeg)
      figure_angles.push_back(sign * *f.EquilibriumHeelDeg);
    figure_angles.push_back(sign * 30.0);
    figure_angles.push_back(sign * f.AreaLimitDeg);
  }
  solve(figure_angles, HeeledPosition::Kind::kRefined, true);
  for (HeeledPosition& p : solved) {
    if (p.Origin == HeeledPosition::Kind::kAuxiliary &&
        std::find(figure_angles.begin(), figure_angles.end(), p.HeelDeg) !=
            figure_angles.end())
      p.Origin = HeeledPosition::Kind::kRefined;
  }
  std::sort(solved.begin(), solved.end(),
            [](const HeeledPosition& a, const HeeledPosition& b) {
              return a.HeelDeg < b.HeelDeg;
            });
  for (const auto& [figures, sign] :
       {std::pair<std::optional<CurveFigures>*, int>{&result.Starboard, 1},
        {&result.Port, -1}}) {
    if (!*figures) continue;
    CurveFigures& f = **figures;
    for (const HeeledPosition& p : solved)
      if (p.HeelDeg == sign * f.MaxGZHeelDeg) f.MaxGZ = sign * p.GZ;
  }
  result.Points = solved;
  return result;
}

}  // namespace tarvenholm
