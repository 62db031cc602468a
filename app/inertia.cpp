/*
 * Works out inertia tensors for single bodies and whole assemblies. FindInertia gets a measured
 * body's tensor from the host's solid figures or from the second moments of its mesh, turns it
 * into the assembly's axes and stores it; FloatingInertia does the like for a floating model. Both
 * keep the tensors about the bodies' own centroids and leave it to TensorAbout to shift and add
 * them, so a tensor must not be shifted before that. PrincipalOf and RadiiOfGyration read their
 * results from a finished tensor.
 */
#include "app/inertia.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace tarvenholm {

namespace {

Tensor3 Scaled(const Tensor3& tensor, double factor) {
  Tensor3 scaled{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) scaled[i][j] = tensor[i][j] * factor;
  return scaled;
}

// "A", "A and B", up to five names, then how many more.
std::string Names(const std::vector<std::string>& names) {
  // Seven names give "A, B, C, D, E, and 2 more".
  constexpr size_t kShown = 5;
  if (names.size() <= kShown) return JoinedNames(names);
  std::string text;
  for (size_t k = 0; k < kShown; ++k) text += names[k] + ", ";
  return text + "and " + std::to_string(names.size() - kShown) + " more";
}

// A single body is named in the note's own field; for several that field stays empty and only the
// text names them.
Note PointBodiesNote(const std::vector<std::string>& names) {
  const bool one = names.size() == 1;
  return Note{NoteKind::kBody, one ? names[0] : "",
              Names(names) + (one ? " is" : " are") +
                  " given by a centroid alone: for the inertia, " +
                  (one ? "its mass" : "the mass of each") +
                  " is taken at its centroid, with no inertia of its own."};
}

Note GivenMassNote(const std::string& name) {
  return Note{NoteKind::kBody, name,
              name +
                  "'s mass is given rather than its density times its "
                  "volume, so its inertia, a uniform solid's of that mass, "
                  "may be far off; \"inertia\": \"shell\" on its body in "
                  "the assembly file takes a thin skin's instead."};
}

// The unit vector with its largest component positive.
Vector3 Oriented(Vector3 v) {
  // An eigenvector's sign is arbitrary, so one is chosen by rule. On a tie X goes before Y and Y
  // before Z: (-1, 1, 0) becomes (1, -1, 0), scaled to unit length. The vector must not be zero,
  // as it is divided by its length.
  const double length = std::sqrt(Dot(v, v));
  v = Times(1 / length, v);
  const double largest =
      std::abs(v.X) >= std::abs(v.Y) && std::abs(v.X) >= std::abs(v.Z) ? v.X
      : std::abs(v.Y) >= std::abs(v.Z)                                 ? v.Y
                                                                       : v.Z;
  return largest < 0 ? Times(-1, v) : v;
}

// The second moments of `body`'s part: from the catalogue's measure of its
// mesh file, else from its triangles, each part's integrated once into
// `parts`; nothing for a body without geometry.
std::optional<MeshSecondMoments> SecondMomentsOf(
    const MeasuredBody& body, BodyGeometry& geometry, int threads,
    std::map<const TriangleSource*, MeshSecondMoments>& parts) {
  if (std::optional<MeshSecondMoments> measured =
          geometry.MeasuredSecondMoments(body))
    return measured;
  const std::shared_ptr<const TriangleSource> part =
      geometry.PartTriangles(body);
  if (!part) return std::nullopt;
  auto known = parts.find(part.get());
  if (known == parts.end())
    known =
        parts.emplace(part.get(), MeasureSecondMoments(*part, threads)).first;
  return known->second;
}

}  // namespace

// Scales the mesh's tensor by mass over volume, or by mass over area for a shell, and moves it
// from its own centroid to `center`. With a volume of -2, an entry of -3 and a mass of 10, the
// factor -5 gives 15.
Tensor3 MeshBodyInertia(const MeshSecondMoments& m, bool shell, double mass,
                        const Vector3& center) {
  const double amount = shell ? m.area : m.volume;
  // Nothing to spread the mass over: a zero tensor instead of a division by zero.
  if (amount == 0) return {};
  // A turned mesh gives its volume and tensor both negative; their ratio,
  // the tensor per unit of mass, is the same.
  const Tensor3 own =
      Scaled(shell ? m.area_inertia : m.volume_inertia, mass / amount);
  return ShiftedTensor(own, mass,
                       Minus(shell ? m.area_centroid : m.centroid, center));
}

