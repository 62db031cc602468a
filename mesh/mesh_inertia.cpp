/*
 * Reads a source slice by slice, gathers separate sums for each slice, adds them in slice order
 * and turns the total into volume, area, centres and tensors about those centres. The overload
 * without an origin looks for a corner of the mesh and passes it on. ShiftedTensor then moves such
 * a tensor to another point.
 */
#include "mesh/mesh_inertia.h"

#include <vector>

#include "base/error.h"
#include "mesh/slice_threads.h"

namespace tarvenholm {

MeshSecondMoments MeasureSecondMoments(const TriangleSource& source,
                                       const Vector3& origin, int threads) {
  const size_t slices = source.SliceCount();
  std::vector<MeshMeasure::Sums> parts(slices);
  // The vector has its full size before the calls start, and each call writes only its own slice's
  // element.
  MeasureEachSlice(slices, threads, [&](size_t slice) {
    MeshMeasure::Sums& sums = parts[slice];
    sums.second_moments = true;
    source.VisitSlice(slice, [&](const Triangle* t, size_t count) {
      for (size_t i = 0; i < count; ++i) {
        sums.AddMeasures(Minus(t[i].A, origin), Minus(t[i].B, origin),
                         Minus(t[i].C, origin));
      }
    });
  });

  MeshMeasure::Sums total;
  total.second_moments = true;
  for (const MeshMeasure::Sums& part : parts) total.Add(part);
  const MeshSecondMoments m = MeshMeasure::SecondMoments(origin, total);
  if (!IsFinite(m)) {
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
      // The loop's test stops later slices but not later blocks of the same slice.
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
  // With amount 8 and offset (2, 2.5, 5), xx gains 8 (35.25 - 4) = 250 and xy gains -8 × 2 × 2.5 =
  // -40.
  Tensor3 shifted = tensor;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      shifted[i][j] += amount * ((i == j ? square : 0) - d[i] * d[j]);
  }
  return shifted;
}

}  // namespace tarvenholm
