#include "mesh/shell_overlap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "mesh/exact_predicates.h"
#include "mesh/slice_threads.h"

namespace tarvenholm {

namespace {

double Coord(const Vector3& v, int i) {
  return i == 0 ? v.X : i == 1 ? v.Y : v.Z;
}

struct Box {
  double lo[3] = {0, 0, 0};
  double hi[3] = {0, 0, 0};
  bool empty = true;

  void Add(const Vector3& v) {
    for (int i = 0; i < 3; ++i) {
      const double c = Coord(v, i);
      if (empty || c < lo[i]) lo[i] = c;
      if (empty || c > hi[i]) hi[i] = c;
    }
    empty = false;
  }
  void Add(const Box& other) {
    if (other.empty) return;
    for (int i = 0; i < 3; ++i) {
      if (empty || other.lo[i] < lo[i]) lo[i] = other.lo[i];
      if (empty || other.hi[i] > hi[i]) hi[i] = other.hi[i];
    }
    empty = false;
  }
  bool Meets(const Box& other) const {
    for (int i = 0; i < 3; ++i) {
      if (hi[i] < other.lo[i] || other.hi[i] < lo[i]) return false;
    }
    return true;
  }
  bool Within(const Box& other) const {
    for (int i = 0; i < 3; ++i) {
      if (lo[i] < other.lo[i] || hi[i] > other.hi[i]) return false;
    }
    return true;
  }
};

Box BoxOf(const Triangle& t) {
  Box box;
  box.Add(t.A);
  box.Add(t.B);
  box.Add(t.C);
  return box;
}

// The triangles' boxes, made when asked for: cheaper than holding them.
struct TriangleBoxes {
  const TriangleList& triangles;
  Box operator[](int64_t i) const { return BoxOf(triangles[i]); }
};

// Whether an edge of `t` passes through the inside of `u`: its ends
// strictly on the two sides of u's plane (`side` holds each corner's), and
// the line through it strictly inside u.
bool EdgeThrough(const Triangle& t, const int (&side)[3], const Triangle& u) {
  const Vector3* v[3] = {&t.A, &t.B, &t.C};
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    if (side[i] == 0 || side[j] == 0 || side[i] == side[j]) continue;
    const Vector3 &p = *v[i], &q = *v[j];
    const int s1 = Orient3d(p, q, u.A, u.B);
    if (s1 != 0 && Orient3d(p, q, u.B, u.C) == s1 &&
        Orient3d(p, q, u.C, u.A) == s1) {
      return true;
    }
  }
  return false;
}

bool Cross(const Triangle& t, const Triangle& u) {
  // The corners of each against the other's plane: a triangle wholly on
  // one side of the other's plane, or in it, crosses nothing there.
  const int t_side[3] = {Orient3d(u.A, u.B, u.C, t.A),
                         Orient3d(u.A, u.B, u.C, t.B),
                         Orient3d(u.A, u.B, u.C, t.C)};
  if ((t_side[0] >= 0 && t_side[1] >= 0 && t_side[2] >= 0) ||
      (t_side[0] <= 0 && t_side[1] <= 0 && t_side[2] <= 0)) {
    return false;
  }
  const int u_side[3] = {Orient3d(t.A, t.B, t.C, u.A),
                         Orient3d(t.A, t.B, t.C, u.B),
                         Orient3d(t.A, t.B, t.C, u.C)};
  return EdgeThrough(t, t_side, u) || EdgeThrough(u, u_side, t);
}

enum class Where { kInside, kOutside, kOn, kUnsure };

// The triangles of one shell, and for the rays along x a grid over y and z
// whose cells list the triangles whose boxes reach into them. The grid is
// made only once a few points have been located by looking through every
// triangle: shells that do not touch are told apart by a point or two.
class ShellRays {
 public:
  ShellRays(const std::vector<int64_t>& triangles, const TriangleBoxes& boxes)
      : triangles_(triangles), boxes_(boxes) {}

  const std::vector<int64_t>& Triangles() const { return triangles_; }

