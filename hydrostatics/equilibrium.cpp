#include "hydrostatics/equilibrium.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "hydrostatics/equilibrium_stages.h"
#include "hydrostatics/neutral.h"
#include "mesh/slice_threads.h"

namespace tarvenholm {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDegree = 180 / 3.14159265358979323846;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTolerance = kEquilibriumTolerance;

std::string Figure(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

[[noreturn]] void BadInput(const std::string& message) {
  throw Error(ErrorKind::kBadInput, message);
}

using detail::Batch;
using detail::CheckedModel;
using detail::Matrix3;
using detail::Matrix34;
using detail::PartlyWet;
using detail::Position;
using detail::SolveState;
using Stage = SolveState::Stage;

// The derivatives of the water's normal (body frame) with heel and trim.
std::array<Vector3, 2> NormalTurns(const ShipAxes& axes, const Position& at) {
  const Vector3 f = axes.Forward(), u = axes.UpAxis(), s = axes.Starboard();
  const double ch = std::cos(at.heel), sh = std::sin(at.heel);
  const double ct = std::cos(at.trim), st = std::sin(at.trim);
  return {Plus(Times(-ct * ch, s), Times(-ct * sh, u)),
          Plus(Plus(Times(ct, f), Times(st * sh, s)), Times(-st * ch, u))};
}

// How a change of height, heel and trim moves the body in the earth frame:
// column p gives (heave, roll, pitch, yaw) per unit of parameter p.
using MotionMatrix = std::array<std::array<double, 3>, 4>;
MotionMatrix Motions(const CheckedModel& bodies, const Position& at,
                     const WaterPlane& plane) {
  const std::array<Vector3, 2> dn = NormalTurns(bodies.Axes(), at);
  MotionMatrix t{};
  // Height: the body heaves down by the rise of the plane.
  t[0][0] = -1;
  for (int p = 0; p < 2; ++p) {
    t[0][p + 1] = Dot(dn[p], bodies.G());
    t[1][p + 1] = Dot(dn[p], plane.V);
    t[2][p + 1] = -Dot(dn[p], plane.U);
  }
  // Heel turns the body about its trimmed forward axis, which rises out of
  // the horizontal with the trim: it yaws by sin(trim) per radian of heel
  // (the along axis towards the across one). Trim turns it about the
  // horizontal across axis, without yaw.
  t[3][1] = std::sin(at.trim);
  return t;
}

// The height of the plane through `point` at the angles of `at`: the same
// product Evaluate tests a point body against, so that a body there lies
// exactly on that plane (and counts dry there).
double HeightThrough(const CheckedModel& model, const Position& at,
                     const Vector3& point) {
  return Dot(model.Plane(at).N, point);
}

// The volume of the bodies at a jump and their centre.
double JumpVolume(const CheckedModel& model, const PartlyWet& wet) {
  double volume = 0;
  for (size_t i : wet.bodies) volume += model.Body(i).Volume;
  return volume;
}
Vector3 JumpCentre(const CheckedModel& model, const PartlyWet& wet) {
  if (wet.bodies.size() == 1) return model.Body(wet.bodies[0]).Centroid;
  Vector3 sum;
  for (size_t i : wet.bodies)
    sum = Plus(sum, Times(model.Body(i).Volume, model.Body(i).Centroid));
  return Times(1 / JumpVolume(model, wet), sum);
}

// Whether the rows and columns `keep` of `k` form a matrix that is
// positive definite or, to within `slack`, semi-definite (Cholesky): a
// neutral position (a sphere about its centre) counts as stable. Heave is
// scaled by `length` so that every entry is a moment.
bool NotUnstable(const Matrix3& k, const int* keep, int n, double length,
                 double slack) {
  double l[3][3] = {};
  auto entry = [&](int i, int j) {
    double v = (k[keep[i]][keep[j]] + k[keep[j]][keep[i]]) / 2;
    if (keep[i] == 0) v *= length;
    if (keep[j] == 0) v *= length;
    return v;
  };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) {
      double sum = entry(i, j);
      for (int m = 0; m < j; ++m) sum -= l[i][m] * l[j][m];
      if (i == j) {
        if (!(sum > -slack)) return false;
        l[i][i] = std::sqrt(std::max(sum, slack));
      } else {
        l[i][j] = sum / l[j][j];
      }
    }
  }
  return true;
}

// Whether the position `at` is stable in the parameters `params` (n of
// them: 0 the height, 1 the heel, 2 the trim) at the stiffness `k` (divided
// by g): the stiffness of the parameters themselves, the work of the
// restoring forces over the motions each makes (yaw included: a held trim
// turns the heel's axis out of the horizontal, where B off G along the ship
// couples it), is positive semi-definite to within the mass times the GM
// faceting can produce (neutral.h).
// With the plane held through `pinned` (a jump) each turn takes the rise
// that keeps it there, and the height is no parameter.
bool StableIn(const CheckedModel& model, const Position& at, const Matrix34& k,
              const int* params, int n, const std::optional<Vector3>& pinned) {
  const MotionMatrix t = Motions(model, at, model.Plane(at));
  const std::array<Vector3, 2> dn = NormalTurns(model.Axes(), at);
  std::array<std::array<double, 4>, 3> motion{};
  int rows[3];
  for (int c = 0; c < n; ++c) {
    const int p = params[c];
    for (int i = 0; i < 4; ++i) {
      motion[c][i] = t[i][p];
      if (pinned && p > 0) motion[c][i] += t[i][0] * Dot(dn[p - 1], *pinned);
    }
    rows[c] = c;
  }
  Matrix3 h{};
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < n; ++b) {
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
          h[a][b] += motion[a][i] * k[i][j] * motion[b][j];
      }
    }
  }
  const double slack = model.Mass() * model.NeutralGm();
  // The height's row is scaled by the size so that every entry is a moment;
  // at a jump row 0 is a turn's.
  return NotUnstable(h, rows, n, pinned ? 1 : model.Length(), slack);
}

// Solves a x = b for the first `n` unknowns by elimination with partial
// pivoting; false when singular.
bool Solve(std::array<std::array<double, 3>, 3> a, std::array<double, 3> b,
           int n, std::array<double, 3>& x) {
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r) {
      if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
    }
    if (!(std::abs(a[pivot][c]) > 0)) return false;
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (int r = c + 1; r < n; ++r) {
      const double k = a[r][c] / a[c][c];
      for (int j = c; j < n; ++j) a[r][j] -= k * a[c][j];
      b[r] -= k * b[c];
    }
  }
  for (int c = n - 1; c >= 0; --c) {
    double v = b[c];
    for (int j = c + 1; j < n; ++j) v -= a[c][j] * x[j];
    x[c] = v / a[c][c];
    if (!std::isfinite(x[c])) return false;
  }
  return true;
}

// Whether a change of heel turns the plane at `at`: not when the body
// stands on its end (trimmed a quarter turn), where heel only turns it
// about the vertical.
bool HeelTurnsThePlane(const Position& at) {
  return std::abs(std::cos(at.trim)) > 1e-9;
}

