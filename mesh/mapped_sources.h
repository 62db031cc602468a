// TriangleSources that show another source's triangles changed as they are
// read, so that a mesh need not be copied: with their winding turned (a
// mirrored placement turns a closed mesh inside out), or with each vertex
// carried by a map (a heeled body drawn in the earth's frame).

#ifndef TARVENHOLM_MESH_MAPPED_SOURCES_H_
#define TARVENHOLM_MESH_MAPPED_SOURCES_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "base/geometry.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// Each triangle's B and C swapped.
class TurnedSource : public TriangleSource {
 public:
  explicit TurnedSource(std::shared_ptr<const TriangleSource> source)
      : source_(std::move(source)) {}
  size_t TriangleCount() const override { return source_->TriangleCount(); }
  size_t SliceCount() const override { return source_->SliceCount(); }
  void VisitSlice(size_t slice, const Visitor& visit) const override;

 private:
  std::shared_ptr<const TriangleSource> source_;
};

// Each vertex of `source` (which outlives this; null: no triangles) mapped
// by `map`.
class MappedSource : public TriangleSource {
 public:
  MappedSource(const TriangleSource* source,
               std::function<Vector3(const Vector3&)> map)
      : source_(source), map_(std::move(map)) {}
  size_t TriangleCount() const override {
    return source_ ? source_->TriangleCount() : 0;
  }
  size_t SliceCount() const override {
    return source_ ? source_->SliceCount() : 0;
  }
  void VisitSlice(size_t slice, const Visitor& visit) const override;

 private:
  const TriangleSource* source_;
  std::function<Vector3(const Vector3&)> map_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_MAPPED_SOURCES_H_