  // The triangles whose boxes may hold (y, z) within `margin`, each once and
  // in order: those of the grid's cells, listed in `scratch`, or all.
  const std::vector<int64_t>& Near(double y, double z, double margin_y,
                                   double margin_z,
                                   std::vector<int64_t>& scratch) {
    if (++lookups_ <= kLookupsWithoutGrid) return triangles_;
    if (start_.empty()) MakeGrid();
    scratch.clear();
    for (int64_t cy = Index(y - margin_y, 0); cy <= Index(y + margin_y, 0);
         ++cy) {
      for (int64_t cz = Index(z - margin_z, 1); cz <= Index(z + margin_z, 1);
           ++cz) {
        const size_t c = static_cast<size_t>(cy * side_ + cz);
        scratch.insert(scratch.end(), listed_.begin() + start_[c],
                       listed_.begin() + start_[c + 1]);
      }
    }
    std::sort(scratch.begin(), scratch.end());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
    return scratch;
  }

 private:
  // Making the grid costs about as much as looking through every triangle
  // this many times.
  static constexpr int kLookupsWithoutGrid = 8;

  void MakeGrid() {
    Box all;
    for (const int64_t t : triangles_) all.Add(boxes_[t]);
    lo_[0] = all.lo[1];
    lo_[1] = all.lo[2];
    side_ = static_cast<int64_t>(
        std::clamp(std::ceil(std::sqrt(static_cast<double>(triangles_.size()))),
                   1.0, 4096.0));
    const double extent =
        std::max(all.hi[1] - all.lo[1], all.hi[2] - all.lo[2]);
    cell_ = extent > 0 ? extent / static_cast<double>(side_) : 1;
    // Counted, then listed, cell by cell.
    start_.assign(static_cast<size_t>(side_ * side_) + 1, 0);
    auto each_cell = [&](int64_t t, auto&& visit) {
      const int64_t y0 = Index(boxes_[t].lo[1], 0),
                    y1 = Index(boxes_[t].hi[1], 0);
      const int64_t z0 = Index(boxes_[t].lo[2], 1),
                    z1 = Index(boxes_[t].hi[2], 1);
      for (int64_t y = y0; y <= y1; ++y) {
        for (int64_t z = z0; z <= z1; ++z)
          visit(static_cast<size_t>(y * side_ + z));
      }
    };
    for (const int64_t t : triangles_)
      each_cell(t, [&](size_t c) { ++start_[c + 1]; });
    for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    listed_.resize(start_.back());
    std::vector<size_t> next(start_.begin(), start_.end() - 1);
    for (const int64_t t : triangles_)
      each_cell(t, [&](size_t c) { listed_[next[c]++] = t; });
  }

  int64_t Index(double c, int i) const {
    const double at = std::floor((c - lo_[i]) / cell_);
    return static_cast<int64_t>(
        std::clamp(at, 0.0, static_cast<double>(side_ - 1)));
  }