// The free unknowns of a solve, as rows and columns of a Matrix3: heave
// with height always, roll with heel and pitch with trim where free (heel
// not on end, where it does not turn the plane). Returns how many.
int FreeDegrees(const SolveState& s, int keep[3]) {
  int n = 0;
  keep[n++] = 0;
  if (!s.request.Heel && HeelTurnsThePlane(s.at)) keep[n++] = 1;
  if (!s.request.Trim) keep[n++] = 2;
  return n;
}

// Solves the rows and columns `keep` (n of them) of a x = f; the others of
// x are 0. False when singular.
bool SolveFree(const Matrix3& a, const std::array<double, 3>& f,
               const int* keep, int n, std::array<double, 3>& x) {
  std::array<std::array<double, 3>, 3> reduced{};
  std::array<double, 3> rhs{}, y{};
  for (int r = 0; r < n; ++r) {
    rhs[r] = f[keep[r]];
    for (int c = 0; c < n; ++c) reduced[r][c] = a[keep[r]][keep[c]];
  }
  if (!Solve(reduced, rhs, n, y)) return false;
  x = {};
  for (int c = 0; c < n; ++c) x[keep[c]] = y[c];
  return true;
}

// The largest move from `s.at` to `p`: the height's, or the angles' times
// the body's size.
double MoveSize(const CheckedModel& bodies, const SolveState& s,
                const Position& p) {
  return std::max(std::abs(p.height - s.at.height),
                  bodies.Length() * std::max(std::abs(p.heel - s.at.heel),
                                             std::abs(p.trim - s.at.trim)));
}

std::string RequestName(const EquilibriumRequest& r) {
  std::string name;
  if (r.Heel) name += " at a heel of " + Figure(*r.Heel * kDegree) + "°";
  if (r.Trim) {
    name += std::string(r.Heel ? " and" : " at") + " a trim of " +
            Figure(*r.Trim * kDegree) + "°";
  }
  return name;
}

}  // namespace