Tensor3 PlacedTensor(const Tensor3& tensor, const std::vector<double>& xform) {
  // Fewer than nine numbers hold no rotation, so the tensor is taken as already in the placed
  // axes. The translation is not used: it moves the centroid, not a tensor taken about it.
  if (xform.size() < 9) return tensor;
  // p' = p · R: the placed axes are the columns of R in the part's frame.
  const double* r = xform.data();
  return TensorInAxes(tensor, {r[0], r[3], r[6]}, {r[1], r[4], r[7]},
                      {r[2], r[5], r[8]});
}

// The three lists run in parallel and must be equally long; `inertia` sets the count. Each tensor
// has to be about its own centre, since the shift adds only the parallel-axis term: 2 kg lying 3 m
// off along x add 18 to the y and z moments.
Tensor3 TensorAbout(const std::vector<Tensor3>& inertia,
                    const std::vector<double>& mass,
                    const std::vector<Vector3>& centers, const Vector3& point) {
  Tensor3 total{};
  for (size_t k = 0; k < inertia.size(); ++k) {
    const Tensor3 moved =
        ShiftedTensor(inertia[k], mass[k], Minus(centers[k], point));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) total[i][j] += moved[i][j];
  }
  return total;
}

std::vector<Note> FindInertia(Measurement& measurement, BodyGeometry& geometry,
                              int threads) {
  std::vector<Note> notes;
  std::vector<std::string> points;
  std::vector<Tensor3> own;
  std::vector<double> masses;
  std::vector<Vector3> centers;
  std::map<const TriangleSource*, MeshSecondMoments> parts;
  for (MeasuredBody& body : measurement.bodies) {
    const BodyRecord& r = body.record;
    const bool shell = body.spread.shell;
    std::optional<Tensor3> tensor;
    // The host's tensor is in m^5, so the density, mass over volume, makes it kg·m². It describes
    // a filled solid, which is why a shell goes to the mesh instead. Without a positive volume the
    // tensor stays unset and the body counts as a point.
    if (body.simulated && body.spread.solid_m5 && !shell) {
      if (r.Volume > 0) {
        tensor = Scaled(PlacedTensor(*body.spread.solid_m5, body.transform),
                        r.Mass / r.Volume);
      }
    } else if (const std::optional<MeshSecondMoments> m =
                   SecondMomentsOf(body, geometry, threads, parts)) {
      // About the part's centre of volume, which its placement carries to
      // the record's centroid.
      tensor = PlacedTensor(MeshBodyInertia(*m, shell, r.Mass, m->centroid),
                            body.transform);
    }
    if (!tensor) {
      // A body without mass adds nothing to the sum, so it is not worth a note.
      if (r.Mass > 0) points.push_back(body.component);
      tensor = Tensor3{};
    } else if (body.fixed_mass && !shell) {
      notes.push_back(GivenMassNote(body.component));
    }
    body.inertia = tensor;
    // Zero tensors are pushed too: the shift in TensorAbout still counts a point body's mass at
    // its centroid.
    own.push_back(*tensor);
    masses.push_back(r.Mass);
    centers.push_back(r.Centroid);
  }
  // Put in front, so the note on all point bodies comes before those on single ones.
  if (!points.empty()) notes.insert(notes.begin(), PointBodiesNote(points));
  // The totals must already hold the centre of mass when this function is called.
  measurement.inertia =
      TensorAbout(own, masses, centers, measurement.totals.MassCenter);
  return notes;
}

Tensor3 TensorInAxes(const Tensor3& tensor, const Vector3& a, const Vector3& b,
                     const Vector3& c) {
  // The rows are the new axes, given in the old ones; the sum is E · T · Eᵀ. They must be
  // perpendicular unit vectors for the result to be the same tensor seen in other axes. With `a`
  // along the old y, the new first moment is the old second one.
  const double e[3][3] = {{a.X, a.Y, a.Z}, {b.X, b.Y, b.Z}, {c.X, c.Y, c.Z}};
  Tensor3 turned{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) sum += e[i][k] * tensor[k][l] * e[j][l];
      turned[i][j] = sum;
    }
  }
  return turned;
}

