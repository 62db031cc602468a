#include "hydrostatics/testing/level_solver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/error.h"
#include "hydrostatics/submerged.h"

namespace tarvenholm {
namespace testing {

namespace {

// A figure for a message: up to fifteen significant digits, so that two
// figures that differ show it, without trailing zeros.
std::string Figure(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

[[noreturn]] void BadInput(const std::string& message) {
  throw Error(ErrorKind::kBadInput, message);
}

// The triangles of a source, in its order.
TriangleList TrianglesOf(const TriangleSource& source) {
  TriangleList triangles;
  for (size_t slice = 0; slice < source.SliceCount(); ++slice) {
    source.VisitSlice(slice, [&](const Triangle* t, size_t count) {
      triangles.insert(triangles.end(), t, t + count);
    });
  }
  return triangles;
}

// What the evaluations share: the model, checked, its meshes read into
// memory, and its extent.
class Bodies {
 public:
  explicit Bodies(const FloatingModel& input) : input_(input) {
    if (input.Bodies.empty())
      BadInput("There is nothing to float: no bodies were measured.");
    if (input.Axes.up != ShipAxes::Up::kZ)
      BadInput("The level solver floats along z: the up axis must be z.");
    if (!std::isfinite(input.WaterDensity) || !(input.WaterDensity > 0)) {
      BadInput(
          "The water density must be a positive number of kilograms "
          "per cubic meter, not " +
          Figure(input.WaterDensity) + ".");
    }
    if (!IsFinite(input.MassCenter))
      BadInput("The centre of mass is not a finite point.");
    double lo_x = kInf, hi_x = -kInf, lo_y = kInf, hi_y = -kInf;
    double mesh_lo = kInf, point_lo = kInf;
    lo_z_ = kInf;
    hi_z_ = -kInf;
    auto extend = [&](const Vector3& p) {
      lo_x = std::min(lo_x, p.X);
      hi_x = std::max(hi_x, p.X);
      lo_y = std::min(lo_y, p.Y);
      hi_y = std::max(hi_y, p.Y);
      lo_z_ = std::min(lo_z_, p.Z);
      hi_z_ = std::max(hi_z_, p.Z);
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
        point_lo = std::min(point_lo, body.Centroid.Z);
        points_.push_back(i);
        point_volume_ += body.Volume;
        continue;
      }
      TriangleList mesh = TrianglesOf(*body.Geometry);
      for (const Triangle& t : mesh) {
        for (const Vector3* p : {&t.A, &t.B, &t.C}) {
          if (!IsFinite(*p)) {
            BadInput("Body " + name +
                     " has a vertex that is not a finite point.");
          }
          extend(*p);
          mesh_lo = std::min(mesh_lo, p->Z);
        }
      }
      if (!mesh.empty()) meshes_.push_back(std::move(mesh));
    }
    if (!std::isfinite(mass_))
      BadInput("The total mass is not a finite number.");
    keel_z_ = meshes_.empty() ? point_lo : mesh_lo;
    if (input.KeelHeight) {
      if (!std::isfinite(*input.KeelHeight))
        BadInput("The keel height must be a finite number of meters.");
      keel_z_ = *input.KeelHeight;
    }
    ref_x_ = (lo_x + hi_x) / 2;
    ref_y_ = (lo_y + hi_y) / 2;
  }

  double Mass() const { return mass_; }
  double Density() const { return input_.WaterDensity; }
  double LowZ() const { return lo_z_; }
  double HighZ() const { return hi_z_; }
  double KeelZ() const { return keel_z_; }
  double PointVolume() const { return point_volume_; }
  const std::vector<size_t>& Points() const { return points_; }
  const FloatingBody& Body(size_t i) const { return input_.Bodies[i]; }

  static bool Wet(const FloatingBody& point, double z) {
    return point.Centroid.Z < z;
  }

  SubmergedIntegrals Integrate(double z) const {
    SubmergedIntegrals integrals(z, ref_x_, ref_y_);
    for (const TriangleList& mesh : meshes_) integrals.AddMesh(mesh);
    for (size_t i : points_) {
      const FloatingBody& point = Body(i);
      if (Wet(point, z)) integrals.AddVolume(point.Volume, point.Centroid);
    }
    return integrals;
  }

  double SubmergedVolume(double z) const {
    return Integrate(z).Submerged().Volume;
  }

  // The figures at the waterplane z. `where` says which waterplane, for
  // the message when nothing lies below it.
  FloatResult Evaluate(double z, const std::string& where) const {
    const SubmergedIntegrals integrals = Integrate(z);
    const SubmergedPart part = integrals.Submerged();
    if (!(part.Volume > 0)) {
      BadInput("Nothing lies below the water " + where +
               ": the lowest point of the bodies is at z = " + Figure(lo_z_) +
               " m.");
    }
    const WaterplaneSection section = integrals.Waterplane();
    FloatResult r;
    r.WaterplaneZ = z;
    r.KeelZ = keel_z_;
    r.Draft = z - keel_z_;
    r.SubmergedVolume = part.Volume;
    r.Displacement = input_.WaterDensity * part.Volume;
    r.Mass = mass_;
    r.CenterOfBuoyancy = part.Centroid;
    r.CenterOfMass = input_.MassCenter;
    r.GToB = {part.Centroid.X - input_.MassCenter.X,
              part.Centroid.Y - input_.MassCenter.Y, 0};
    r.WaterplaneArea = section.Area;
    r.CenterOfFlotation = section.CenterOfFlotation;
    r.CenterOfFlotation.Z = z;
    r.WaterplaneIxx = section.Ixx;
    r.WaterplaneIyy = section.Iyy;
    r.KB = part.Centroid.Z - keel_z_;
    r.KG = input_.MassCenter.Z - keel_z_;
    r.BMTransverse = section.Ixx / part.Volume;
    r.BMLongitudinal = section.Iyy / part.Volume;
    r.GMTransverse = r.KB + r.BMTransverse - r.KG;
    r.GMLongitudinal = r.KB + r.BMLongitudinal - r.KG;
    for (size_t i : points_) {
      (Wet(Body(i), z) ? r.SubmergedPointBodies : r.DryPointBodies)
          .push_back(i);
    }
    return r;
  }

 private:
  static constexpr double kInf = std::numeric_limits<double>::infinity();

  const FloatingModel& input_;
  std::vector<TriangleList> meshes_;
  std::vector<size_t> points_;
  double mass_ = 0;
  double point_volume_ = 0;
  double lo_z_ = 0;
  double hi_z_ = 0;
  double keel_z_ = 0;
  double ref_x_ = 0;
  double ref_y_ = 0;
};

std::string AtHeight(double z) { return "at z = " + Figure(z) + " m"; }

// The smallest waterplane in [lo, hi] at which f(z) = density × volume -
// mass changes sign, given f(lo) < 0 <= f(hi): the Illinois variant of the
// false-position method, which keeps the root bracketed, falling back to
// bisection whenever the bracket stops halving.
double FindWaterplane(const Bodies& bodies, double lo, double hi) {
  auto f = [&bodies](double z) {
    return bodies.Density() * bodies.SubmergedVolume(z) - bodies.Mass();
  };
  // Far tighter than the promised tolerance, since the steps converge fast;
  // the bracket's own rounding ends the search where this is too tight.
  const double tolerance = kWaterplaneTolerance * 1e-3;
  double a = lo, fa = f(lo);
  double b = hi, fb = f(hi);
  int kept = 0;  // -1: a moved last, +1: b moved last
  int slow = 0;  // steps in a row that did not halve the bracket
  for (int step = 0; step < 400 && b - a > tolerance; ++step) {
    const double width = b - a;
    double c = b - fb * (b - a) / (fb - fa);
    if (slow >= 2 || !(c > a && c < b)) {
      c = a + (b - a) / 2;
      slow = 0;
    }
    if (!(c > a && c < b)) break;  // no representable point between them
    const double fc = f(c);
    if (fc < 0) {
      a = c;
      fa = fc;
      if (kept == -1) fb /= 2;
      kept = -1;
    } else {
      b = c;
      fb = fc;
      if (fc == 0) break;
      if (kept == 1) fa /= 2;
      kept = 1;
    }
    slow = (b - a) > width / 2 ? slow + 1 : 0;
  }
  return b;
}

}  // namespace

FloatResult SolveFloating(const FloatingModel& model) {
  const Bodies bodies(model);
  const double mass = bodies.Mass();
  if (!(mass > 0)) {
    BadInput("The total mass is " + Figure(mass) +
             " kg: only a positive mass can float.");
  }
  const double lo = bodies.LowZ();
  const double hi = bodies.HighZ();
  // At the top every mesh is wholly below the plane; point bodies exactly
  // at the top are not yet, so they are added here.
  const double whole = bodies.SubmergedVolume(hi) + [&] {
    double at_top = 0;
    for (size_t i : bodies.Points()) {
      if (!Bodies::Wet(bodies.Body(i), hi)) at_top += bodies.Body(i).Volume;
    }
    return at_top;
  }();
  const double whole_displacement = bodies.Density() * whole;
  if (mass > whole_displacement) {
    BadInput("The assembly sinks: its mass of " + Figure(mass) +
             " kg is more than the " + Figure(whole_displacement) +
             " kg of water its whole volume of " + Figure(whole) +
             " cubic meters displaces.");
  }

  // Point bodies make the volume jump where their centroids lie. When the
  // mass falls inside a jump, no waterplane balances it.
  std::vector<double> heights;
  for (size_t i : bodies.Points()) heights.push_back(bodies.Body(i).Centroid.Z);
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  for (double z : heights) {
    double step = 0;
    std::vector<size_t> at_z;
    for (size_t i : bodies.Points()) {
      if (bodies.Body(i).Centroid.Z == z) {
        step += bodies.Body(i).Volume;
        at_z.push_back(i);
      }
    }
    const double below = bodies.SubmergedVolume(z);
    if (bodies.Density() * below < mass &&
        mass < bodies.Density() * (below + step)) {
      FloatResult result = bodies.Evaluate(z, AtHeight(z));
      result.AtPointBodyJump = true;
      result.JumpBodies = at_z;
      return result;
    }
  }

  // The bracket's top reaches just past the highest point, so that a mass
  // equal to the whole displacement finds point bodies there wet.
  const double top =
      hi + std::max(kWaterplaneTolerance,
                    std::abs(hi) * 4 * std::numeric_limits<double>::epsilon());
  const double z = FindWaterplane(bodies, lo, top);
  return bodies.Evaluate(z, AtHeight(z));
}

FloatResult EvaluateAtDraft(const FloatingModel& model, double draft) {
  const Bodies bodies(model);
  if (!std::isfinite(draft))
    BadInput("The draft must be a finite number of meters.");
  return bodies.Evaluate(bodies.KeelZ() + draft,
                         "at a draft of " + Figure(draft) + " m");
}

FloatResult EvaluateAtWaterplane(const FloatingModel& model,
                                 double waterplane_z) {
  const Bodies bodies(model);
  if (!std::isfinite(waterplane_z))
    BadInput("The waterplane height must be a finite number of meters.");
  return bodies.Evaluate(waterplane_z, AtHeight(waterplane_z));
}

}  // namespace testing
}  // namespace tarvenholm