namespace detail {

CheckedModel::CheckedModel(const FloatingModel& input) : input_(input) {
  if (input.Bodies.empty())
    BadInput("There is nothing to float: no bodies were measured.");
  if (!std::isfinite(input.WaterDensity) || !(input.WaterDensity > 0)) {
    BadInput(
        "The water density must be a positive number of kilograms "
        "per cubic meter, not " +
        Figure(input.WaterDensity) + ".");
  }
  if (!IsFinite(input.MassCenter))
    BadInput("The centre of mass is not a finite point.");
  const Vector3 up = input.Axes.UpAxis();
  double mesh_lo = kInf, point_lo = kInf;
  FacetingBound faceting;
  auto extend = [&](const Vector3& p) {
    lo_ = {std::min(lo_.X, p.X), std::min(lo_.Y, p.Y), std::min(lo_.Z, p.Z)};
    hi_ = {std::max(hi_.X, p.X), std::max(hi_.Y, p.Y), std::max(hi_.Z, p.Z)};
  };
  for (size_t i = 0; i < input.Bodies.size(); ++i) {
    const FloatingBody& body = input.Bodies[i];
    const std::string name = "'" + body.Name + "'";
    if (!std::isfinite(body.Mass))
      BadInput("The mass of body " + name + " is not a finite number.");
    mass_ += body.Mass;
    if (!body.Geometry) {
      if (!std::isfinite(body.Volume) || body.Volume < 0) {
        BadInput("The volume of body " + name +
                 " is not a finite number of at least 0.");
      }
      if (!IsFinite(body.Centroid))
        BadInput("The centroid of body " + name + " is not a finite point.");
      extend(body.Centroid);
      point_lo = std::min(point_lo, Dot(up, body.Centroid));
      points_.push_back(i);
      continue;
    }
    // The slices are scanned on the model's threads, each into its own
    // scan, and taken together in slice order.
    struct Scan {
      Vector3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
      double mesh_lo = kInf;
      bool finite = true;
      FacetingBound faceting;
    };
    std::vector<Scan> scans(body.Geometry->SliceCount());
    MeasureEachSlice(scans.size(), input.Threads, [&](size_t s) {
      Scan& scan = scans[s];
      body.Geometry->VisitSlice(s, [&](const Triangle* t, size_t count) {
        for (size_t k = 0; k < count; ++k) {
          scan.faceting.Add(t[k]);
          for (const Vector3* p : {&t[k].A, &t[k].B, &t[k].C}) {
            if (!IsFinite(*p)) {
              scan.finite = false;
              continue;
            }
            scan.lo = {std::min(scan.lo.X, p->X), std::min(scan.lo.Y, p->Y),
                       std::min(scan.lo.Z, p->Z)};
            scan.hi = {std::max(scan.hi.X, p->X), std::max(scan.hi.Y, p->Y),
                       std::max(scan.hi.Z, p->Z)};
            scan.mesh_lo = std::min(scan.mesh_lo, Dot(up, *p));
          }
        }
      });
    });
    bool finite = true;
    faceting.StartMesh();
    for (const Scan& scan : scans) {
      finite = finite && scan.finite;
      if (scan.lo.X <= scan.hi.X) {
        extend(scan.lo);
        extend(scan.hi);
      }
      mesh_lo = std::min(mesh_lo, scan.mesh_lo);
      faceting.Merge(scan.faceting);
    }
    if (!finite)
      BadInput("Body " + name + " has a vertex that is not a finite point.");
    if (body.Geometry->TriangleCount() > 0)
      sources_.push_back(body.Geometry.get());
  }
  if (!std::isfinite(mass_)) BadInput("The total mass is not a finite number.");
  if (!(lo_.X <= hi_.X)) lo_ = hi_ = input.MassCenter;
  if (input.KeelHeight) {
    if (!std::isfinite(*input.KeelHeight))
      BadInput("The keel height must be a finite number of meters.");
    keel_ = *input.KeelHeight;
  } else {
    keel_ = sources_.empty() ? point_lo : mesh_lo;
    if (!std::isfinite(keel_)) keel_ = Dot(up, input.MassCenter);
  }
  length_ = std::max({hi_.X - lo_.X, hi_.Y - lo_.Y, hi_.Z - lo_.Z, 1e-9});
  neutral_gm_ = faceting.Gm(length_);
}

std::pair<double, double> CheckedModel::Span(const Vector3& n) const {
  double lo = kInf, hi = -kInf;
  for (int k = 0; k < 8; ++k) {
    const Vector3 p{k & 1 ? hi_.X : lo_.X, k & 2 ? hi_.Y : lo_.Y,
                    k & 4 ? hi_.Z : lo_.Z};
    lo = std::min(lo, Dot(n, p));
    hi = std::max(hi, Dot(n, p));
  }
  return {lo, hi};
}

WaterPlane CheckedModel::Plane(const Position& at) const {
  return PlaneAtPosition(Axes(), at.heel, at.trim, G(), at.height);
}

void CheckedModel::Evaluate(PlaneEvaluator& evaluator, Batch& batch) const {
  std::vector<WaterPlane> planes;
  batch.evaluated.clear();
  for (const Position& at : batch.positions) {
    WaterPlane plane = Plane(at);
    const double top = Span(plane.N).second + length_;
    double evaluated = at.height;
    if (at.height > top) {
      Position near = at;
      near.height = evaluated = top;
      plane = Plane(near);
    }
    planes.push_back(plane);
    batch.evaluated.push_back(evaluated);
  }
  batch.integrals = planes.empty() ? std::vector<PlaneIntegrals>()
                                   : evaluator.Evaluate(planes);
  for (size_t k = 0; k < planes.size(); ++k) {
    PlaneIntegrals& sums = batch.integrals[k];
    const std::optional<PartlyWet>& wet = batch.partly_wet[k];
    for (size_t i : points_) {
      const FloatingBody& point = Body(i);
      const bool partly =
          wet && std::find(wet->bodies.begin(), wet->bodies.end(), i) !=
                     wet->bodies.end();
      if (partly) {
        sums.AddVolume(wet->fraction * point.Volume,
                       planes[k].ToPlane(point.Centroid));
      } else if (Dot(planes[k].N, point.Centroid) < batch.positions[k].height) {
        sums.AddVolume(point.Volume, planes[k].ToPlane(point.Centroid));
      }
    }
  }
}

SolveState StartRequest(const CheckedModel& model,
                        const EquilibriumRequest& request,
                        const std::optional<EquilibriumStart>& start) {
  const FloatingModel& input = model.Input();
  SolveState s;
  s.request = request;
  const EquilibriumRequest& r = s.request;
  for (const std::optional<double>* v : {&r.Heel, &r.Trim, &r.Draft}) {
    if (*v && !std::isfinite(**v))
      BadInput("The heel, trim and draft must be finite numbers.");
  }
  s.at.heel = r.Heel.value_or(0);
  s.at.trim = r.Trim.value_or(0);
  if (r.Draft) {
    // The plane through the point Draft above K on the up axis through G.
    const Vector3 up = input.Axes.UpAxis();
    const Vector3 g = input.MassCenter;
    const Vector3 point =
        Plus(g, Times(model.KeelHeight() + *r.Draft - Dot(up, g), up));
    s.at.height = Dot(WaterNormal(input.Axes, s.at.heel, s.at.trim), point);
    s.stage = Stage::kFinal;
    return s;
  }
  const double mass = model.Mass();
  if (!(mass > 0)) {
    BadInput("The total mass is " + Figure(mass) +
             " kg: only a positive mass can float.");
  }
  s.stage = Stage::kStart;
  if (start && r.Heel && model.Points().empty() && std::isfinite(start->Trim) &&
      std::isfinite(start->GHeight)) {
    // Newton steps straight from the guess: near the solution they need
    // far fewer passes than a bracket of the sinkage.
    s.at.trim = r.Trim.value_or(start->Trim);
    const Vector3 n = WaterNormal(input.Axes, s.at.heel, s.at.trim);
    s.at.height = Dot(n, input.MassCenter) - start->GHeight;
    s.warm = true;
    s.known = false;
    s.steps = 0;
    s.stage = Stage::kNewton;
  }
  return s;
}

void PlanStart(const CheckedModel& model, SolveState& s, Batch& batch) {
  const WaterPlane plane = model.Plane(s.at);
  const auto span = model.Span(plane.N);
  s.a = span.first;
  s.b = span.second +
        std::max(kTolerance, std::abs(span.second) * 4 *
                                 std::numeric_limits<double>::epsilon());
  Position top = s.at;
  top.height = s.b;
  s.slots.push_back(batch.Add(top));
  s.jump_heights.clear();
  for (size_t i : model.Points())
    s.jump_heights.push_back(Dot(plane.N, model.Body(i).Centroid));
  std::sort(s.jump_heights.begin(), s.jump_heights.end());
  s.jump_heights.erase(
      std::unique(s.jump_heights.begin(), s.jump_heights.end()),
      s.jump_heights.end());
  for (double h : s.jump_heights) {
    Position p = s.at;
    p.height = h;
    s.slots.push_back(batch.Add(p));
  }
}

void TakeStart(const CheckedModel& model, SolveState& s, const Batch& batch) {
  const double mass = model.Mass();
  const double rho = model.Density();
  const auto& got = batch.integrals;
  const double whole = got[s.slots[0]].Volume;
  if (mass > rho * whole) {
    BadInput("The assembly sinks: its mass of " + Figure(mass) +
             " kg is more than the " + Figure(rho * whole) +
             " kg of water its whole volume of " + Figure(whole) +
             " cubic meters displaces.");
  }
  const WaterPlane plane = model.Plane(s.at);
  for (size_t k = 0; k < s.jump_heights.size(); ++k) {
    const double h = s.jump_heights[k];
    const double below = got[s.slots[k + 1]].Volume;
    double step = 0;
    std::vector<size_t> at_h;
    for (size_t i : model.Points()) {
      if (Dot(plane.N, model.Body(i).Centroid) == h) {
        step += model.Body(i).Volume;
        at_h.push_back(i);
      }
    }
    if (!(rho * below < mass && mass < rho * (below + step))) continue;
    if (s.request.Heel && s.request.Trim) {
      s.at.height = h;
      s.at_jump = true;
      s.jump_bodies = at_h;
      s.stage = Stage::kFinal;
      return;
    }
    // With an angle free the start's angles are no answer: Newton steps at
    // the jump turn them.
    s.jump = PartlyWet{at_h, (mass / rho - below) / step};
    s.at.height = HeightThrough(model, s.at, JumpCentre(model, *s.jump));
    ++s.jump_entries;
    s.steps = 0;
    s.known = false;
    s.stage = Stage::kNewton;
    return;
  }
  s.fa = -mass;
  s.fb = rho * whole - mass;
  s.kept = s.slow = 0;
  if (s.fb == 0) {
    s.at.height = s.b;
    s.stage = Stage::kFinal;
  } else {
    s.stage = Stage::kBracket;
  }
}

void PlanBracketStep(SolveState& s, Batch& batch) {
  double c = s.newton;
  if (!(c > s.a && c < s.b)) {
    c = s.b - s.fb * (s.b - s.a) / (s.fb - s.fa);
    if (s.slow >= 2 || !(c > s.a && c < s.b)) {
      c = s.a + (s.b - s.a) / 2;
      s.slow = 0;
    }
  }
  Position p = s.at;
  p.height = c;
  s.slots.push_back(batch.Add(p));
}

void TakeBracketStep(const CheckedModel& model, SolveState& s,
                     const Batch& batch) {
  const double mass = model.Mass();
  const double rho = model.Density();
  const auto& got = batch.integrals;
  const double width = s.b - s.a;
  const double c = batch.positions[s.slots[0]].height;
  const double fc = rho * got[s.slots[0]].Volume - mass;
  ++s.steps;
  if (fc < 0) {
    s.a = c;
    s.fa = fc;
    if (s.kept == -1) s.fb /= 2;
    s.kept = -1;
  } else {
    s.b = c;
    s.fb = fc;
    if (s.kept == 1) s.fa /= 2;
    s.kept = 1;
  }
  s.slow = (s.b - s.a) > width / 2 ? s.slow + 1 : 0;
  const bool exact = fc == 0;
  // The next Newton estimate, and whether it is already within the
  // tolerance of this point.
  const double area = got[s.slots[0]].Area;
  double newton = std::numeric_limits<double>::quiet_NaN();
  if (area > 0) newton = c - fc / (rho * area);
  const double step = std::abs(newton - c);
  // With an angle free, Newton steps on all the unknowns follow and the
  // sinkage need only be near.
  const bool angles_free = !s.request.Heel || !s.request.Trim;
  const bool close =
      step <= (angles_free ? 1e-4 * model.Length() : kTolerance / 4) &&
      newton >= s.a && newton <= s.b;
  s.newton = step < s.newton_step / 2
                 ? newton
                 : std::numeric_limits<double>::quiet_NaN();
  s.newton_step = step;
  if (exact || close || s.b - s.a <= kTolerance || s.steps > 400 ||
      !(s.a + (s.b - s.a) / 2 > s.a && s.a + (s.b - s.a) / 2 < s.b)) {
    // The Newton or false-position estimate within the last bracket.
    double h = exact   ? c
               : close ? newton
                       : s.b - s.fb * (s.b - s.a) / (s.fb - s.fa);
    if (!(h >= s.a && h <= s.b)) h = s.b;
    s.at.height = h;
    if (s.request.Heel && s.request.Trim) {
      s.stage = Stage::kFinal;
    } else {
      s.steps = 0;
      s.stage = Stage::kNewton;
      s.known = false;
    }
  }
}

std::array<double, 3> Residuals(const CheckedModel& model,
                                const PlaneIntegrals& s) {
  const double rho = model.Density();
  return {rho * s.Volume - model.Mass(), rho * s.Vy, -rho * s.Vx};
}

double Merit(const CheckedModel& model, const SolveState& s,
             const PlaneIntegrals& i) {
  const double target = model.Mass() / model.Density();
  const double sink = (i.Volume - target) / s.merit_area;
  double m = sink * sink;
  if (!s.request.Heel) m += (i.Vy / target) * (i.Vy / target);
  if (!s.request.Trim) m += (i.Vx / target) * (i.Vx / target);
  return m;
}

Matrix34 StiffnessRows(const StiffnessMatrix& k) {
  Matrix34 m{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) m[i][j] = k[i + 2][j + 2] / kStandardGravity;
  }
  return m;
}

