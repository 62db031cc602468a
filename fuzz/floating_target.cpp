// The floating solver behind float, hydrostatics and stability: bodies of
// boxes and prisms side by side (apart or touching face to face), of any
// density, with point bodies among them, floated free, level, or with a
// heel or trim held. The solver either raises a bad-input error, or gives
// a position that holds the held angles exactly and is an equilibrium in
// every free degree of freedom to its tolerance: the displacement carries
// the mass (at a point body's jump, with part of it wet) and B lies on the
// vertical through G (with a held angle, in the vertical plane through G
// across that angle's turn).
//
// The bytes, read in turn (0 once they run out): the request (free, level,
// heel held, trim held, both held), two bytes each for the heel and the
// trim, then for each of up to four bodies a kind (box, prism, point) and
// its sizes, density and gap to the one before.

#include <algorithm>
#include <cmath>
#include <string>

#include "base/error.h"
#include "fuzz/targets.h"
#include "hydrostatics/equilibrium.h"
#include "hydrostatics/testing/floating_fixtures.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace fuzz {

namespace {

constexpr double kPi = 3.14159265358979323846;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int Next() { return at_ < size_ ? data_[at_++] : 0; }
  // A number from `lo` to `hi` in 256 steps.
  double Range(double lo, double hi) { return lo + (hi - lo) * Next() / 255; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

bool Finite(const Vector3& v) {
  return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

}  // namespace

int FloatingOneInput(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  const int kind = bytes.Next() % 5;
  const double heel =
      (bytes.Next() * 256 + bytes.Next()) / 65535.0 * 2 * kPi - kPi;
  const double trim =
      (bytes.Next() * 256 + bytes.Next()) / 65535.0 * kPi - kPi / 2;
  EquilibriumRequest request;
  if (kind == 1) request = EquilibriumRequest::Level();
  if (kind == 2 || kind == 4) request.Heel = heel;
  if (kind == 3 || kind == 4) request.Trim = trim;

  FloatingModel model;
  model.WaterDensity = 1025;
  Vector3 moment;
  double mass = 0, x = 0;
  const int bodies = 1 + bytes.Next() % 4;
  for (int b = 0; b < bodies; ++b) {
    const int shape = bytes.Next() % 3;
    const double length = bytes.Range(0.2, 5), width = bytes.Range(0.2, 5);
    const double height = bytes.Range(0.2, 5);
    const double density = bytes.Range(50, 1500);
    // Apart, or face to face with the one before.
    const double gap = b == 0 ? 0 : bytes.Range(-0.5, 2);
    x += std::max(gap, 0.0);
    const std::string name = "Body-" + std::to_string(b + 1);
    Vector3 centre;
    double volume = 0;
    if (shape == 0) {
      model.Bodies.push_back(
          testing::MeshBody(name, 0,
                            testing::MakeBox({x, -width / 2, 0},
                                             {x + length, width / 2, height})));
      volume = length * width * height;
      centre = {x + length / 2, 0, height / 2};
      x += length;
    } else if (shape == 1) {
      const int sides = 3 + bytes.Next() % 6;
      const double radius = length / 2;
      model.Bodies.push_back(testing::MeshBody(
          name, 0,
          testing::MakePrism(x + radius, 0, radius, sides, 0, height)));
      volume =
          sides / 2.0 * radius * radius * std::sin(2 * kPi / sides) * height;
      centre = {x + radius, 0, height / 2};
      x += 2 * radius;
    } else {
      volume = bytes.Range(0, 0.5);
      centre = {x + bytes.Range(-1, 1), bytes.Range(-1, 1), bytes.Range(0, 3)};
      model.Bodies.push_back(testing::PointBody(name, 0, volume, centre));
    }
    model.Bodies.back().Mass = density * volume;
    mass += density * volume;
    moment = Plus(moment, Times(density * volume, centre));
  }
  model.MassCenter = mass > 0 ? Times(1 / mass, moment) : Vector3{};

  EquilibriumResult r;
  try {
    r = SolveEquilibrium(model, request);
  } catch (const Error& e) {
    if (e.kind() != ErrorKind::kBadInput)
      Violated(std::string("the solver raised: ") + e.what());
    return 0;
  }
  if ((request.Heel && r.Heel != *request.Heel) ||
      (request.Trim && r.Trim != *request.Trim))
    Violated("a held angle was not held exactly");
  if (!std::isfinite(r.Heel) || !std::isfinite(r.Trim) ||
      !std::isfinite(r.Volume) || !Finite(r.BuoyancyCenter))
    Violated("the position has figures that are not finite");
  // The tolerance: the waterplane's height to within 1e-9 m and the angles
  // to within that over the size; the sums round at a few ulps of them.
  // The row is x long; bodies stand up to 5 m high and wide, point bodies
  // up to 1 m past it.
  const double tolerance = 1e-7 * (x + 10);
  const testing::EquilibriumMiss miss = testing::MissOf(model, r);
  if (!(std::abs(miss.sinkage) <= tolerance))
    Violated("the displacement does not carry the mass: off by " +
             std::to_string(miss.sinkage) + " m");
  if (!request.Heel && !(std::abs(miss.starboard) <= tolerance))
    Violated("B lies off G across the ship by " +
             std::to_string(miss.starboard) + " m");
  if (!request.Trim && !(std::abs(miss.forward) <= tolerance))
    Violated("B lies off G along the ship by " + std::to_string(miss.forward) +
             " m");
  return 0;
}

}  // namespace fuzz
}  // namespace tarvenholm