  const std::vector<int64_t>& triangles_;
  const TriangleBoxes& boxes_;
  int lookups_ = 0;
  double lo_[2] = {0, 0};
  double cell_ = 1;
  int64_t side_ = 1;
  std::vector<size_t> start_;
  std::vector<int64_t> listed_;
};

// The mean of a point's coordinates in doubles, and a margin well above
// its rounding, so that boxes tested against it only ever let through too
// much.
void Approximate(const MeanPoint& point, double (&approx)[3],
                 double (&margin)[3]) {
  for (int i = 0; i < 3; ++i) {
    double sum = 0, size = 0;
    for (int n = 0; n < point.count; ++n) {
      sum += Coord(point.p[n], i);
      size += std::abs(Coord(point.p[n], i));
    }
    approx[i] = sum / point.count;
    margin[i] = 1e-12 * size + 1e-300;
  }
}

// Where `point` lies against the closed shell of `shell`, by the parity of
// the triangles that a ray from it along an axis passes through. A ray that
// meets an edge or a vertex, or runs in a triangle's plane, is given up for
// the next of the six; the two along x look only at the triangles that
// ShellRays::Near gives.
Where Locate(const MeanPoint& point, const TriangleList& all, ShellRays& shell,
             const TriangleBoxes& boxes) {
  double approx[3], margin[3];
  Approximate(point, approx, margin);
  std::vector<int64_t> scratch;
  const std::vector<int64_t>& near =
      shell.Near(approx[1], approx[2], margin[1], margin[2], scratch);
  for (int ray = 0; ray < 6; ++ray) {
    const int axis = ray / 2, j = (axis + 1) % 3, k = (axis + 2) % 3;
    const int direction = ray % 2 == 0 ? 1 : -1;
    int hits = 0;
    bool given_up = false;
    for (const int64_t index : axis == 0 ? near : shell.Triangles()) {
      const Box& box = boxes[index];
      if (approx[j] < box.lo[j] - margin[j] ||
          approx[j] > box.hi[j] + margin[j] ||
          approx[k] < box.lo[k] - margin[k] ||
          approx[k] > box.hi[k] + margin[k]) {
        continue;
      }
      if (direction > 0 ? box.hi[axis] < approx[axis] - margin[axis]
                        : box.lo[axis] > approx[axis] + margin[axis]) {
        continue;
      }
      const Triangle& t = all[index];
      const int facing = Orient2d(t.A, t.B, t.C, j, k);
      const int e1 = Orient2d(t.A, t.B, point, j, k);
      const int e2 = Orient2d(t.B, t.C, point, j, k);
      const int e3 = Orient2d(t.C, t.A, point, j, k);
      if (facing == 0) {
        // Along the ray: only a ray on the line of one of its edges
        // could meet it.
        if (e1 == 0 || e2 == 0 || e3 == 0) {
          if (Orient3d(t.A, t.B, t.C, point) == 0) {
            given_up = true;  // in its plane; another ray tells
            break;
          }
        }
        continue;
      }
      if (e1 == -facing || e2 == -facing || e3 == -facing) continue;
      const int side = Orient3d(t.A, t.B, t.C, point);
      if (side == 0) return Where::kOn;
      if (e1 == 0 || e2 == 0 || e3 == 0) {
        given_up = true;
        break;
      }
      if (side == -facing * direction) ++hits;
    }
    if (!given_up) return hits % 2 == 1 ? Where::kInside : Where::kOutside;
  }
  return Where::kUnsure;
}

// Whether part of shell `inner` lies inside shell `outer`, which it does not
// cross: one of its vertices or triangles' centroids lies strictly inside
// the other; or, `inner`'s box being within `outer`'s, every such point lies
// on the other's surface, so that the two bound the same region. Where no
// triangles of the two come near (`touching` false) the surfaces do not
// meet, so the first point off the other's surface decides.
bool Inside(const TriangleList& all, const std::vector<int64_t>& inner,
            ShellRays& outer, const Box& outer_box, const TriangleBoxes& boxes,
            bool within, bool touching) {
  bool tested = false, all_on = true, decided = false;
  auto inside = [&](const MeanPoint& point) {
    double approx[3], margin[3];
    Approximate(point, approx, margin);
    for (int i = 0; i < 3; ++i) {
      if (approx[i] < outer_box.lo[i] - margin[i] ||
          approx[i] > outer_box.hi[i] + margin[i]) {
        all_on = false;
        decided = !touching;
        return false;
      }
    }
    tested = true;
    const Where where = Locate(point, all, outer, boxes);
    if (where != Where::kOn) all_on = false;
    decided = !touching && (where == Where::kOutside);
    return where == Where::kInside;
  };
  for (const int64_t index : inner) {
    const Triangle& t = all[index];
    for (const Vector3* v : {&t.A, &t.B, &t.C}) {
      if (inside(MeanPoint{{*v}, 1})) return true;
      if (decided) return false;
    }
  }
  for (const int64_t index : inner) {
    const Triangle& t = all[index];
    if (!boxes[index].Meets(outer_box)) continue;
    if (inside(MeanPoint{{t.A, t.B, t.C}, 3})) return true;
    if (decided) return false;
  }
  return within && tested && all_on;
}

// Triangles a slice when the work on each is shared out over threads.
constexpr size_t kSliceTriangles = size_t{1} << 15;

// Calls `visit(i)` for each index from 0 to `count` - 1, in slices on
// `threads` threads.
template <typename Visit>
void InSlices(size_t count, int threads, const Visit& visit) {
  const uint64_t slices = (count + kSliceTriangles - 1) / kSliceTriangles;
  RunSlices(slices, SliceThreadCount(threads, slices), {}, [&] {
    return [&](uint64_t slice) {
      const size_t end = std::min(count, (slice + 1) * kSliceTriangles);
      for (size_t i = slice * kSliceTriangles; i < end; ++i) visit(i);
      return true;
    };
  });
}

// The grid's cells are shared out over this many parts, by a hash of the
// cell, each part's pairs found on its own.
constexpr size_t kPairParts = 256;

// The pairs of triangles of different shells whose boxes meet, each once,
// by a grid of cells about four times the size of a triangle; `test` is told
// each with the part it was found in (kPairParts for the pairs of members
// over many cells), each part on one thread at a time, on up to `threads`
// threads.
template <typename Test>
void CandidatePairs(const std::vector<int64_t>& members,
                    const std::vector<int64_t>& shell_of,
                    const TriangleBoxes& boxes, int threads, const Test& test) {
  Box all;
  double extent = 0;
  for (const int64_t m : members) {
    const Box box = boxes[m];
    all.Add(box);
    double size = 0;
    for (int i = 0; i < 3; ++i) size = std::max(size, box.hi[i] - box.lo[i]);
    extent += size;
  }
  double cell = members.empty() ? 1 : 4 * extent / members.size();
  constexpr double kMostCells = 1 << 20;
  for (int i = 0; i < 3; ++i)
    cell = std::max(cell, (all.hi[i] - all.lo[i]) / kMostCells);
  if (!(cell > 0) || !std::isfinite(cell)) cell = 1;
  auto index = [&](double c, int i) {
    return static_cast<uint64_t>(
        std::clamp((c - all.lo[i]) / cell, 0.0, kMostCells));
  };
  // The cells of each member's box, lowest and highest corner.
  struct Range {
    uint64_t lo[3], hi[3];
  };
  // Left unset until filled in, on the threads: every one is.
  std::unique_ptr<Range[]> ranges(new Range[members.size()]);
  InSlices(members.size(), threads, [&](size_t n) {
    const Box box = boxes[members[n]];
    for (int i = 0; i < 3; ++i) {
      ranges[n].lo[i] = index(box.lo[i], i);
      ranges[n].hi[i] = index(box.hi[i], i);
    }
  });
  auto key = [](uint64_t x, uint64_t y, uint64_t z) {
    return (x << 42) | (y << 21) | z;
  };
  auto part_of = [](uint64_t cell) {
    return static_cast<size_t>((cell * 0x9e3779b97f4a7c15ull) >> 56);
  };
  // A member over more cells than this is tested against every other.
  constexpr uint64_t kMostCellsEach = 512;
  auto big = [&](size_t n) {
    const Range& r = ranges[n];
    return (r.hi[0] - r.lo[0] + 1) * (r.hi[1] - r.lo[1] + 1) *
               (r.hi[2] - r.lo[2] + 1) >
           kMostCellsEach;
  };
  auto each_cell = [&](size_t n, auto&& visit) {
    const Range& r = ranges[n];
    for (uint64_t x = r.lo[0]; x <= r.hi[0]; ++x) {
      for (uint64_t y = r.lo[1]; y <= r.hi[1]; ++y) {
        for (uint64_t z = r.lo[2]; z <= r.hi[2]; ++z) visit(key(x, y, z));
      }
    }
  };
  // Sorted by cell and within a cell by shell, so that only the pairs of
  // different shells are looked at.
  struct Entry {
    uint64_t cell;
    uint32_t shell;
    uint32_t member;  // index into `members`
    bool operator<(const Entry& other) const {
      return cell != other.cell ? cell < other.cell : shell < other.shell;
    }
  };
  // The entries of each slice of members counted by part, then placed
  // part by part.
  const size_t slices =
      (members.size() + kSliceTriangles - 1) / kSliceTriangles;
  std::vector<size_t> at(slices * kPairParts, 0);
  auto each_entry = [&](uint64_t slice, auto&& visit) {
    const size_t end = std::min(members.size(), (slice + 1) * kSliceTriangles);
    for (size_t n = slice * kSliceTriangles; n < end; ++n) {
      if (big(n)) continue;
      each_cell(n, [&](uint64_t c) { visit(c, n); });
    }
  };
  const unsigned slice_threads = SliceThreadCount(threads, slices);
  RunSlices(slices, slice_threads, {}, [&] {
    return [&](uint64_t slice) {
      size_t* count = &at[slice * kPairParts];
      each_entry(slice, [&](uint64_t c, size_t) { ++count[part_of(c)]; });
      return true;
    };
  });
  std::vector<size_t> part_start(kPairParts + 1, 0);
  size_t total = 0;
  for (size_t p = 0; p < kPairParts; ++p) {
    part_start[p] = total;
    for (size_t slice = 0; slice < slices; ++slice) {
      const size_t count = at[slice * kPairParts + p];
      at[slice * kPairParts + p] = total;
      total += count;
    }
  }
  part_start[kPairParts] = total;
  // Left unset until placed: every entry is.
  std::unique_ptr<Entry[]> cells(new Entry[total]);
  RunSlices(slices, slice_threads, {}, [&] {
    return [&](uint64_t slice) {
      size_t* next = &at[slice * kPairParts];
      each_entry(slice, [&](uint64_t c, size_t n) {
        cells[next[part_of(c)]++] = {
            c, static_cast<uint32_t>(shell_of[members[n]]),
            static_cast<uint32_t>(n)};
      });
      return true;
    };
  });
  RunSlices(kPairParts, SliceThreadCount(threads, kPairParts), {}, [&] {
    return [&](uint64_t part) {
      Entry* const first = cells.get() + part_start[part];
      Entry* const last = cells.get() + part_start[part + 1];
      std::sort(first, last);
      for (Entry* start = first; start < last;) {
        Entry* end = start;
        while (end < last && end->cell == start->cell) ++end;
        // Each run of one shell against the entries after it.
        for (Entry* run = start; run < end;) {
          Entry* after = run;
          while (after < end && after->shell == run->shell) ++after;
          for (Entry* a = run; a < after; ++a) {
            for (Entry* b = after; b < end; ++b) {
              const int64_t t = members[a->member], u = members[b->member];
              if (!boxes[t].Meets(boxes[u])) continue;
              // Only in the first cell the two boxes share.
              const Range &rt = ranges[a->member], &ru = ranges[b->member];
              if (key(std::max(rt.lo[0], ru.lo[0]),
                      std::max(rt.lo[1], ru.lo[1]),
                      std::max(rt.lo[2], ru.lo[2])) == start->cell) {
                test(static_cast<size_t>(part), t, u);
              }
            }
          }
          run = after;
        }
        start = end;
      }
      return true;
    };
  });
  for (size_t nt = 0; nt < members.size(); ++nt) {
    if (!big(nt)) continue;
    for (size_t nu = 0; nu < members.size(); ++nu) {
      const int64_t t = members[nt], u = members[nu];
      if (shell_of[t] == shell_of[u] || !boxes[t].Meets(boxes[u])) continue;
      // A pair of two big members is met twice; the first leads.
      if (nu < nt && big(nu)) continue;
      test(kPairParts, t, u);
    }
  }
}

}  // namespace