Tensor3 FloatingInertia(const FloatingModel& model,
                        const std::vector<bool>& shells) {
  std::vector<Tensor3> own;
  std::vector<double> masses;
  std::vector<Vector3> centers;
  for (size_t k = 0; k < model.Bodies.size(); ++k) {
    const FloatingBody& body = model.Bodies[k];
    Tensor3 tensor{};
    if (body.Geometry) {
      // No turn by a placement here, unlike in FindInertia. A `shells` list shorter than the
      // bodies leaves the rest as solids.
      tensor = MeshBodyInertia(
          MeasureSecondMoments(*body.Geometry, body.Centroid, model.Threads),
          k < shells.size() && shells[k], body.Mass, body.Centroid);
    }
    own.push_back(tensor);
    masses.push_back(body.Mass);
    centers.push_back(body.Centroid);
  }
  return TensorAbout(own, masses, centers, model.MassCenter);
}

PrincipalInertia PrincipalOf(const Tensor3& tensor) {
  // Cyclic Jacobi rotations: each zeroes one product of inertia; a few
  // sweeps bring a 3 × 3 tensor to its last bits.
  Tensor3 a = tensor;
  // Starts as the identity and collects the rotations, so its columns end as the principal axes.
  Tensor3 v{};
  for (int i = 0; i < 3; ++i) v[i][i] = 1;
  for (int sweep = 0; sweep < 50; ++sweep) {
    const double off =
        std::abs(a[0][1]) + std::abs(a[0][2]) + std::abs(a[1][2]);
    const double scale =
        std::abs(a[0][0]) + std::abs(a[1][1]) + std::abs(a[2][2]);
    // Measured against the diagonal, so the test does not depend on the size or units of the
    // tensor. The limit of 50 sweeps ends the loop if this is never met, as with NaN entries.
    if (off == 0 || off <= 1e-17 * scale) break;
    for (int p = 0; p < 2; ++p) {
      for (int q = p + 1; q < 3; ++q) {
        if (a[p][q] == 0) continue;
        // t is the smaller root for the tangent, which keeps the turn within 45 degrees. For
        // diagonal entries 2 and 2 with 1 between them, theta is 0, t is 1, and the moments become
        // 1 and 3.
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1 : -1) /
                         (std::abs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < 3; ++k) {
          const double kp = a[k][p], kq = a[k][q];
          a[k][p] = c * kp - s * kq;
          a[k][q] = s * kp + c * kq;
        }
        // Works on the columns' result from the loop above; both passes are needed to keep the
        // tensor symmetric.
        for (int k = 0; k < 3; ++k) {
          const double pk = a[p][k], qk = a[q][k];
          a[p][k] = c * pk - s * qk;
          a[q][k] = s * pk + c * qk;
        }
        for (int k = 0; k < 3; ++k) {
          const double kp = v[k][p], kq = v[k][q];
          v[k][p] = c * kp - s * kq;
          v[k][q] = s * kp + c * kq;
        }
      }
    }
  }
  // Sorts indices, not values, so that each moment keeps its own axis; the smallest comes first.
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int x, int y) { return a[x][x] < a[y][y]; });
  PrincipalInertia principal;
  principal.moments = {a[order[0]][order[0]], a[order[1]][order[1]],
                       a[order[2]][order[2]]};
  // The eigenvectors are the columns of v.
  auto column = [&](int k) { return Vector3{v[0][k], v[1][k], v[2][k]}; };
  const Vector3 first = Oriented(column(order[0]));
  const Vector3 second = Oriented(column(order[1]));
  // Taken from the first two instead of from v: once their signs are chosen, only the cross
  // product is sure to give a right-handed set.
  const Vector3 third = Cross(first, second);
  principal.axes = {{{first.X, first.Y, first.Z},
                     {second.X, second.Y, second.Z},
                     {third.X, third.Y, third.Z}}};
  return principal;
}

std::optional<Vector3> RadiiOfGyration(const Tensor3& tensor, double mass) {
  if (!(mass > 0)) return std::nullopt;
  auto radius = [&](int i) {
    // Rounding can leave a moment just below zero, which the square root would turn into NaN. A
    // moment of 50 kg·m² and a mass of 2 kg give 5 m.
    return std::sqrt(std::max(0.0, tensor[i][i]) / mass);
  };
  return Vector3{radius(0), radius(1), radius(2)};
}

}  // namespace tarvenholm