Matrix34 Stiffness3(const CheckedModel& model, const SolveState& s) {
  const WaterPlane plane = model.Plane(s.at);
  const double g_height = Dot(plane.N, model.G()) - s.at.height;
  return StiffnessRows(
      HydrostaticStiffness(s.current, g_height, model.Density()));
}

// Minus the change of the residuals (rows heave, roll, pitch) with the
// height, the heel and the trim (columns), at the state's position.
Matrix3 NewtonMatrix(const CheckedModel& model, const SolveState& s) {
  const Matrix34 k = Stiffness3(model, s);
  const MotionMatrix t = Motions(model, s.at, model.Plane(s.at));
  Matrix3 j{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      for (int m = 0; m < 4; ++m) j[r][c] += k[r][m] * t[m][c];
    }
  }
  return j;
}

Position NewtonStep(const CheckedModel& model, const SolveState& s) {
  const std::array<double, 3> f = Residuals(model, s.current);
  int keep[3];
  const int n = FreeDegrees(s, keep);
  std::array<double, 3> x{};
  if (SolveFree(NewtonMatrix(model, s), f, keep, n, x))
    return {x[1], x[2], x[0]};
  // No waterplane to steer by: move the height towards the volume that
  // balances the mass.
  const auto span = model.Span(model.Plane(s.at).N);
  const double target = f[0] < 0 ? span.second : span.first;
  return {0, 0, (target - s.at.height) / 2};
}

std::optional<JumpStep> JumpNewtonStep(const CheckedModel& model,
                                       const SolveState& s) {
  const Matrix3 j = NewtonMatrix(model, s);
  const std::array<Vector3, 2> dn = NormalTurns(model.Axes(), s.at);
  const Vector3 centre = JumpCentre(model, *s.jump);
  const Vector3 c = model.Plane(s.at).ToPlane(centre);
  const double wet = model.Density() * JumpVolume(model, *s.jump);
  // Column 0: minus the residuals' change with the fraction, the body's
  // buoyancy at its centroid; an angle's column takes in the rise of the
  // plane that keeps it through the centroid.
  Matrix3 a{};
  const double fraction_column[3] = {-wet, -wet * c.Y, wet * c.X};
  for (int r = 0; r < 3; ++r) {
    a[r][0] = fraction_column[r];
    for (int p = 0; p < 2; ++p)
      a[r][p + 1] = j[r][p + 1] + j[r][0] * Dot(dn[p], centre);
  }
  int keep[3];
  const int n = FreeDegrees(s, keep);
  const std::array<double, 3> f = Residuals(model, s.current);
  std::array<double, 3> x{};
  // Where the angles do not move the levers (nothing but the body below,
  // on the vertical through G), the fraction alone.
  if (!SolveFree(a, f, keep, n, x) && !SolveFree(a, f, keep, 1, x))
    return std::nullopt;
  return JumpStep{x[1], x[2], x[0]};
}

bool EnterJump(const CheckedModel& model, SolveState& s, const Position& step) {
  if (s.jump_entries >= kMaxJumpEntries) return false;
  const Position to = TrialPosition(model, s, step, 1);
  const double target = model.Mass() / model.Density();
  std::optional<PartlyWet> nearest;
  double nearest_height = 0, distance = kInf;
  for (size_t i : model.Points()) {
    const FloatingBody& body = model.Body(i);
    if (!(body.Volume > 0)) continue;
    const double here = HeightThrough(model, s.at, body.Centroid);
    const bool wet = here < s.at.height;
    if (wet == (HeightThrough(model, to, body.Centroid) < to.height)) continue;
    // The volume without the body at the plane through it, linear in the
    // height from here.
    const double dry = s.current.Volume - (wet ? body.Volume : 0) +
                       s.current.Area * (here - s.at.height);
    const double fraction = (target - dry) / body.Volume;
    if (fraction > 0 && fraction < 1 &&
        std::abs(here - s.at.height) < distance) {
      distance = std::abs(here - s.at.height);
      nearest = PartlyWet{{i}, fraction};
      nearest_height = here;
    }
  }
  if (!nearest) return false;
  s.jump = nearest;
  s.at.height = nearest_height;
  s.known = false;
  ++s.jump_entries;
  return true;
}

