#include "drawing/silhouette.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "mesh/slice_threads.h"

namespace tarvenholm {

namespace {

// The most cells a grid has along a side.
constexpr int kMostCells = 4096;

struct Corner {
  int i, j;
};

int64_t Key(int i, int j) {
  return (static_cast<int64_t>(i) << 32) ^ static_cast<uint32_t>(j);
}

// How far `p` lies from the line through `a` and `b`.
double OffLine(const Point2& p, const Point2& a, const Point2& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return std::hypot(p.X - a.X, p.Y - a.Y);
  return std::fabs((p.X - a.X) * dy - (p.Y - a.Y) * dx) / length;
}

// Douglas-Peucker over line[first..last] (last included), adding the
// corners kept after `first` to `out`.
void Simplify(const std::vector<Point2>& line, size_t first, size_t last,
              double tolerance, std::vector<Point2>& out) {
  double farthest = -1;
  size_t at = first;
  for (size_t k = first + 1; k < last; ++k) {
    const double d = OffLine(line[k], line[first], line[last]);
    if (d > farthest) {
      farthest = d;
      at = k;
    }
  }
  if (farthest > tolerance) {
    Simplify(line, first, at, tolerance, out);
    Simplify(line, at, last, tolerance, out);
  } else {
    out.push_back(line[last]);
  }
}

}  // namespace

std::vector<Point2> Simplified(const std::vector<Point2>& line,
                               double tolerance) {
  if (line.size() < 3) return line;
  std::vector<Point2> out{line.front()};
  Simplify(line, 0, line.size() - 1, tolerance, out);
  return out;
}

CellGrid::CellGrid(double u0, double v0, double cell, int width, int height)
    : u0_(u0),
      v0_(v0),
      cell_(cell),
      width_(width),
      height_(height),
      cells_(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}

void CellGrid::MarkRow(int j, double u_lo, double u_hi) {
  if (j < 0 || j >= height_) return;
  const int first = std::max(0, static_cast<int>(std::floor(u_lo)));
  const int last = std::min(width_ - 1, static_cast<int>(std::floor(u_hi)));
  uint8_t* row = cells_.data() + static_cast<size_t>(j) * width_;
  for (int i = first; i <= last; ++i) row[i] = 1;
}

bool CellGrid::Covered(int first, int last, double u_lo, double u_hi) const {
  // The ends of the rows a triangle marks are cut from its edges and may
  // stray past its corners by a rounding; a millionth of a cell takes that
  // in.
  constexpr double kStray = 1e-6;
  constexpr int kMostChecked = 16;
  if (!(u_hi - u_lo <= kMostChecked)) return false;
  const int from = std::max(0, static_cast<int>(std::floor(u_lo - kStray)));
  const int to =
      std::min(width_ - 1, static_cast<int>(std::floor(u_hi + kStray)));
  if ((last - first + 1) * (to - from + 1) > kMostChecked) return false;
  for (int j = first; j <= last; ++j) {
    const uint8_t* row = cells_.data() + static_cast<size_t>(j) * width_;
    for (int i = from; i <= to; ++i)
      if (row[i] == 0) return false;
  }
  return true;
}

void CellGrid::Fill(const Point2& a, const Point2& b, const Point2& c) {
  const double per = 1 / cell_;
  const Point2 p[3] = {{(a.X - u0_) * per, (a.Y - v0_) * per},
                       {(b.X - u0_) * per, (b.Y - v0_) * per},
                       {(c.X - u0_) * per, (c.Y - v0_) * per}};
  for (const Point2& q : p)
    if (!std::isfinite(q.X) || !std::isfinite(q.Y)) return;
  const double y_lo = std::min(p[0].Y, std::min(p[1].Y, p[2].Y));
  const double y_hi = std::max(p[0].Y, std::max(p[1].Y, p[2].Y));
  const int first = std::max(0, static_cast<int>(std::floor(y_lo)));
  const int last = std::min(height_ - 1, static_cast<int>(std::floor(y_hi)));
  const double x_lo = std::min(p[0].X, std::min(p[1].X, p[2].X));
  const double x_hi = std::max(p[0].X, std::max(p[1].X, p[2].X));
  if (Covered(first, last, x_lo, x_hi)) return;
  // A triangle within one row, the common case of a fine mesh, covers the
  // cells of its extent across.
  if (first == last) {
    MarkRow(first, x_lo, x_hi);
    return;
  }
  for (int j = first; j <= last; ++j) {
    // The triangle's extent across within the row's band: the ends of each
    // edge cut to the band.
    const double band_lo = std::max(y_lo, static_cast<double>(j));
    const double band_hi = std::min(y_hi, static_cast<double>(j + 1));
    double u_lo = std::numeric_limits<double>::infinity();
    double u_hi = -u_lo;
    for (int e = 0; e < 3; ++e) {
      const Point2& s = p[e];
      const Point2& t = p[(e + 1) % 3];
      const double lo = std::max(band_lo, std::min(s.Y, t.Y));
      const double hi = std::min(band_hi, std::max(s.Y, t.Y));
      if (lo > hi) continue;
      if (s.Y == t.Y) {
        u_lo = std::min(u_lo, std::min(s.X, t.X));
        u_hi = std::max(u_hi, std::max(s.X, t.X));
        continue;
      }
      for (const double y : {lo, hi}) {
        const double u = s.X + (t.X - s.X) * (y - s.Y) / (t.Y - s.Y);
        u_lo = std::min(u_lo, u);
        u_hi = std::max(u_hi, u);
      }
    }
    if (u_lo <= u_hi) MarkRow(j, u_lo, u_hi);
  }
}

void CellGrid::Add(const CellGrid& other) {
  for (size_t k = 0; k < cells_.size(); ++k) cells_[k] |= other.cells_[k];
}

std::vector<Ring> CellGrid::Trace(double tolerance) const {
  // The sides between a marked and an unmarked cell, each running with the
  // marked cell on its left (counter-clockwise around a region, with v up).
  std::vector<std::pair<Corner, Corner>> sides;
  for (int j = 0; j < height_; ++j) {
    for (int i = 0; i < width_; ++i) {
      if (!At(i, j)) continue;
      if (!At(i, j - 1)) sides.push_back({{i, j}, {i + 1, j}});
      if (!At(i + 1, j)) sides.push_back({{i + 1, j}, {i + 1, j + 1}});
      if (!At(i, j + 1)) sides.push_back({{i + 1, j + 1}, {i, j + 1}});
      if (!At(i - 1, j)) sides.push_back({{i, j + 1}, {i, j}});
    }
  }
  std::unordered_map<int64_t, std::vector<size_t>> from;
  from.reserve(sides.size());
  for (size_t k = 0; k < sides.size(); ++k)
    from[Key(sides[k].first.i, sides[k].first.j)].push_back(k);
  std::vector<bool> used(sides.size(), false);
  std::vector<Ring> rings;
  for (size_t start = 0; start < sides.size(); ++start) {
    if (used[start]) continue;
    // The corners where the boundary turns.
    Ring corners;
    size_t k = start;
    while (!used[k]) {
      used[k] = true;
      const Corner a = sides[k].first, b = sides[k].second;
      const int dx = b.i - a.i, dy = b.j - a.j;
      // Where two regions touch at a corner, the boundary turns left, so
      // each region's ring stays its own.
      size_t next = k;
      int best = -2;
      for (const size_t candidate : from[Key(b.i, b.j)]) {
        if (used[candidate]) continue;
        const Corner c = sides[candidate].second;
        const int turn = dx * (c.j - b.j) - dy * (c.i - b.i);
        if (turn > best) {
          best = turn;
          next = candidate;
        }
      }
      if (next == k) break;
      const Corner c = sides[next].second;
      if ((c.i - b.i) != dx || (c.j - b.j) != dy)
        corners.push_back({u0_ + b.i * cell_, v0_ + b.j * cell_});
      k = next;
    }
    // The ring closes where it began: a corner there when it turns.
    const Corner a = sides[k].first, b = sides[k].second;
    const Corner c = sides[start].second;
    if (b.i == sides[start].first.i && b.j == sides[start].first.j &&
        ((c.i - b.i) != b.i - a.i || (c.j - b.j) != b.j - a.j))
      corners.push_back({u0_ + b.i * cell_, v0_ + b.j * cell_});
    if (corners.size() < 3) continue;
    Ring simple;
    simple.push_back(corners.front());
    // Split at the corner farthest from the first, so neither half is a
    // loop back to where it began.
    size_t far = 0;
    double most = -1;
    for (size_t c = 1; c < corners.size(); ++c) {
      const double d =
          std::hypot(corners[c].X - corners[0].X, corners[c].Y - corners[0].Y);
      if (d > most) {
        most = d;
        far = c;
      }
    }
    Ring closed = corners;
    closed.push_back(corners.front());
    Simplify(closed, 0, far, tolerance * cell_, simple);
    Simplify(closed, far, closed.size() - 1, tolerance * cell_, simple);
    simple.pop_back();  // the first corner again
    if (simple.size() >= 3) rings.push_back(std::move(simple));
  }
  return rings;
}

ViewOutlines TraceOutlines(const TriangleSource& source, const Vector3& lo,
                           const Vector3& hi, double cell, int threads) {
  const int across[3] = {0, 1, 0}, up[3] = {2, 2, 1};
  const double low[3] = {lo.X, lo.Y, lo.Z}, high[3] = {hi.X, hi.Y, hi.Z};
  double size = cell > 0 && std::isfinite(cell) ? cell : 1;
  for (int axis = 0; axis < 3; ++axis) {
    const double extent = high[axis] - low[axis];
    if (std::isfinite(extent)) size = std::max(size, extent / (kMostCells - 4));
  }
  // A cell's margin all round, so a triangle on the extent's edge falls in.
  auto make_grids = [&] {
    std::vector<CellGrid> grids;
    for (int v = 0; v < 3; ++v) {
      const int width = static_cast<int>(std::ceil(
                            (high[across[v]] - low[across[v]]) / size)) +
                        3;
      const int height =
          static_cast<int>(std::ceil((high[up[v]] - low[up[v]]) / size)) + 3;
      grids.emplace_back(low[across[v]] - size, low[up[v]] - size, size,
                         std::max(1, std::min(width, kMostCells)),
                         std::max(1, std::min(height, kMostCells)));
    }
    return grids;
  };

  // A source of so few slices that each view of each can have a thread of
  // its own is read once for each view, so that more threads share the
  // filling; a larger one is read once.
  const size_t slices = source.SliceCount();
  const int views_a_read =
      threads > 1 && 3 * slices <= static_cast<size_t>(threads) ? 1 : 3;
  const size_t reads = slices * (3 / views_a_read);
  std::vector<std::exception_ptr> errors(reads);
  // Each thread fills grids of its own, merged when the run is over.
  std::mutex adding;
  std::vector<std::unique_ptr<std::vector<CellGrid>>> parts;
  const unsigned count = SliceThreadCount(threads, reads);
  const SliceRun run = RunSlices(reads, count == 0 ? 1 : count, {}, [&] {
    std::vector<CellGrid>* grids = nullptr;
    {
      std::lock_guard<std::mutex> lock(adding);
      parts.push_back(std::make_unique<std::vector<CellGrid>>(make_grids()));
      grids = parts.back().get();
    }
    return [&, grids](uint64_t index) {
      const size_t read = static_cast<size_t>(index);
      const size_t slice = read / (3 / views_a_read);
      const int first_view = views_a_read == 3 ? 0 : static_cast<int>(read % 3);
      try {
        source.VisitSlice(slice, [&](const Triangle* t, size_t n) {
          for (size_t k = 0; k < n; ++k) {
            const double a[3] = {t[k].A.X, t[k].A.Y, t[k].A.Z};
            const double b[3] = {t[k].B.X, t[k].B.Y, t[k].B.Z};
            const double c[3] = {t[k].C.X, t[k].C.Y, t[k].C.Z};
            for (int v = first_view; v < first_view + views_a_read; ++v) {
              (*grids)[v].Fill({a[across[v]], a[up[v]]},
                               {b[across[v]], b[up[v]]},
                               {c[across[v]], c[up[v]]});
            }
          }
        });
        return true;
      } catch (...) {
        errors[read] = std::current_exception();
        return false;
      }
    };
  });
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
  for (const std::exception_ptr& error : run.thread_errors)
    if (error) std::rethrow_exception(error);
  std::vector<CellGrid> all = make_grids();
  for (const auto& part : parts)
    for (int v = 0; v < 3; ++v) all[v].Add((*part)[v]);
  ViewOutlines outlines;
  for (int v = 0; v < 3; ++v) outlines[v] = all[v].Trace(0.75);
  return outlines;
}

}  // namespace tarvenholm
