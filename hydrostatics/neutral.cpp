#include "hydrostatics/neutral.h"

#include <algorithm>
#include <cmath>
#include <functional>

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
  size_t h = 0;
  for (double v : {e.a.X, e.a.Y, e.a.Z, e.b.X, e.b.Y, e.b.Z}) {
    // + 0.0 makes -0 and 0, equal as coordinates, hash alike.
    h ^= std::hash<double>()(v + 0.0) + 0x9e3779b97f4a7c15ULL + (h << 6) +
         (h >> 2);
  }
  return h;
}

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
    const Side side{unit, twice_area / length};
    const Edge key = Less(p, q) ? Edge{p, q} : Edge{q, p};
    const auto found = open_.find(key);
    if (found == open_.end()) {
      open_.emplace(key, side);
      continue;
    }
    const double turn =
        std::acos(std::clamp(Dot(found->second.normal, unit), -1.0, 1.0));
    if (turn <= kSmoothTurn) {
      largest_ = std::max(largest_,
                          std::max(found->second.width, side.width) * turn / 8);
    }
    open_.erase(found);
  }
}

double FacetingBound::Gm(double size) const {
  return std::max(largest_, 1e-9 * size);
}

}  // namespace tarvenholm