void PlanNewton(const CheckedModel& model, SolveState& s, Batch& batch) {
  if (!s.known) {
    s.slots.push_back(batch.Add(s.at, s.jump));
    return;
  }
  if (s.jump) {
    PlanJumpNewton(model, s, batch);
    return;
  }
  const Position step = NewtonStep(model, s);
  const double size = std::max(
      std::abs(step.height),
      model.Length() * std::max(std::abs(step.heel), std::abs(step.trim)));
  if (size <= kTolerance / 4) {
    Converged(model, s, &batch);
    return;
  }
  if (++s.steps > kMaxSteps) {
    Restart(model, s, &batch);
    return;
  }
  if (EnterJump(model, s, step)) {
    s.slots.push_back(batch.Add(s.at, s.jump));
    return;
  }
  PlanLineSearch(model, s, step, 0, batch);
}

void PlanJumpNewton(const CheckedModel& model, SolveState& s, Batch& batch) {
  const std::optional<JumpStep> step = JumpNewtonStep(model, s);
  if (!step || ++s.steps > kMaxSteps) {
    Restart(model, s, &batch);
    return;
  }
  const double volume = JumpVolume(model, *s.jump);
  const double size = std::max(
      std::abs(step->fraction) * volume / s.merit_area,
      model.Length() * std::max(std::abs(step->heel), std::abs(step->trim)));
  if (size <= kTolerance / 4) {
    Converged(model, s, &batch);
    return;
  }
  const double fraction = s.jump->fraction + step->fraction;
  if (!(fraction > 0 && fraction < 1)) {
    // The mass leaves the jump: the height is free again, the body dry
    // on the plane or wet just above it as the fraction went.
    if (fraction >= 1) {
      s.at.height +=
          std::max(kTolerance, std::abs(s.at.height) * 8 *
                                   std::numeric_limits<double>::epsilon());
    }
    s.jump.reset();
    s.known = false;
    s.slots.push_back(batch.Add(s.at));
    return;
  }
  PlanLineSearch(model, s, {step->heel, step->trim, 0}, step->fraction, batch);
}

Position TrialPosition(const CheckedModel& model, const SolveState& s,
                       const Position& step, double lambda) {
  Position p{s.at.heel + lambda * step.heel, s.at.trim + lambda * step.trim,
             s.at.height + lambda * step.height};
  // A free heel within a turn either way, a free trim within a quarter turn;
  // a held angle stays as held.
  if (!s.request.Heel) {
    if (p.heel > kPi) p.heel -= 2 * kPi;
    if (p.heel <= -kPi) p.heel += 2 * kPi;
  }
  if (!s.request.Trim) p.trim = std::clamp(p.trim, -kPi / 2, kPi / 2);
  const auto span = model.Span(model.Plane(p).N);
  p.height = std::clamp(p.height, span.first, span.second);
  return p;
}

void PlanLineSearch(const CheckedModel& model, SolveState& s, Position step,
                    double fraction_step, Batch& batch) {
  // A long turn is cut short: the levers are far from linear.
  const double turn = std::max(std::abs(step.heel), std::abs(step.trim));
  if (turn > kMaxTurn) {
    const double k = kMaxTurn / turn;
    step = {k * step.heel, k * step.trim, k * step.height};
    fraction_step *= k;
  }
  // With the heel held and the last full step taken, the full step alone
  // is tried: near the solution it is taken, and the shorter ones would
  // only add planes to the pass.
  const size_t trials =
      s.request.Heel && s.full_steps ? 1 : std::size(kTrialSteps);
  for (size_t trial = 0; trial < trials; ++trial) {
    const double lambda = kTrialSteps[trial];
    Position p = TrialPosition(model, s, step, lambda);
    if (!s.jump) {
      s.slots.push_back(batch.Add(p));
      continue;
    }
    const PartlyWet wet{
        s.jump->bodies,
        std::clamp(s.jump->fraction + lambda * fraction_step, 0.0, 1.0)};
    p.height = HeightThrough(model, p, JumpCentre(model, wet));
    s.slots.push_back(batch.Add(p, wet));
  }
}

void TakeNewton(const CheckedModel& model, SolveState& s, const Batch& batch) {
  const auto& got = batch.integrals;
  if (!s.known) {
    s.current = got[s.slots[0]];
    s.known = true;
    const auto span = model.Span(model.Plane(s.at).N);
    const double length = std::max(span.second - span.first, 1e-9);
    s.merit_area = std::max(s.current.Area, length * length * 1e-3);
    return;
  }
  const double m0 = Merit(model, s, s.current);
  size_t best = 0;
  double best_merit = kInf;
  bool accepted = false;
  for (size_t k = 0; k < s.slots.size(); ++k) {
    const double m = Merit(model, s, got[s.slots[k]]);
    if (m <= (1 - 1e-4 * kTrialSteps[k]) * m0) {
      best = k;
      accepted = true;
      break;
    }
    if (m < best_merit) {
      best_merit = m;
      best = k;
    }
  }
  if (!accepted && s.slots.size() < std::size(kTrialSteps)) {
    // The full step alone did not do: the next pass tries them all.
    const double size = MoveSize(model, s, batch.positions[s.slots.back()]);
    s.full_steps = false;
    if (size <= kTolerance * 64 || m0 < 1e-26) Converged(model, s, nullptr);
    return;
  }
  if (s.slots.size() == std::size(kTrialSteps))
    s.full_steps = accepted && best == 0;
  if (!accepted && !(best_merit < m0)) {
    // No trial point improves: the current one is as close as the rounding
    // of the sums lets it come, or the step is wrong.
    const double size = MoveSize(model, s, batch.positions[s.slots.back()]);
    if (size <= kTolerance * 64 || m0 < 1e-26) {
      Converged(model, s, nullptr);
      return;
    }
    // Stuck away from a root: count the step and move to the best.
    s.steps += kMaxSteps / 8;
  }
  s.at = batch.positions[s.slots[best]];
  s.current = got[s.slots[best]];
  if (s.jump) s.jump = batch.partly_wet[s.slots[best]];
}

bool StableInFreeDegrees(const CheckedModel& model, const SolveState& s) {
  int keep[3];
  const int n = FreeDegrees(s, keep);
  if (n == 1) return true;
  if (!s.jump) return StableIn(model, s.at, Stiffness3(model, s), keep, n, {});
  return StableIn(model, s.at, Stiffness3(model, s), keep + 1, n - 1,
                  JumpCentre(model, *s.jump));
}

