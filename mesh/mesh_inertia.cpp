#include "mesh/mesh_inertia.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include "base/error.h"
#include "mesh/mesh_measure.h"
#include "mesh/slice_threads.h"

namespace tarvenholm {

namespace {

using Sum = MeshMeasure::Sum;

// The sums of one stretch of triangles: the weight of each triangle (six
// times its tetrahedron's volume, or twice its area), that times the sum of
// its corners, and that times the six distinct terms of Σ v vᵀ + s sᵀ over
// its corners v, s their sum.
struct WeightedSums {
  Sum weight;
  Sum first[3];
  Sum second[6];

  void Add(double w, const Vector3 (&v)[3]) {
    const double s[3] = {v[0].X + v[1].X + v[2].X, v[0].Y + v[1].Y + v[2].Y,
                         v[0].Z + v[1].Z + v[2].Z};
    weight.Add(w);
    for (int i = 0; i < 3; ++i) first[i].Add(w * s[i]);
    int k = 0;
    for (int i = 0; i < 3; ++i) {
      for (int j = i; j < 3; ++j, ++k) {
        double terms = s[i] * s[j];
        for (const Vector3& p : v) terms += Coordinate(p, i) * Coordinate(p, j);
        second[k].Add(w * terms);
      }
    }
  }

  void Add(const WeightedSums& other) {
    weight.Add(other.weight);
    for (int i = 0; i < 3; ++i) first[i].Add(other.first[i]);
    for (int k = 0; k < 6; ++k) second[k].Add(other.second[k]);
  }

  static double Coordinate(const Vector3& p, int i) {
    return i == 0 ? p.X : i == 1 ? p.Y : p.Z;
  }
};

struct SliceSums {
  WeightedSums solid;    // weights 6 V of the tetrahedra from the origin
  WeightedSums surface;  // weights 2 A of the triangles

  void Add(const Triangle& t, const Vector3& origin) {
    const Vector3 v[3] = {Minus(t.A, origin), Minus(t.B, origin),
                          Minus(t.C, origin)};
    solid.Add(Dot(v[0], Cross(v[1], v[2])), v);
    const Vector3 n = Cross(Minus(v[1], v[0]), Minus(v[2], v[0]));
    surface.Add(std::sqrt(Dot(n, n)), v);
  }
};

// The amount, centre and central tensor of sums whose amount is `weight`
// over `amount_divisor`, first moments `first_divisor` and second moments
// `second_divisor` (the tetrahedron's 6, 24, 120; the triangle's 2, 6, 24).
void Finish(const WeightedSums& sums, const Vector3& origin,
            double amount_divisor, double first_divisor, double second_divisor,
            double& amount, Vector3& centre, Tensor3& tensor) {
  amount = sums.weight.Value() / amount_divisor;
  double first[3];
  for (int i = 0; i < 3; ++i) first[i] = sums.first[i].Value() / first_divisor;
  double second[3][3];
  int k = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j, ++k)
      second[i][j] = second[j][i] = sums.second[k].Value() / second_divisor;
  }
  centre = origin;
  tensor = {};
  if (amount == 0) return;
  const double mean[3] = {first[0] / amount, first[1] / amount,
                          first[2] / amount};
  centre = {origin.X + mean[0], origin.Y + mean[1], origin.Z + mean[2]};
  // About the centre: ∫ r rᵀ less amount × mean meanᵀ.
  double central[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      central[i][j] = second[i][j] - amount * mean[i] * mean[j];
  }
  const double trace = central[0][0] + central[1][1] + central[2][2];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      tensor[i][j] = (i == j ? trace : 0) - central[i][j];
  }
}

bool Finite(const Tensor3& tensor) {
  for (const auto& row : tensor)
    for (double value : row)
      if (!std::isfinite(value)) return false;
  return true;
}

}  // namespace

MeshSecondMoments MeasureSecondMoments(const TriangleSource& source,
                                       const Vector3& origin, int threads) {
  const size_t slices = source.SliceCount();
  std::vector<SliceSums> parts(slices);
  std::vector<std::exception_ptr> errors(slices);
  const SliceRun run =
      RunSlices(slices, SliceThreadCount(threads, slices), {}, [&] {
        return [&](uint64_t index) {
          const size_t slice = static_cast<size_t>(index);
          try {
            source.VisitSlice(slice, [&](const Triangle* t, size_t count) {
              for (size_t i = 0; i < count; ++i) parts[slice].Add(t[i], origin);
            });
            return true;
          } catch (...) {
            errors[slice] = std::current_exception();
            return false;
          }
        };
      });
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
  for (const std::exception_ptr& error : run.thread_errors)
    if (error) std::rethrow_exception(error);

  SliceSums total;
  for (const SliceSums& part : parts) {
    total.solid.Add(part.solid);
    total.surface.Add(part.surface);
  }
  MeshSecondMoments m;
  Finish(total.solid, origin, 6, 24, 120, m.volume, m.centroid,
         m.volume_inertia);
  Finish(total.surface, origin, 2, 6, 24, m.area, m.area_centroid,
         m.area_inertia);
  if (!std::isfinite(m.volume) || !std::isfinite(m.area) ||
      !IsFinite(m.centroid) || !IsFinite(m.area_centroid) ||
      !Finite(m.volume_inertia) || !Finite(m.area_inertia)) {
    throw Error(ErrorKind::kBadInput,
                "the mesh's coordinates are too large for its second "
                "moments.");
  }
  return m;
}

MeshSecondMoments MeasureSecondMoments(const TriangleSource& source,
                                       int threads) {
  Vector3 origin;
  bool found = false;
  for (size_t slice = 0; slice < source.SliceCount() && !found; ++slice) {
    source.VisitSlice(slice, [&](const Triangle* t, size_t count) {
      if (found || count == 0) return;
      origin = t[0].A;
      found = true;
    });
  }
  return MeasureSecondMoments(source, origin, threads);
}

Tensor3 ShiftedTensor(const Tensor3& tensor, double amount,
                      const Vector3& offset) {
  const double d[3] = {offset.X, offset.Y, offset.Z};
  const double square = Dot(offset, offset);
  Tensor3 shifted = tensor;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      shifted[i][j] += amount * ((i == j ? square : 0) - d[i] * d[j]);
  }
  return shifted;
}

}  // namespace tarvenholm
