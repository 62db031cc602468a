// A set of triangles that can be read again and again in fixed slices:
// closed meshes held in memory, or streamed from a file each time they are
// read. Every pass over geometry (floating, hydrostatic tables, stability,
// drawing) reads it through this interface, so a big mesh need not be held
// in memory and a pass can share the slices among threads.
//
// The slices are fixed by the source, not by the number of threads that
// read them: sums taken slice by slice and combined in slice order give the
// same bits whatever the thread count.

#ifndef TARVENHOLM_MESH_TRIANGLE_SOURCE_H_
#define TARVENHOLM_MESH_TRIANGLE_SOURCE_H_

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/geometry.h"

namespace tarvenholm {

class TriangleSource {
 public:
  // Called with consecutive runs of a slice's triangles, in order.
  using Visitor = std::function<void(const Triangle* triangles, size_t count)>;

  virtual ~TriangleSource() = default;

  virtual size_t TriangleCount() const = 0;
  virtual size_t SliceCount() const = 0;
  // Reads slice `slice` (< SliceCount()). May be called from several
  // threads at once for different slices. Raises the reader's errors.
  virtual void VisitSlice(size_t slice, const Visitor& visit) const = 0;

  // The corners, lowest and highest, of the box of the vertices, where the
  // source knows them without a pass (from the measure that read them);
  // empty otherwise.
  virtual std::vector<Vector3> KnownExtremes() const { return {}; }
};

// Triangles held in memory, in slices of a fixed size.
class TriangleListSource : public TriangleSource {
 public:
  static constexpr size_t kSliceTriangles = 1 << 16;

  // `extremes`: the corners of the triangles' box, when known.
  explicit TriangleListSource(TriangleList triangles,
                              std::vector<Vector3> extremes = {})
      : triangles_(std::move(triangles)), extremes_(std::move(extremes)) {}

  const TriangleList& Triangles() const { return triangles_; }

  size_t TriangleCount() const override { return triangles_.size(); }
  size_t SliceCount() const override {
    return (triangles_.size() + kSliceTriangles - 1) / kSliceTriangles;
  }
  void VisitSlice(size_t slice, const Visitor& visit) const override {
    const size_t begin = slice * kSliceTriangles;
    if (begin >= triangles_.size()) return;
    const size_t count = std::min(kSliceTriangles, triangles_.size() - begin);
    visit(triangles_.data() + begin, count);
  }
  std::vector<Vector3> KnownExtremes() const override { return extremes_; }

 private:
  TriangleList triangles_;
  std::vector<Vector3> extremes_;
};

// Triangles held elsewhere, read in place in the slices a
// TriangleListSource would give them. The list must outlive the view and
// stay unchanged.
class TriangleListView : public TriangleSource {
 public:
  explicit TriangleListView(const TriangleList& triangles)
      : triangles_(triangles) {}

  size_t TriangleCount() const override { return triangles_.size(); }
  size_t SliceCount() const override {
    const size_t per = TriangleListSource::kSliceTriangles;
    return (triangles_.size() + per - 1) / per;
  }
  void VisitSlice(size_t slice, const Visitor& visit) const override {
    const size_t per = TriangleListSource::kSliceTriangles;
    const size_t begin = slice * per;
    if (begin >= triangles_.size()) return;
    visit(triangles_.data() + begin, std::min(per, triangles_.size() - begin));
  }

 private:
  const TriangleList& triangles_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_TRIANGLE_SOURCE_H_