void Converged(const CheckedModel& model, SolveState& s, Batch* batch) {
  bool apart = false;
  if (s.jump) {
    const Vector3 n = model.Plane(s.at).N;
    for (size_t i : s.jump->bodies) {
      apart = apart || !(std::abs(Dot(n, model.Body(i).Centroid) -
                                  s.at.height) <= 64 * kTolerance);
    }
  }
  // A step cut to nothing by the clamps (a trim on end, a height at the
  // span's end) stops the steps short of a root; so does a heel on end,
  // which does not move the plane.
  const double target = model.Mass() / model.Density();
  const double miss =
      std::max({std::abs(s.current.Volume - target) /
                    std::max(s.current.Area, s.merit_area),
                s.request.Heel ? 0 : std::abs(s.current.Vy) / target,
                s.request.Trim ? 0 : std::abs(s.current.Vx) / target});
  if (apart || !(miss <= 1e-7 * model.Length())) {
    // Bodies sharing a jump that parted, or no equilibrium: the start
    // failed.
    Restart(model, s, batch);
    return;
  }
  if (StableInFreeDegrees(model, s)) {
    s.stage = Stage::kFinal;
    if (!s.request.Heel && !s.request.Trim &&
        kPi / 2 - std::abs(s.at.trim) <= kTolerance / model.Length()) {
      // On end the heel only turns the body about the vertical: the
      // position is given trimmed a quarter turn exactly, without heel, G
      // as high above the water (the plane through the bodies at a jump).
      const double g_height = Dot(model.Plane(s.at).N, model.G()) - s.at.height;
      s.at.trim = std::copysign(kPi / 2, s.at.trim);
      s.at.heel = 0;
      s.at.height = s.jump
                        ? HeightThrough(model, s.at, JumpCentre(model, *s.jump))
                        : Dot(model.Plane(s.at).N, model.G()) - g_height;
    }
    if (s.jump) {
      s.at_jump = true;
      s.jump_bodies = s.jump->bodies;
    }
    if (batch) PlanFinal(s, *batch);
    return;
  }
  if (!s.unstable) {
    s.unstable = s.at;
    s.unstable_jump = s.jump;
  }
  Restart(model, s, batch);
}

void Restart(const CheckedModel& model, SolveState& s, Batch* batch) {
  s.jump.reset();
  s.jump_entries = 0;
  if (s.warm) {
    // The guess led nowhere stable: solve as without one.
    s.warm = false;
    s.unstable.reset();
    s.unstable_jump.reset();
    s.start = 0;
    s.at.trim = s.request.Trim.value_or(0);
    s.steps = 0;
    s.known = false;
    s.stage = Stage::kStart;
    if (batch) PlanStart(model, s, *batch);
    return;
  }
  // With both angles free, every heel start at each trim start in turn.
  const bool heel_free = !s.request.Heel, trim_free = !s.request.Trim;
  const size_t heels = std::size(kHeelStarts);
  const size_t count = !heel_free  ? std::size(kTrimStarts)
                       : trim_free ? heels * std::size(kTrimStarts)
                                   : heels;
  if (++s.start >= count) {
    if (!s.unstable && heel_free != trim_free) {
      // One angle free: its lever is bracketed instead.
      s.stage = Stage::kBracketAngle;
      return;
    }
    if (!s.unstable) {
      BadInput("The free equilibrium" + RequestName(s.request) +
               " did not converge from any of " + Figure(count) +
               " starting positions.");
    }
    // No stable position found: the first equilibrium it is.
    s.at = *s.unstable;
    if (s.unstable_jump) {
      s.at_jump = true;
      s.jump_bodies = s.unstable_jump->bodies;
    }
    s.stage = Stage::kFinal;
    if (batch) PlanFinal(s, *batch);
    return;
  }
  if (heel_free) {
    s.at.heel = kHeelStarts[s.start % heels];
    s.at.trim = trim_free ? kTrimStarts[s.start / heels] : *s.request.Trim;
  } else {
    s.at.trim = kTrimStarts[s.start];
  }
  s.steps = 0;
  s.known = false;
  if (s.unstable) {
    // G keeps the height above the water it had at the equilibrium found:
    // Newton steps from there, without a bracket of the sinkage.
    const double g_height =
        Dot(model.Plane(*s.unstable).N, model.G()) - s.unstable->height;
    s.at.height = Dot(model.Plane(s.at).N, model.G()) - g_height;
    s.stage = Stage::kNewton;
    if (batch) PlanNewton(model, s, *batch);
    return;
  }
  s.stage = Stage::kStart;
  if (batch) PlanStart(model, s, *batch);
}

void PlanFinal(SolveState& s, Batch& batch) {
  const double delta =
      std::max(kTolerance, std::abs(s.at.height) * 8 *
                               std::numeric_limits<double>::epsilon());
  Position below = s.at, above = s.at;
  below.height -= delta;
  above.height += delta;
  // At a jump its bodies count dry, though the rounding of the plane
  // through their centre may put one a hair below it.
  std::optional<PartlyWet> dry;
  if (s.at_jump) dry = PartlyWet{s.jump_bodies, 0};
  s.slots.push_back(batch.Add(s.at, dry));
  s.slots.push_back(batch.Add(below));
  s.slots.push_back(batch.Add(above));
}

void TakeFinal(const CheckedModel& model, SolveState& s, const Batch& batch) {
  const auto& got = batch.integrals;
  const PlaneIntegrals& at = got[s.slots[0]];
  if (!(at.Volume > 0) && !s.at_jump) {
    const std::string where =
        s.request.Draft ? "at a draft of " + Figure(*s.request.Draft) + " m"
                        : "at that position";
    BadInput("Nothing lies below the water " + where +
             ": the lowest point of the bodies is " +
             Figure(model.KeelHeight()) + " m up.");
  }
  s.result = Finish(model, s, at, batch.evaluated[s.slots[0]], got[s.slots[1]],
                    got[s.slots[2]]);
  s.stage = Stage::kDone;
}

EquilibriumResult Finish(const CheckedModel& model, const SolveState& s,
                         const PlaneIntegrals& at, double evaluated,
                         const PlaneIntegrals& below,
                         const PlaneIntegrals& above) {
  EquilibriumResult r;
  // `at` was taken at the plane at `evaluated` (a plane far above the
  // bodies is evaluated near them): its heights are from there.
  Position near = s.at;
  near.height = evaluated;
  const WaterPlane plane = model.Plane(near);
  const Vector3 g = model.G();
  const double g_height = Dot(plane.N, g) - near.height;
  r.Heel = s.at.heel;
  r.Trim = s.at.trim;
  r.Plane = model.Plane(s.at);
  r.Integrals = at;
  r.Integrals.Vw -= (s.at.height - evaluated) * at.Volume;
  r.Mass = model.Mass();
  r.Volume = at.Volume;
  r.Displacement = model.Density() * at.Volume;
  Vector3 b_plane{at.Vx / at.Volume, at.Vy / at.Volume, at.Vw / at.Volume};
  if (!(at.Volume > 0)) {
    // At the jump of point bodies with nothing else below: B is where
    // those bodies are.
    double volume = 0;
    Vector3 sum;
    for (size_t i : s.jump_bodies) {
      const FloatingBody& body = model.Body(i);
      volume += body.Volume;
      sum = Plus(sum, Times(body.Volume, plane.ToPlane(body.Centroid)));
    }
    b_plane = volume > 0 ? Times(1 / volume, sum) : plane.ToPlane(g);
  }
  r.BuoyancyCenter = plane.FromPlane(b_plane);
  r.MassCenter = g;
  const Vector3 up = model.Axes().UpAxis();
  r.Keel = Plus(g, Times(model.KeelHeight() - Dot(up, g), up));
  const ShipAxes& axes = model.Axes();
  r.MassCenterEarth = g;
  r.BuoyancyCenterEarth = Plus(Plus(Plus(g, Times(b_plane.X, axes.Along())),
                                    Times(b_plane.Y, axes.Across())),
                               Times(b_plane.Z - g_height, up));
  if (at.Area > 0)
    r.FlotationCenter = plane.FromPlane({at.Ax / at.Area, at.Ay / at.Area, 0});
  r.LeverStarboard = -axes.forward_sign * b_plane.Y;
  r.LeverForward = axes.forward_sign * b_plane.X;
  r.Stiffness = HydrostaticStiffness(at, g_height, model.Density());
  const double jump = std::abs(above.Area - below.Area);
  if (jump > 1e-6 * std::max(above.Area, below.Area) +
                 1e-12 * model.Length() * model.Length()) {
    r.JustBelow = below;
    r.JustAbove = above;
  }
  for (size_t i : model.Points()) {
    const double h = Dot(plane.N, model.Body(i).Centroid);
    const bool at_jump = std::find(s.jump_bodies.begin(), s.jump_bodies.end(),
                                   i) != s.jump_bodies.end();
    if (h < s.at.height && !at_jump) {
      r.SubmergedPointBodies.push_back(i);
    } else {
      r.DryPointBodies.push_back(i);
      if (h == s.at.height || at_jump) r.PointBodiesOnPlane.push_back(i);
    }
  }
  r.NeutralGm = model.NeutralGm();
  r.AtPointBodyJump = s.at_jump;
  r.JumpBodies = s.jump_bodies;
  r.Iterations = s.steps;
  return r;
}

