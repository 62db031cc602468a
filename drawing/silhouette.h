// The true outline of a body in the drawing's three views: its triangles
// projected onto each view and filled into a grid of small square cells,
// whose filled region is traced into closed rings, holes and concavities
// kept, and simplified to within a cell. A triangle marks every cell it
// touches, so a part thinner than a cell still shows.
//
// The views are those of the drawing: side (x across, z up), front (y, z)
// and plan (x, y).

#ifndef TARVENHOLM_DRAWING_SILHOUETTE_H_
#define TARVENHOLM_DRAWING_SILHOUETTE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "drawing/convex_hull.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// A closed ring of corners in a view's coordinates (metres), the last
// corner joined to the first.
using Ring = std::vector<Point2>;

// Per view (side, front, plan), the rings of the outline: outer boundaries
// and the boundaries of holes, to be filled even-odd.
using ViewOutlines = std::array<std::vector<Ring>, 3>;

// The polyline `line` with the corners left out that lie within
// `tolerance` of the line through the corners kept around them
// (Douglas-Peucker); its ends are kept.
std::vector<Point2> Simplified(const std::vector<Point2>& line,
                               double tolerance);

// The filled cells of one view: `cell` metres square, cell (i, j) covering
// [u0 + i cell, u0 + (i + 1) cell] × [v0 + j cell, v0 + (j + 1) cell].
class CellGrid {
 public:
  CellGrid(double u0, double v0, double cell, int width, int height);

  // Marks every cell the triangle with these view corners touches.
  void Fill(const Point2& a, const Point2& b, const Point2& c);
  // Marks what `other` (a grid of the same frame) has marked.
  void Add(const CellGrid& other);
  // The boundaries of the marked cells, simplified to within
  // `tolerance` cells.
  std::vector<Ring> Trace(double tolerance) const;

  bool At(int i, int j) const {
    return i >= 0 && j >= 0 && i < width_ && j < height_ &&
           cells_[static_cast<size_t>(j) * width_ + i] != 0;
  }

 private:
  void MarkRow(int j, double u_lo, double u_hi);
  // Whether every cell a triangle spanning rows `first` to `last` (within
  // the grid) and [u_lo, u_hi] across (in cells) can mark is marked
  // already, for a small triangle; false for a larger one.
  bool Covered(int first, int last, double u_lo, double u_hi) const;

  double u0_, v0_, cell_;
  int width_, height_;
  std::vector<uint8_t> cells_;
};

// The outlines of every triangle of `source` in the three views, on cells
// of `cell` metres over the box from `lo` to `hi` (the body's extent),
// read with its slices shared by `threads` threads (a source of at most a
// third as many slices as threads read once for each view). Grids are held to a
// few thousand cells a side, coarser cells taken beyond that. Raises the
// source's errors.
ViewOutlines TraceOutlines(const TriangleSource& source, const Vector3& lo,
                           const Vector3& hi, double cell, int threads = 0);

}  // namespace tarvenholm

#endif  // TARVENHOLM_DRAWING_SILHOUETTE_H_
