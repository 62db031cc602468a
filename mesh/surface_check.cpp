/*
 * Tallies how often each edge is run each way and how often each oriented triangle occurs, then
 * turns the tallies into findings. Add fills two hash tables keyed by exact coordinate bits, and
 * Finish reads them without changing them. Triangles must be added in file order, because the
 * tables take the first arrivals as the earliest. When the work is split into shares, each key
 * falls in one share, so the merge can sum counts and keep the earliest example of each fault.
 */
#include "mesh/surface_check.h"

#include <cstring>

#include "mesh/surface_signature.h"

namespace tarvenholm {

namespace {

uint64_t HashPoints(const uint64_t* words, int count) {
  uint64_t h = 0x13198a2e03707344ull;
  for (int i = 0; i < count; ++i) h = surface::Mix(h ^ words[i]);
  return h;
}

// Numeric order, used only to break ties between reported edges; the table keys are ordered by raw
// bits instead, where negative coordinates come after positive ones.
bool Before(const Vector3& a, const Vector3& b) {
  if (a.X != b.X) return a.X < b.X;
  if (a.Y != b.Y) return a.Y < b.Y;
  return a.Z < b.Z;
}

// Whether the open edge (triangle, from, to) comes before the other: by
// the triangle, then by the points, so that the first is the same however
// the edges are shared among checks.
bool OpenBefore(int64_t triangle, const Vector3& from, const Vector3& to,
                const SurfaceFindings& f) {
  if (triangle != f.open_triangle) return triangle < f.open_triangle;
  // When neither point comes before the other they are equal, and only then do the end points
  // decide.
  if (Before(from, f.open_from) || Before(f.open_from, from)) {
    return Before(from, f.open_from);
  }
  return Before(to, f.open_to);
}

// The same for a misdirected edge: by its second triangle, then its first.
bool MisdirectedBefore(int64_t first, int64_t second, const Vector3& from,
                       const Vector3& to, const SurfaceFindings& f) {
  if (second != f.misdirected_second) return second < f.misdirected_second;
  if (first != f.misdirected_first) return first < f.misdirected_first;
  if (Before(from, f.misdirected_from) || Before(f.misdirected_from, from)) {
    return Before(from, f.misdirected_from);
  }
  return Before(to, f.misdirected_to);
}

}  // namespace

void SurfaceFindings::Add(const SurfaceFindings& other) {
  // The zero test must come before the counts are summed: an empty side holds triangle 0, which
  // would otherwise beat every real number and hide the other's edge.
  if (other.open_edges > 0 &&
      (open_edges == 0 || OpenBefore(other.open_triangle, other.open_from,
                                     other.open_to, *this))) {
    open_from = other.open_from;
    open_to = other.open_to;
    open_triangle = other.open_triangle;
    open_second = other.open_second;
    open_ahead = other.open_ahead;
    open_back = other.open_back;
    open_back_first = other.open_back_first;
  }
  open_edges += other.open_edges;
  if (other.misdirected_edges > 0 &&
      (misdirected_edges == 0 ||
       MisdirectedBefore(other.misdirected_first, other.misdirected_second,
                         other.misdirected_from, other.misdirected_to,
                         *this))) {
    misdirected_from = other.misdirected_from;
    misdirected_to = other.misdirected_to;
    misdirected_first = other.misdirected_first;
    misdirected_second = other.misdirected_second;
  }
  misdirected_edges += other.misdirected_edges;
  if (other.repeated_triangles > 0 &&
      (repeated_triangles == 0 || other.repeat < repeat)) {
    repeat = other.repeat;
    repeated = other.repeated;
  }
  repeated_triangles += other.repeated_triangles;
  none_thrice = none_thrice && other.none_thrice;
  shared_edges += other.shared_edges;
}

SurfaceCheck::SurfaceCheck(int part, int parts) : part_(part), parts_(parts) {}

size_t SurfaceCheck::KeyHash::operator()(const EdgeKey& key) const {
  return static_cast<size_t>(HashPoints(key.low.data(), 6));
}

size_t SurfaceCheck::KeyHash::operator()(const TriangleKey& key) const {
  return static_cast<size_t>(HashPoints(key.a.data(), 9));
}

SurfaceCheck::Point SurfaceCheck::PointOf(const Vector3& v) {
  // Adding 0 turns -0 into +0, so equal coordinates have equal bits.
  const double c[3] = {v.X + 0.0, v.Y + 0.0, v.Z + 0.0};
  Point p;
  std::memcpy(p.data(), c, sizeof c);
  return p;
}

// Undoes PointOf, except that a -0 in the input comes back as +0.
Vector3 SurfaceCheck::VectorOf(const Point& p) {
  double c[3];
  std::memcpy(c, p.data(), sizeof c);
  return {c[0], c[1], c[2]};
}

void SurfaceCheck::Add(const Triangle& triangle, int64_t number, unsigned edges,
                       bool whole) {
  const Point p[3] = {PointOf(triangle.A), PointOf(triangle.B),
                      PointOf(triangle.C)};
  for (int i = 0; i < 3; ++i) {
    if ((edges & (1u << i)) == 0) continue;
    const Point& from = p[i];
    const Point& to = p[(i + 1) % 3];
    if (from == to) continue;  // a collapsed edge bounds nothing
    // Both directions give one key. If triangle 5 runs P to Q and triangle 8 runs Q to P, with P
    // the lower, the entry's counts become 1 and 1.
    const bool forward = from < to;
    const EdgeKey key{forward ? from : to, forward ? to : from};
    // The share is taken from the undirected key, so both directions of an edge meet in the same
    // share; split up, a matched edge would look open in two.
    if (parts_ > 1 && ShareOf(KeyHash()(key), parts_) != part_) continue;
    EdgeUses& uses = edges_[key];
    const int way = forward ? 0 : 1;
    // The count doubles as the next free slot, so it is raised afterwards; later uses are counted
    // but not named.
    if (uses.count[way] < 2) uses.first[way][uses.count[way]] = number;
    ++uses.count[way];
  }
  if (!whole) return;
  // The same triangle in the same cyclic order, whichever corner comes
  // first: rotated so that the least corner leads.
  int lead = 0;
  // With B least the key is B, C, A, while the reversed twin gives B, A, C and so stays separate.
  if (p[1] < p[lead]) lead = 1;
  if (p[2] < p[lead]) lead = 2;
  const TriangleKey key{p[lead], p[(lead + 1) % 3], p[(lead + 2) % 3]};
  if (parts_ > 1 && ShareOf(KeyHash()(key), parts_) != part_) return;
  TriangleUses& uses = triangles_[key];
  // These tests read the count before it is raised. For one triangle at 4, 9 and 12, first is 4,
  // second is 9, and the repeats listed are (9, 4) and (12, 4).
  if (uses.count == 0) uses.first = number;
  if (uses.count == 1) uses.second = number;
  if (uses.count > 0) repeats_.emplace_back(number, uses.first);
  ++uses.count;
}

SurfaceFindings SurfaceCheck::Finish() const {
  SurfaceFindings found;
  for (const auto& [key, uses] : triangles_) {
    if (uses.count > 2) found.none_thrice = false;
    if (uses.count < 2) continue;
    found.repeated_triangles += uses.count - 1;
    // Table order is arbitrary, so the lowest number is searched for; 0 means none yet, as
    // triangles count from 1.
    if (found.repeat == 0 || uses.second < found.repeat) {
      found.repeat = uses.second;
      found.repeated = uses.first;
    }
  }
  for (const auto& [key, uses] : edges_) {
    const int64_t forward = uses.count[0], backward = uses.count[1];
    // Counted before balanced edges are skipped, so an edge run twice each way is included.
    if (forward + backward > 2) ++found.shared_edges;
    if (forward == backward) continue;
    // The way run more often, and the edge in that direction.
    const int way = forward > backward ? 0 : 1;
    const Vector3 from = VectorOf(way == 0 ? key.low : key.high);
    const Vector3 to = VectorOf(way == 0 ? key.high : key.low);
    // Two uses ahead and one back make an open edge; two ahead and none back, or three and one, a
    // misdirected one. An even total with unequal counts means at least two uses ahead, so both
    // misdirected triangles are known.
    if ((forward + backward) % 2 == 1) {
      ++found.open_edges;
      if (found.open_edges == 1 ||
          OpenBefore(uses.first[way][0], from, to, found)) {
        found.open_from = from;
        found.open_to = to;
        found.open_triangle = uses.first[way][0];
        found.open_second = uses.first[way][1];
        found.open_ahead = uses.count[way];
        found.open_back = uses.count[1 - way];
        found.open_back_first = uses.first[1 - way][0];
      }
    } else {
      ++found.misdirected_edges;
      if (found.misdirected_edges == 1 ||
          MisdirectedBefore(uses.first[way][0], uses.first[way][1], from, to,
                            found)) {
        found.misdirected_from = from;
        found.misdirected_to = to;
        found.misdirected_first = uses.first[way][0];
        found.misdirected_second = uses.first[way][1];
      }
    }
  }
  return found;
}

}  // namespace tarvenholm
