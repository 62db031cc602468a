// A TriangleSource seen through a rigid placement: the triangles of
// another source, each vertex carried by a component's 13-value transform
// (base/transform.h) as it is read, so that a placed mesh need not be
// copied. Each vertex comes out with the very bits TransformPoint gives.

#ifndef TARVENHOLM_MESH_PLACED_SOURCE_H_
#define TARVENHOLM_MESH_PLACED_SOURCE_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "mesh/triangle_source.h"

namespace tarvenholm {

class PlacedSource : public TriangleSource {
 public:
  // Raises the transform's subscript error for fewer than 13 values.
  PlacedSource(std::shared_ptr<const TriangleSource> source,
               std::vector<double> transform);

  // Whether the placement leaves every point where it is.
  bool Identity() const { return identity_; }
  // The source placed, and the placement's 13 values.
  const std::shared_ptr<const TriangleSource>& Unplaced() const {
    return source_;
  }
  const std::vector<double>& Transform() const { return transform_; }

  size_t TriangleCount() const override { return source_->TriangleCount(); }
  size_t SliceCount() const override { return source_->SliceCount(); }
  void VisitSlice(size_t slice, const Visitor& visit) const override;
  // The source's box moved, when it is known and the placement only moves
  // it (each coordinate's order is then kept, so its extremes go to the
  // placed extremes).
  std::vector<Vector3> KnownExtremes() const override;

 private:
  std::shared_ptr<const TriangleSource> source_;
  Vector3 Place(const Vector3& p) const;

  std::vector<double> transform_;
  bool rotate_ = false;
  bool identity_ = false;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_PLACED_SOURCE_H_