ShellOverlap FindShellOverlap(const TriangleList& triangles,
                              const std::vector<int64_t>& shell_of,
                              int threads) {
  ShellOverlap found;
  for (const int64_t s : shell_of) found.shells = std::max(found.shells, s + 1);
  if (found.shells < 2) return found;
  const size_t count = std::min(triangles.size(), shell_of.size());
  const TriangleBoxes boxes{triangles};
  std::vector<std::vector<int64_t>> shells;
  for (size_t i = 0; i < count; ++i) {
    if (shell_of[i] < 0) continue;
    const size_t s = static_cast<size_t>(shell_of[i]);
    if (shells.size() <= s) shells.resize(s + 1);
    shells[s].push_back(static_cast<int64_t>(i));
  }
  std::vector<Box> shell_boxes(shells.size());
  for (size_t s = 0; s < shells.size(); ++s) {
    for (const int64_t m : shells[s]) shell_boxes[s].Add(boxes[m]);
  }
  // Only the triangles that reach into another shell's box can cross; with
  // many shells, the grid alone sorts them out.
  constexpr size_t kShellsToSift = 64;
  std::vector<char> reaches(count, 0);
  InSlices(count, threads, [&](size_t m) {
    if (shell_of[m] < 0) return;
    bool meets = shells.size() > kShellsToSift;
    for (size_t s = 0; !meets && s < shells.size(); ++s) {
      meets = static_cast<int64_t>(s) != shell_of[m] &&
              boxes[m].Meets(shell_boxes[s]);
    }
    reaches[m] = meets;
  });
  std::vector<int64_t> near;
  for (size_t m = 0; m < count; ++m) {
    if (reaches[m]) near.push_back(static_cast<int64_t>(m));
  }
  // Each part's pairs of shells with triangles whose boxes meet, which may
  // touch, and its first crossing. The least crossing yet found, as its
  // triangles' indices packed in one word, spares the tests of pairs after
  // it in every part.
  struct Part {
    std::set<std::pair<int64_t, int64_t>> touching;
    int64_t crossing = 0, crossed = 0;
  };
  std::vector<Part> parts(kPairParts + 1);
  std::atomic<uint64_t> least{~uint64_t{0}};
  auto packed = [](int64_t low, int64_t high) {
    return static_cast<uint64_t>(low) << 32 | static_cast<uint64_t>(high);
  };
  CandidatePairs(
      near, shell_of, boxes, threads, [&](size_t index, int64_t t, int64_t u) {
        Part& part = parts[index];
        part.touching.emplace(std::min(shell_of[t], shell_of[u]),
                              std::max(shell_of[t], shell_of[u]));
        const int64_t low = std::min(t, u) + 1, high = std::max(t, u) + 1;
        if (part.crossing != 0 &&
            std::make_pair(low, high) >=
                std::make_pair(part.crossing, part.crossed)) {
          return;
        }
        // Indices of 32 bits or fewer pack; others are tested whatever.
        const bool packs = high < (int64_t{1} << 32);
        if (packs && packed(low, high) >= least.load(std::memory_order_relaxed))
          return;
        if (!Cross(triangles[t], triangles[u])) return;
        part.crossing = low;
        part.crossed = high;
        uint64_t seen = least.load(std::memory_order_relaxed);
        while (packs && packed(low, high) < seen &&
               !least.compare_exchange_weak(seen, packed(low, high))) {
        }
      });
  std::set<std::pair<int64_t, int64_t>> touching;
  for (const Part& part : parts) {
    touching.insert(part.touching.begin(), part.touching.end());
    if (part.crossing == 0 ||
        (found.crossing != 0 &&
         std::make_pair(part.crossing, part.crossed) >=
             std::make_pair(found.crossing, found.crossed))) {
      continue;
    }
    found.crossing = part.crossing;
    found.crossed = part.crossed;
    found.crossing_shell = shell_of[found.crossing - 1] + 1;
    found.crossed_shell = shell_of[found.crossed - 1] + 1;
  }
  if (found.crossing != 0) return found;
  // Each shell's grid is made when another shell is first tested against
  // it.
  std::vector<std::unique_ptr<ShellRays>> rays(shells.size());
  for (size_t a = 0; a < shells.size(); ++a) {
    for (size_t b = 0; b < shells.size(); ++b) {
      if (a == b || !shell_boxes[a].Meets(shell_boxes[b])) continue;
      if (!rays[b]) rays[b] = std::make_unique<ShellRays>(shells[b], boxes);
      const auto pair =
          std::make_pair(std::min<int64_t>(a, b), std::max<int64_t>(a, b));
      if (Inside(triangles, shells[a], *rays[b], shell_boxes[b], boxes,
                 shell_boxes[a].Within(shell_boxes[b]),
                 touching.count(pair) > 0)) {
        found.inner = static_cast<int64_t>(a) + 1;
        found.outer = static_cast<int64_t>(b) + 1;
        found.inner_first = shells[a].front() + 1;
        found.outer_first = shells[b].front() + 1;
        return found;
      }
    }
  }
  return found;
}

std::string OverlapNote(const std::string& source, const ShellOverlap& f) {
  auto shell = [](int64_t number, int64_t first) {
    return std::to_string(number) + " (from triangle " + std::to_string(first) +
           ")";
  };
  if (f.crossing != 0) {
    return source + ": shells " + std::to_string(f.crossing_shell) + " and " +
           std::to_string(f.crossed_shell) + " of the mesh cross: triangles " +
           std::to_string(f.crossing) + " and " + std::to_string(f.crossed) +
           " pass through each other; a region inside both shells counts "
           "once for each.";
  }
  if (f.inner != 0) {
    return source + ": part of shell " + shell(f.inner, f.inner_first) +
           " of the mesh lies inside shell " + shell(f.outer, f.outer_first) +
           "; the region inside both counts once for each.";
  }
  if (f.shells <= 1) return source + ": the mesh is one shell; none overlap.";
  return source + ": no two of the mesh's " + std::to_string(f.shells) +
         " shells overlap.";
}

}  // namespace tarvenholm
