// The exact closed-surface check, over a mesh's triangles as they stand in
// its file (in the file's units): every edge must be run as often in one
// direction as in the other. An edge shared by more than two triangles is
// allowed and counted. Triangles that appear more than once with the same
// corners in the same cyclic order are found and listed (shells that share
// a face each run it); a triangle beside its reversed twin is not a repeat.
//
// The tables of one check hold a share of the edges and triangles, chosen
// by a hash (share `part` of `parts`), so that a large mesh is checked in
// several passes of bounded memory; the findings of the shares combine.
// Points are matched by their exact coordinates.

#ifndef TARVENHOLM_MESH_SURFACE_CHECK_H_
#define TARVENHOLM_MESH_SURFACE_CHECK_H_

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/geometry.h"

namespace tarvenholm {

// What the check found, with the first fault of each kind in file order
// (triangles counted from 1).
struct SurfaceFindings {
  // Edges with more uses one way than the other and an odd number of uses:
  // one of them borders no other triangle. The first is run from `open_from`
  // to `open_to` `open_ahead` times (first by `open_triangle`, then by
  // `open_second`) and back `open_back` times (first by `open_back_first`);
  // 0 for a triangle there is none of.
  int64_t open_edges = 0;
  Vector3 open_from, open_to;
  int64_t open_triangle = 0;
  int64_t open_second = 0;
  int64_t open_ahead = 0, open_back = 0;
  int64_t open_back_first = 0;
  // Edges with an even number of uses, more one way than the other: two
  // triangles run it in the same direction.
  int64_t misdirected_edges = 0;
  Vector3 misdirected_from, misdirected_to;
  int64_t misdirected_first = 0, misdirected_second = 0;
  // Triangles that repeat an earlier one, the first such and the one it
  // repeats; whether no triangle appears more than twice.
  int64_t repeated_triangles = 0;
  int64_t repeat = 0, repeated = 0;
  bool none_thrice = true;
  // Edges shared by more than two triangles.
  int64_t shared_edges = 0;

  void Add(const SurfaceFindings& other);
};

class SurfaceCheck {
 public:
  explicit SurfaceCheck(int part = 0, int parts = 1);

  // Adds the triangle, its 1-based number in the file: those of its edges
  // (A to B, B to C, C to A) whose bits are set in `edges`, and the
  // triangle itself to the search for repeats when `whole`. A caller that
  // knows which edges and triangles can be at fault passes only those, so
  // that the tables stay small.
  void Add(const Triangle& triangle, int64_t number, unsigned edges = 7,
           bool whole = true);
  SurfaceFindings Finish() const;

  // Every triangle that repeats an earlier one, as (repeat, repeated):
  // the triangle and the first with its corners in its order.
  const std::vector<std::pair<int64_t, int64_t>>& Repeats() const {
    return repeats_;
  }

  // The share of a table entry with this hash among `parts`.
  static int ShareOf(uint64_t hash, int parts) {
    return static_cast<int>(((hash >> 32) * static_cast<uint64_t>(parts)) >>
                            32);
  }

  // A point by the bits of its coordinates, and an edge by its two points,
  // the lower first: the keys of the tables, shared with mesh/shell_split.h.
  using Point = std::array<uint64_t, 3>;
  struct EdgeKey {
    Point low, high;
    bool operator==(const EdgeKey& other) const {
      return low == other.low && high == other.high;
    }
  };
  struct TriangleKey {
    Point a, b, c;
    bool operator==(const TriangleKey& other) const {
      return a == other.a && b == other.b && c == other.c;
    }
  };
  struct KeyHash {
    size_t operator()(const EdgeKey& key) const;
    size_t operator()(const TriangleKey& key) const;
  };
  static Point PointOf(const Vector3& v);

 private:
  struct EdgeUses {
    // Uses from low to high and back, and the first two triangles of each.
    int64_t count[2] = {0, 0};
    int64_t first[2][2] = {{0, 0}, {0, 0}};
  };
  struct TriangleUses {
    int64_t count = 0;
    int64_t first = 0, second = 0;
  };

  static Vector3 VectorOf(const Point& p);

  int part_, parts_;
  std::unordered_map<EdgeKey, EdgeUses, KeyHash> edges_;
  std::unordered_map<TriangleKey, TriangleUses, KeyHash> triangles_;
  std::vector<std::pair<int64_t, int64_t>> repeats_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_SURFACE_CHECK_H_