EquilibriumResult BracketFreeAngle(const FloatingModel& input,
                                   const EquilibriumRequest& request) {
  const bool heel_free = !request.Heel;
  const CheckedModel model(input);
  // The free angle's lever (m): positive where it turns the angle down. At
  // a point body's jump the bodies there count with the part of their
  // volume that carries the mass.
  auto lever = [&](const EquilibriumResult& r) {
    double volume = r.Integrals.Volume, vx = r.Integrals.Vx,
           vy = r.Integrals.Vy;
    if (r.AtPointBodyJump) {
      double jump = 0;
      for (size_t i : r.JumpBodies) jump += model.Body(i).Volume;
      const double fraction = std::clamp(
          (model.Mass() / model.Density() - volume) / jump, 0.0, 1.0);
      for (size_t i : r.JumpBodies) {
        const Vector3 c = r.Plane.ToPlane(model.Body(i).Centroid);
        volume += fraction * model.Body(i).Volume;
        vx += fraction * model.Body(i).Volume * c.X;
        vy += fraction * model.Body(i).Volume * c.Y;
      }
    }
    const int sign = model.Axes().forward_sign;
    return (heel_free ? -sign * vy : -sign * vx) / volume;
  };
  auto held = [&](double angle) {
    EquilibriumRequest both = request;
    (heel_free ? both.Heel : both.Trim) = angle;
    return both;
  };
  const double lo = heel_free ? -kPi : -kPi / 2;
  const double hi = heel_free ? kPi : kPi / 2;
  std::vector<double> angles;
  std::vector<EquilibriumRequest> grid;
  for (int k = 0; k <= kAngleGrid; ++k) {
    angles.push_back(lo + (hi - lo) * k / kAngleGrid);
    grid.push_back(held(angles.back()));
  }
  const std::vector<EquilibriumResult> at = SolveEquilibria(input, grid);
  // Where the lever changes sign, nearest 0 first, those where it rights
  // the body (falls through 0) before the others.
  struct Crossing {
    size_t k;
    bool rights;
    double distance;
  };
  std::vector<Crossing> crossings;
  for (size_t k = 0; k + 1 < at.size(); ++k) {
    const double a = lever(at[k]), b = lever(at[k + 1]);
    if ((a <= 0) == (b <= 0)) continue;
    crossings.push_back(
        {k, b < a, std::min(std::abs(angles[k]), std::abs(angles[k + 1]))});
  }
  if (crossings.empty()) {
    BadInput("The free equilibrium" + RequestName(request) +
             " has no position where B lies under G: the lever keeps its "
             "sign over the whole range of the " +
             (heel_free ? "heel." : "trim."));
  }
  std::stable_sort(crossings.begin(), crossings.end(),
                   [](const Crossing& x, const Crossing& y) {
                     if (x.rights != y.rights) return x.rights;
                     return x.distance < y.distance;
                   });
  const double tolerance = kTolerance / model.Length();
  auto stable = [&](const EquilibriumResult& r) {
    const int params[2] = {0, heel_free ? 1 : 2};
    const Position at{r.Heel, r.Trim, Dot(r.Plane.N, r.Plane.Origin)};
    return StableIn(model, at, StiffnessRows(r.Stiffness), params, 2,
                    std::nullopt);
  };
  std::optional<EquilibriumResult> first;
  for (size_t c = 0; c < crossings.size() && c < 4; ++c) {
    // Each round evaluates kAngleGrid - 1 angles inside the bracket
    // together and keeps the interval where the lever changes sign.
    double a = angles[crossings[c].k], b = angles[crossings[c].k + 1];
    EquilibriumResult ra = at[crossings[c].k], rb = at[crossings[c].k + 1];
    int rounds = 0;
    while (b - a > tolerance && rounds < 40) {
      ++rounds;
      std::vector<EquilibriumRequest> inside;
      std::vector<double> inner;
      for (int k = 1; k < kAngleGrid; ++k) {
        inner.push_back(a + (b - a) * k / kAngleGrid);
        inside.push_back(held(inner.back()));
      }
      std::vector<EquilibriumResult> got = SolveEquilibria(input, inside);
      inner.push_back(b);
      got.push_back(rb);
      size_t k = 0;
      while ((lever(ra) <= 0) == (lever(got[k]) <= 0)) {
        a = inner[k];
        ra = got[k];
        ++k;
      }
      b = inner[k];
      rb = std::move(got[k]);
    }
    EquilibriumResult r = std::abs(lever(ra)) <= std::abs(lever(rb)) ? ra : rb;
    r.Iterations = rounds;
    // Where bodies without geometry cross the water the lever may jump
    // through 0 rather than pass it: no equilibrium there.
    if (!(std::abs(lever(r)) <= 1e-7 * model.Length())) continue;
    if (stable(r)) return r;
    if (!first) first = std::move(r);
  }
  if (!first) {
    BadInput("The free equilibrium" + RequestName(request) +
             " has no position where B lies under G: the lever of the " +
             (heel_free ? "heel" : "trim") +
             " changes sign only where it jumps, as bodies without geometry "
             "cross the water.");
  }
  return *first;
}

