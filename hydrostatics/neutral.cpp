/*
 * Bounds the GM that faceting alone can produce by matching facets across shared edges. Add offers
 * a triangle's edges to Pair, which holds each in open_ until a second facet comes, then raises
 * largest_ if the turn is smooth. StartMesh goes before each further mesh; Merge joins parts of
 * the same one.
 */
#include "hydrostatics/neutral.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarvenholm {

namespace {

bool Less(const Vector3& p, const Vector3& q) {
  if (p.X != q.X) return p.X < q.X;
  if (p.Y != q.Y) return p.Y < q.Y;
  return p.Z < q.Z;
}

}  // namespace

bool FacetingBound::Edge::operator==(const Edge& o) const {
  return a.X == o.a.X && a.Y == o.a.Y && a.Z == o.a.Z && b.X == o.b.X &&
         b.Y == o.b.Y && b.Z == o.b.Z;
}

size_t FacetingBound::EdgeHash::operator()(const Edge& e) const {
  uint64_t h = 0;
  for (double v : {e.a.X, e.a.Y, e.a.Z, e.b.X, e.b.Y, e.b.Z}) {
    // + 0.0 makes -0 and 0, equal as coordinates, hash alike.
    const double value = v + 0.0;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    h = (h ^ bits) * 0x100000001b3ULL;
    h ^= h >> 29;
  }
  return static_cast<size_t>(h);
}

// Edges left unmatched must not pair with another mesh's; largest_ carries over.
void FacetingBound::StartMesh() { open_.clear(); }

void FacetingBound::Add(const Triangle& t) {
  const Vector3* v[3] = {&t.A, &t.B, &t.C};
  const Vector3 n = Cross(Minus(t.B, t.A), Minus(t.C, t.A));
  const double twice_area = std::sqrt(Dot(n, n));
  if (!(twice_area > 0)) return;
  const Vector3 unit = Times(1 / twice_area, n);
  for (int e = 0; e < 3; ++e) {
    const Vector3& p = *v[e];
    const Vector3& q = *v[(e + 1) % 3];
    const Vector3 d = Minus(q, p);
    const double length = std::sqrt(Dot(d, d));
    if (!(length > 0)) continue;
    // Ordering the ends gives both facets one key, whichever way each runs along the edge. Twice
    // the area over the edge's length is the width across it: a 3-4-5 triangle has 12 / 5 = 2.4 on
    // its longest side.
    Pair(Less(p, q) ? Edge{p, q} : Edge{q, p}, Side{unit, twice_area / length});
  }
}

void FacetingBound::Merge(const FacetingBound& part) {
  largest_ = std::max(largest_, part.largest_);
  for (const auto& [key, side] : part.open_) Pair(key, side);
}

void FacetingBound::Pair(const Edge& key, const Side& side) {
  const auto found = open_.find(key);
  if (found == open_.end()) {
    open_.emplace(key, side);
    return;
  }
  // The turn's sine stands in for it: within 2% up to kSmoothTurn.
  if (Dot(found->second.normal, side.normal) >= std::cos(kSmoothTurn)) {
    const Vector3 across = Cross(found->second.normal, side.normal);
    largest_ = std::max(largest_, std::max(found->second.width, side.width) *
                                      std::sqrt(Dot(across, across)) / 8);
  }
  // Erased even at a corner, so a third facet on this edge would start a new pair.
  open_.erase(found);
}

double FacetingBound::Gm(double size) const {
  return std::max(largest_, 1e-9 * size);
}

}  // namespace tarvenholm
