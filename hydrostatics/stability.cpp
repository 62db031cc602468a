#include "hydrostatics/stability.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "base/error.h"
#include "hydrostatics/plane_integrals.h"

namespace tarvenholm {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = kPi / 180;

// The angles the slope at upright and the criteria are read at.
constexpr double kSlopeStepDeg = 0.5;

double Dot(const Vector3& a, const Vector3& b) {
  return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
Vector3 Sub(const Vector3& a, const Vector3& b) {
  return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
Vector3 Axpy(double t, const Vector3& a, const Vector3& b) {
  return {b.X + t * a.X, b.Y + t * a.Y, b.Z + t * a.Z};
}
Vector3 Combine(double a, const Vector3& p, double b, const Vector3& q) {
  return {a * p.X + b * q.X, a * p.Y + b * q.Y, a * p.Z + b * q.Z};
}

std::string Degrees(double deg) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", deg);
  return text;
}

// The points of one side, mirrored to positive angles, sorted, one per
// angle.
std::vector<CurvePoint> SideOf(const std::vector<CurvePoint>& points,
                               int side) {
  std::vector<CurvePoint> out;
  for (const CurvePoint& p : points) {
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
  if (n < 2) return m;
  std::vector<double> h(n - 1), d(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    h[i] = p[i + 1].HeelDeg - p[i].HeelDeg;
    d[i] = (p[i + 1].GZ - p[i].GZ) / h[i];
  }
  if (n == 2) return {d[0], d[0]};
  for (size_t i = 1; i + 1 < n; ++i)
    m[i] = (h[i - 1] * d[i] + h[i] * d[i - 1]) / (h[i - 1] + h[i]);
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
  if (x <= p.front().HeelDeg) return (x - p.front().HeelDeg) * p.front().GZ;
  double sum = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    const double h = p[i + 1].HeelDeg - p[i].HeelDeg;
    const double t = std::min(1.0, (x - p[i].HeelDeg) / h);
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    sum += h * ((t - t3 + t4 / 2) * p[i].GZ +
                (t4 / 4 - 2 * t3 / 3 + t2 / 2) * h * m[i] +
                (t3 - t4 / 2) * p[i + 1].GZ + (t4 / 4 - t3 / 3) * h * m[i + 1]);
    if (t < 1) return sum;
  }
  return sum + (x - p.back().HeelDeg) * p.back().GZ;
}

double ValueAt(const std::vector<CurvePoint>& p, const std::vector<double>& m,
               double x) {
  if (p.empty()) return 0;
  if (x <= p.front().HeelDeg) return p.front().GZ;
  if (x >= p.back().HeelDeg) return p.back().GZ;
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
  size_t best = 0;
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i].GZ > p[best].GZ) best = i;
  CurvePoint peak = p[best];
  const double from = p[best > 0 ? best - 1 : 0].HeelDeg;
  const double to = p[std::min(best + 1, p.size() - 1)].HeelDeg;
  constexpr int kSteps = 512;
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
  std::vector<CurvePoint> used;
  for (const CurvePoint& p : near) {
    bool seen = false;
    for (const CurvePoint& q : used) seen = seen || q.HeelDeg == p.HeelDeg;
    if (!seen) used.push_back(p);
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

double CurveValue(const std::vector<CurvePoint>& points, double heel_deg) {
  return ValueAt(points, Slopes(points), heel_deg);
}

double CurveArea(const std::vector<CurvePoint>& points, double from_deg,
                 double to_deg) {
  const std::vector<double> m = Slopes(points);
  return (AreaFromStart(points, m, to_deg) -
          AreaFromStart(points, m, from_deg)) *
         kRadPerDeg;
}

CurveFigures AnalyseCurve(const std::vector<CurvePoint>& points, int side,
                          std::optional<double> downflooding_deg) {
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
  if (p.front().GZ < 0) {
    for (size_t i = 0; i + 1 < p.size(); ++i) {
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

// One heel being solved: its trim and the height of the water surface
// above G along N.
struct State {
  double heel = 0;  // radians
  double trim = 0;  // radians
  double d = 0;
};

struct Evaluated {
  PlaneIntegrals sums;
  WaterPlane plane;
  std::vector<bool> wet;
};

class HeelSolver {
 public:
  HeelSolver(const StabilityInput& input, const Axes& axes)
      : input_(input), axes_(axes), evaluator_(Sources(input), input.Threads) {
    Measure();
  }

  double Reach() const { return reach_; }
  const Vector3& Keel() const { return keel_; }
  double CenterOffset() const { return center_s_; }
  int Passes() const { return evaluator_.Passes(); }

  WaterPlane PlaneOf(const State& st) const {
    const Vector3 n_heel =
        Combine(std::cos(st.heel), axes_.u, -std::sin(st.heel), axes_.s);
    const Vector3 n =
        Combine(std::cos(st.trim), n_heel, std::sin(st.trim), axes_.f);
    const Vector3 l =
        Combine(-std::sin(st.trim), n_heel, std::cos(st.trim), axes_.f);
    WaterPlane plane;
    plane.N = n;
    plane.U = l;
    plane.V = Cross(n, l);
    plane.Origin = Axpy(st.d, n, input_.MassCenter);
    return plane;
  }

  std::vector<Evaluated> Evaluate(const std::vector<State>& states) {
    std::vector<WaterPlane> planes;
    for (const State& st : states) planes.push_back(PlaneOf(st));
    std::vector<PlaneIntegrals> sums = evaluator_.Evaluate(planes);
    std::vector<Evaluated> out(states.size());
    for (size_t k = 0; k < states.size(); ++k) {
      out[k].plane = planes[k];
      out[k].sums = sums[k];
      out[k].wet.assign(input_.Bodies.size(), false);
      for (size_t b = 0; b < input_.Bodies.size(); ++b) {
        const StabilityBody& body = input_.Bodies[b];
        if (body.Geometry) continue;
        const Vector3 q = planes[k].ToPlane(body.Centroid);
        if (q.Z < 0) {
          out[k].sums.AddVolume(body.Volume, q);
          out[k].wet[b] = true;
        }
      }
    }
    return out;
  }

  // The free positions at `heels` (radians), starting from `guesses`.
  std::vector<State> Solve(const std::vector<double>& heels,
                           std::vector<State> st, double target) {
    const size_t n = heels.size();
    for (size_t k = 0; k < n; ++k) st[k].heel = heels[k];
    const double volume_tol = 1e-11 * target;
    const double moment_tol = 1e-11 * target * reach_;

    // Sinkage at the guessed trim: the volume never decreases with d, so a
    // bracket of [-reach, reach] and Newton steps kept inside it converge.
    std::vector<double> lo(n, -reach_), hi(n, reach_);
    std::vector<bool> rough(n, true);
    for (int pass = 0; pass < 200; ++pass) {
      std::vector<size_t> active;
      for (size_t k = 0; k < n; ++k)
        if (rough[k]) active.push_back(k);
      if (active.empty()) break;
      std::vector<State> batch;
      for (size_t k : active) batch.push_back(st[k]);
      const std::vector<Evaluated> ev = Evaluate(batch);
      for (size_t a = 0; a < active.size(); ++a) {
        const size_t k = active[a];
        const double r = ev[a].sums.Volume - target;
        if (std::fabs(r) <= 1e-4 * target || hi[k] - lo[k] < 1e-12 * reach_) {
          rough[k] = false;
          continue;
        }
        if (r < 0) {
          lo[k] = st[k].d;
        } else {
          hi[k] = st[k].d;
        }
        const double area = ev[a].sums.Area;
        double next = area > 0 ? st[k].d - r / area : lo[k] - 1;
        if (!(next > lo[k] && next < hi[k])) next = (lo[k] + hi[k]) / 2;
        st[k].d = next;
      }
    }

    // Newton in sinkage and trim with the hydrostatic stiffness as the
    // Jacobian, each step halved until the residuals shrink.
    std::vector<bool> done(n, false);
    std::vector<double> merit(n, std::numeric_limits<double>::infinity());
    std::vector<double> step_d(n, 0), step_t(n, 0), scale(n, 1);
    std::vector<State> base = st;
    std::vector<bool> have_step(n, false);
    auto merit_of = [&](const Evaluated& e) {
      const double r1 = (e.sums.Volume - target) / target;
      const double r2 = e.sums.Vx / (target * reach_);
      return r1 * r1 + r2 * r2;
    };
    for (int pass = 0; pass < 120; ++pass) {
      std::vector<size_t> active;
      for (size_t k = 0; k < n; ++k)
        if (!done[k]) active.push_back(k);
      if (active.empty()) return st;
      std::vector<State> batch;
      for (size_t k : active) batch.push_back(st[k]);
      const std::vector<Evaluated> ev = Evaluate(batch);
      for (size_t a = 0; a < active.size(); ++a) {
        const size_t k = active[a];
        const PlaneIntegrals& s = ev[a].sums;
        const double r1 = s.Volume - target;
        const double r2 = s.Vx;
        if (std::fabs(r1) <= volume_tol && std::fabs(r2) <= moment_tol) {
          done[k] = true;
          continue;
        }
        const double m = merit_of(ev[a]);
        if (have_step[k] && !(m < merit[k])) {
          // The step did not help: try half of it from the same base.
          scale[k] /= 2;
          if (scale[k] < 1e-6) Fail(heels[k]);
          st[k].d = base[k].d + scale[k] * step_d[k];
          st[k].trim = base[k].trim + scale[k] * step_t[k];
          continue;
        }
        merit[k] = m;
        base[k] = st[k];
        const double j11 = s.Area, j12 = -s.Ax;
        const double j21 = s.Ax, j22 = -s.Axx - s.Vw - s.Volume * st[k].d;
        const double det = j11 * j22 - j12 * j21;
        double dd = 0, dt = 0;
        if (det != 0 && std::isfinite(det)) {
          dd = -(j22 * r1 - j12 * r2) / det;
          dt = -(-j21 * r1 + j11 * r2) / det;
        } else if (s.Area > 0) {
          dd = -r1 / s.Area;
        } else {
          Fail(heels[k]);
        }
        const double kMaxTrimStep = 0.2;
        if (std::fabs(dt) > kMaxTrimStep) {
          const double t = kMaxTrimStep / std::fabs(dt);
          dt *= t;
          dd *= t;
        }
        if (std::fabs(dd) > reach_) dd = dd > 0 ? reach_ : -reach_;
        step_d[k] = dd;
        step_t[k] = dt;
        scale[k] = 1;
        have_step[k] = true;
        st[k].d = base[k].d + dd;
        st[k].trim = base[k].trim + dt;
      }
    }
    for (size_t k = 0; k < n; ++k)
      if (!done[k]) Fail(heels[k]);
    return st;
  }

  // The figures at a solved state.
  HeeledPosition Position(const State& st, const Evaluated& e) const {
    HeeledPosition p;
    p.HeelDeg = st.heel / kRadPerDeg;
    p.TrimDeg = st.trim / kRadPerDeg;
    p.Volume = e.sums.Volume;
    const Vector3 b_plane{e.sums.Vx / e.sums.Volume, e.sums.Vy / e.sums.Volume,
                          e.sums.Vw / e.sums.Volume};
    p.CenterOfBuoyancy = e.plane.FromPlane(b_plane);
    const Vector3 h =
        Combine(std::cos(st.heel), axes_.s, std::sin(st.heel), axes_.u);
    p.GZ = Dot(Sub(p.CenterOfBuoyancy, input_.MassCenter), h);
    p.KN = Dot(Sub(p.CenterOfBuoyancy, keel_), h);
    p.Draft = -Dot(e.plane.N, Sub(keel_, e.plane.Origin));
    p.WetPointBodies = e.wet;
    return p;
  }

  [[noreturn]] void Fail(double heel) const {
    throw Error(ErrorKind::kBadInput,
                "No free position found at a heel of " +
                    Degrees(heel / kRadPerDeg) +
                    " degrees: the sinkage and trim did not converge.");
  }

 private:
  static std::vector<const TriangleSource*> Sources(
      const StabilityInput& input) {
    std::vector<const TriangleSource*> sources;
    for (const StabilityBody& body : input.Bodies)
      if (body.Geometry) sources.push_back(body.Geometry);
    return sources;
  }

  // The reach of the geometry about G, its lowest point along u and the
  // middle of its breadth along s: one read of every vertex.
  void Measure() {
    double lo_u = std::numeric_limits<double>::infinity(), hi_u = -lo_u;
    double lo_s = lo_u, hi_s = -lo_u;
    double reach2 = 0;
    Vector3 lowest;
    auto visit = [&](const Vector3& p) {
      const Vector3 d = Sub(p, input_.MassCenter);
      reach2 = std::max(reach2, Dot(d, d));
      const double u = Dot(p, axes_.u), s = Dot(p, axes_.s);
      if (u < lo_u) {
        lo_u = u;
        lowest = p;
      }
      hi_u = std::max(hi_u, u);
      lo_s = std::min(lo_s, s);
      hi_s = std::max(hi_s, s);
    };
    bool meshes = false;
    for (const StabilityBody& body : input_.Bodies) {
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
    for (const StabilityBody& body : input_.Bodies) {
      if (body.Geometry) continue;
      if (meshes) {
        const Vector3 d = Sub(body.Centroid, input_.MassCenter);
        reach2 = std::max(reach2, Dot(d, d));
      } else {
        visit(body.Centroid);
      }
    }
    reach_ = std::sqrt(reach2) * 1.001 + 1e-9;
    center_s_ = (lo_s + hi_s) / 2;
    // K: the lowest point, moved across onto the centre plane.
    keel_ = Axpy(center_s_ - Dot(lowest, axes_.s), axes_.s, lowest);
  }

  const StabilityInput& input_;
  Axes axes_;
  PlaneEvaluator evaluator_;
  double reach_ = 1;
  double center_s_ = 0;
  Vector3 keel_;
};

void CheckInput(const StabilityInput& input) {
  auto bad = [](const std::string& message) {
    throw Error(ErrorKind::kBadInput, message);
  };
  if (input.Bodies.empty()) bad("There are no bodies to heel.");
  if (!std::isfinite(input.WaterDensity) || input.WaterDensity <= 0)
    bad("The water density must be a positive number.");
  double mass = 0;
  for (const StabilityBody& body : input.Bodies) {
    if (!std::isfinite(body.Mass) || !std::isfinite(body.Volume) ||
        !std::isfinite(body.Centroid.X) || !std::isfinite(body.Centroid.Y) ||
        !std::isfinite(body.Centroid.Z)) {
      bad(body.Name + " has a mass, volume or centroid that is not a number.");
    }
    mass += body.Mass;
  }
  if (!(mass > 0)) bad("The total mass must be positive to float.");
  const Vector3& g = input.MassCenter;
  if (!std::isfinite(g.X) || !std::isfinite(g.Y) || !std::isfinite(g.Z))
    bad("The centre of mass is not a number.");
  const Vector3& f = input.Forward;
  const Vector3& u = input.Up;
  if (std::fabs(Dot(f, f) - 1) > 1e-12 || std::fabs(Dot(u, u) - 1) > 1e-12 ||
      std::fabs(Dot(f, u)) > 1e-12) {
    bad("The forward and up axes must be perpendicular unit vectors.");
  }
}

std::vector<double> DefaultHeels(bool symmetric) {
  std::vector<double> heels;
  for (int k = symmetric ? 0 : -36; k <= 36; ++k) heels.push_back(5.0 * k);
  return heels;
}

}  // namespace

StabilityResult SolveStability(const StabilityInput& input,
                               const StabilityOptions& options) {
  CheckInput(input);
  Axes axes{input.Forward, Cross(input.Forward, input.Up), input.Up};
  HeelSolver solver(input, axes);

  double mass = 0;
  for (const StabilityBody& body : input.Bodies) mass += body.Mass;
  const double target = mass / input.WaterDensity;

  // The whole volume: a plane above everything.
  {
    State top;
    top.d = solver.Reach() * 1.01;
    const double whole = solver.Evaluate({top})[0].sums.Volume;
    if (whole < target) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "The assembly sinks: its mass of %.6g kg is more than the "
                    "%.6g kg of water its whole volume of %.6g cubic meters "
                    "displaces.",
                    mass, whole * input.WaterDensity, whole);
      throw Error(ErrorKind::kBadInput, text);
    }
  }

  StabilityResult result;
  result.Mass = mass;
  result.MassCenter = input.MassCenter;
  result.Keel = solver.Keel();
  result.KG = Dot(Sub(input.MassCenter, solver.Keel()), axes.u);

  struct Solved {
    State state;
    HeeledPosition position;
  };
  std::vector<Solved> solved;
  auto nearest = [&](double heel) {
    State guess;
    double best = std::numeric_limits<double>::infinity();
    for (const Solved& s : solved) {
      const double gap = std::fabs(s.state.heel - heel);
      if (gap < best) {
        best = gap;
        guess = s.state;
      }
    }
    return guess;
  };
  auto solve = [&](const std::vector<double>& heels_deg,
                   HeeledPosition::Kind kind) {
    std::vector<double> degrees;
    for (double deg : heels_deg) {
      bool seen =
          std::find(degrees.begin(), degrees.end(), deg) != degrees.end();
      for (const Solved& s : solved) seen = seen || s.position.HeelDeg == deg;
      if (!seen) degrees.push_back(deg);
    }
    if (degrees.empty()) return;
    std::vector<double> heels;
    std::vector<State> guesses;
    for (double deg : degrees) {
      heels.push_back(deg * kRadPerDeg);
      guesses.push_back(nearest(heels.back()));
    }
    const std::vector<State> states = solver.Solve(heels, guesses, target);
    const std::vector<Evaluated> ev = solver.Evaluate(states);
    for (size_t k = 0; k < states.size(); ++k) {
      HeeledPosition p = solver.Position(states[k], ev[k]);
      p.HeelDeg = degrees[k];
      p.Origin = kind;
      solved.push_back({states[k], p});
    }
  };

  // Upright first: it decides whether the assembly is symmetric.
  solve({0}, HeeledPosition::Kind::kAsked);
  {
    const HeeledPosition& up = solved[0].position;
    const double g_s = Dot(input.MassCenter, axes.s) - solver.CenterOffset();
    const double b_s = Dot(up.CenterOfBuoyancy, axes.s) - solver.CenterOffset();
    const double tol = 1e-9 * solver.Reach();
    result.Symmetric = std::fabs(g_s) <= tol && std::fabs(b_s) <= tol;
  }
  std::vector<double> asked = options.HeelsDeg;
  if (asked.empty()) asked = DefaultHeels(result.Symmetric);
  std::vector<double> aux = {kSlopeStepDeg, 2 * kSlopeStepDeg, -kSlopeStepDeg,
                             -2 * kSlopeStepDeg};
  bool port = false, starboard = false;
  for (double a : asked) {
    port = port || a < 0;
    starboard = starboard || a > 0;
  }
  std::vector<double> limits = {30, 40};
  if (options.DownfloodingDeg) limits.push_back(*options.DownfloodingDeg);
  for (double l : limits) {
    if (starboard) aux.push_back(l);
    if (port) aux.push_back(-l);
  }
  const bool zero_asked =
      std::find(asked.begin(), asked.end(), 0.0) != asked.end();
  if (!zero_asked) solved[0].position.Origin = HeeledPosition::Kind::kAuxiliary;
  solve(asked, HeeledPosition::Kind::kAsked);
  // Angles asked that are also auxiliary stay asked: solve() skips them.
  solve(aux, HeeledPosition::Kind::kAuxiliary);

  auto curve = [&] {
    std::vector<CurvePoint> c;
    for (const Solved& s : solved)
      c.push_back({s.position.HeelDeg, s.position.GZ});
    return c;
  };
  const double lowest = *std::min_element(asked.begin(), asked.end());
  const double highest = *std::max_element(asked.begin(), asked.end());
  for (int round = 0; round < options.RefinementRounds; ++round) {
    std::vector<double> more = RefinementAngles(curve());
    // Only within the asked range.
    more.erase(
        std::remove_if(more.begin(), more.end(),
                       [&](double a) { return a < lowest || a > highest; }),
        more.end());
    if (more.empty()) break;
    solve(more, HeeledPosition::Kind::kRefined);
  }

  // Of the points refinement added near each crossing and peak, the table
  // keeps the nearest; the others only shape the curve.
  {
    const std::vector<double> features = RefinementAngles(curve(), -1);
    std::vector<bool> keep(solved.size(), false);
    for (double angle : features) {
      size_t best = solved.size();
      for (size_t k = 0; k < solved.size(); ++k) {
        if (solved[k].position.Origin != HeeledPosition::Kind::kRefined)
          continue;
        if (best == solved.size() ||
            std::fabs(solved[k].position.HeelDeg - angle) <
                std::fabs(solved[best].position.HeelDeg - angle)) {
          best = k;
        }
      }
      if (best < solved.size() &&
          std::fabs(solved[best].position.HeelDeg - angle) < 0.5) {
        keep[best] = true;
      }
    }
    for (size_t k = 0; k < solved.size(); ++k) {
      if (solved[k].position.Origin == HeeledPosition::Kind::kRefined &&
          !keep[k]) {
        solved[k].position.Origin = HeeledPosition::Kind::kAuxiliary;
      }
    }
  }

  std::sort(solved.begin(), solved.end(), [](const Solved& a, const Solved& b) {
    return a.position.HeelDeg < b.position.HeelDeg;
  });
  for (const Solved& s : solved) result.Points.push_back(s.position);
  const std::vector<CurvePoint> sorted = curve();
  if (starboard) {
    result.Starboard = AnalyseCurve(sorted, 1, options.DownfloodingDeg);
  }
  if (port) result.Port = AnalyseCurve(sorted, -1, options.DownfloodingDeg);
  result.Passes = solver.Passes();
  return result;
}

}  // namespace tarvenholm
