#include "mesh/mesh_check.h"

#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>

namespace tarvenholm {

namespace {

using Key = std::tuple<double, double, double>;

Key KeyOf(const Vector3& p) { return {p.X, p.Y, p.Z}; }

}  // namespace

int64_t CountUnmatchedEdges(const TriangleList& mesh) {
  std::map<Key, int64_t> ids;
  auto id = [&ids](const Vector3& p) {
    return ids.emplace(KeyOf(p), static_cast<int64_t>(ids.size()))
        .first->second;
  };
  // For each undirected edge (low id, high id): the number of times it is
  // run from low to high minus the number of times from high to low.
  std::map<std::pair<int64_t, int64_t>, int64_t> balance;
  for (const Triangle& t : mesh) {
    const int64_t v[3] = {id(t.A), id(t.B), id(t.C)};
    for (int i = 0; i < 3; ++i) {
      const int64_t a = v[i], b = v[(i + 1) % 3];
      if (a == b) continue;  // a collapsed edge bounds nothing
      if (a < b) {
        ++balance[{a, b}];
      } else {
        --balance[{b, a}];
      }
    }
  }
  int64_t unmatched = 0;
  for (const auto& entry : balance) unmatched += std::llabs(entry.second);
  return unmatched;
}

double EnclosedVolume(const TriangleList& mesh) {
  // The divergence theorem with F = (x, y, z) / 3 over each triangle.
  double six_volume = 0;
  for (const Triangle& t : mesh) {
    const Vector3& a = t.A;
    const Vector3& b = t.B;
    const Vector3& c = t.C;
    six_volume += a.X * (b.Y * c.Z - b.Z * c.Y) -
                  a.Y * (b.X * c.Z - b.Z * c.X) + a.Z * (b.X * c.Y - b.Y * c.X);
  }
  return six_volume / 6;
}

}  // namespace tarvenholm