PassPlan PlanPass(const CheckedModel& model, std::vector<SolveState>& solves,
                  Batch& batch) {
  PassPlan plan;
  for (SolveState& s : solves) {
    s.slots.clear();
    switch (s.stage) {
      case Stage::kStart:
        plan.bracketing_only = false;
        PlanStart(model, s, batch);
        break;
      case Stage::kBracket: {
        PlanBracketStep(s, batch);
        const Vector3 n = model.Plane(s.at).N;
        if (plan.bracket_normal &&
            (plan.bracket_normal->X != n.X || plan.bracket_normal->Y != n.Y ||
             plan.bracket_normal->Z != n.Z))
          plan.one_normal = false;
        plan.bracket_normal = n;
        break;
      }
      case Stage::kNewton:
        plan.bracketing_only = false;
        PlanNewton(model, s, batch);
        break;
      case Stage::kFinal:
      case Stage::kDone:
      case Stage::kBracketAngle:
        break;
    }
    if (s.stage == Stage::kFinal && s.slots.empty()) PlanFinal(s, batch);
    if (s.stage == Stage::kFinal || s.stage == Stage::kStart)
      plan.bracketing_only = false;
  }
  return plan;
}

void TakePass(const CheckedModel& model, std::vector<SolveState>& solves,
              const Batch& batch) {
  for (SolveState& s : solves) {
    if (s.slots.empty()) continue;
    switch (s.stage) {
      case Stage::kStart:
        TakeStart(model, s, batch);
        break;
      case Stage::kBracket:
        TakeBracketStep(model, s, batch);
        break;
      case Stage::kNewton:
        TakeNewton(model, s, batch);
        break;
      case Stage::kFinal:
        TakeFinal(model, s, batch);
        break;
      case Stage::kDone:
      case Stage::kBracketAngle:
        break;
    }
  }
}

Evaluators::Evaluators(const CheckedModel& model)
    : model_(model), free_(model.Sources(), model.Input().Threads) {}

PlaneEvaluator& Evaluators::For(const std::vector<SolveState>& solves,
                                const Batch& batch, const PassPlan& plan) {
  if (plan.bracketing_only && plan.one_normal && plan.bracket_normal) {
    double lo = kInf, hi = -kInf;
    for (const SolveState& s : solves) {
      if (s.stage != Stage::kBracket) continue;
      lo = std::min(lo, s.a);
      hi = std::max(hi, s.b);
    }
    const Vector3 n = *plan.bracket_normal;
    if (!narrowing_ || narrowing_normal_->X != n.X ||
        narrowing_normal_->Y != n.Y || narrowing_normal_->Z != n.Z ||
        lo < narrowed_lo_ || hi > narrowed_hi_) {
      narrowing_.emplace(model_.Sources(), model_.Input().Threads);
      narrowing_normal_ = n;
      narrowed_lo_ = -kInf;
      narrowed_hi_ = kInf;
    }
    // The band reaches a little past the bracket, so that the last pass
    // (the plane with one just below and one just above it) fits in it.
    const double slack =
        2 * std::max(kTolerance, std::max(std::abs(lo), std::abs(hi)) * 8 *
                                     std::numeric_limits<double>::epsilon());
    const double band_lo = std::max(lo - slack, narrowed_lo_);
    const double band_hi = std::min(hi + slack, narrowed_hi_);
    narrowing_->Narrow(n, band_lo, band_hi);
    narrowed_lo_ = band_lo;
    narrowed_hi_ = band_hi;
    return *narrowing_;
  }
  if (narrowing_) {
    // Other planes inside the band last narrowed to (the last pass of a
    // bracketed sinkage) keep to the narrowed triangles too.
    bool inside = true;
    for (const Position& p : batch.positions) {
      const Vector3 n = model_.Plane(p).N;
      inside = inside && n.X == narrowing_normal_->X &&
               n.Y == narrowing_normal_->Y && n.Z == narrowing_normal_->Z &&
               p.height >= narrowed_lo_ && p.height <= narrowed_hi_;
    }
    if (inside) return *narrowing_;
  }
  return free_;
}

}  // namespace detail

WaterPlane PlaneAtPosition(const ShipAxes& axes, double heel, double trim,
                           const Vector3& point, double height) {
  const Vector3 f = axes.Forward();
  const Vector3 u = axes.UpAxis();
  const Vector3 s = axes.Starboard();
  const double ch = std::cos(heel), sh = std::sin(heel);
  const double ct = std::cos(trim), st = std::sin(trim);
  const Vector3 tilted_up = Plus(Times(ch, u), Times(-sh, s));
  const double sign = axes.forward_sign;
  WaterPlane plane;
  plane.N = WaterNormal(axes, heel, trim);
  plane.U = Times(sign, Plus(Times(ct, f), Times(-st, tilted_up)));
  plane.V = Times(-sign, Plus(Times(ch, s), Times(sh, u)));
  const double above = Dot(plane.N, point) - height;
  plane.Origin = Plus(point, Times(-above, plane.N));
  return plane;
}

StiffnessMatrix HydrostaticStiffness(const PlaneIntegrals& s, double g_height,
                                     double water_density) {
  const double k = water_density * kStandardGravity;
  // ∇ (z_B - z_G), with z the height above the water.
  const double restoring = s.Vw - s.Volume * g_height;
  StiffnessMatrix m{};
  m[2][2] = k * s.Area;
  m[2][3] = m[3][2] = k * s.Ay;
  m[2][4] = m[4][2] = -k * s.Ax;
  m[3][3] = k * (s.Ayy + restoring);
  m[4][4] = k * (s.Axx + restoring);
  m[3][4] = m[4][3] = -k * s.Axy;
  // B off the vertical through G: a yaw turns the lever of the buoyancy,
  // so it changes the roll and pitch moments; but the forces are
  // vertical and have no moment about the vertical, whatever the motion,
  // so the yaw row stays 0. Away from equilibrium the matrix is not
  // symmetric.
  m[3][5] = -k * s.Vx;
  m[4][5] = -k * s.Vy;
  return m;
}

std::vector<EquilibriumResult> SolveEquilibria(
    const FloatingModel& input,
    const std::vector<EquilibriumRequest>& requests) {
  return SolveEquilibria(input, requests, {});
}

std::vector<EquilibriumResult> SolveEquilibria(
    const FloatingModel& input, const std::vector<EquilibriumRequest>& requests,
    const std::vector<std::optional<EquilibriumStart>>& starts) {
  const CheckedModel model(input);
  std::vector<SolveState> solves;
  solves.reserve(requests.size());
  for (size_t k = 0; k < requests.size(); ++k) {
    solves.push_back(detail::StartRequest(
        model, requests[k], k < starts.size() ? starts[k] : std::nullopt));
  }
  detail::Evaluators evaluators(model);
  for (;;) {
    Batch batch;
    const detail::PassPlan plan = detail::PlanPass(model, solves, batch);
    if (batch.positions.empty()) break;
    model.Evaluate(evaluators.For(solves, batch, plan), batch);
    detail::TakePass(model, solves, batch);
  }
  std::vector<EquilibriumResult> results;
  results.reserve(solves.size());
  for (SolveState& s : solves) {
    if (s.stage == Stage::kBracketAngle) {
      results.push_back(detail::BracketFreeAngle(input, s.request));
    } else {
      results.push_back(std::move(s.result));
    }
  }
  return results;
}

EquilibriumResult SolveEquilibrium(const FloatingModel& input,
                                   const EquilibriumRequest& request) {
  return SolveEquilibria(input, {request})[0];
}

}  // namespace tarvenholm
