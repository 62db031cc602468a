#include "mesh/vertex_clustering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace tarvenholm {

namespace {

struct TripleHash {
  size_t operator()(const std::array<uint32_t, 3>& t) const {
    uint64_t h = t[0];
    h = h * 0x9E3779B97F4A7C15ull ^ t[1];
    h = h * 0x9E3779B97F4A7C15ull ^ t[2];
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// The key of a vertex: its cell on the grid of side `cell` from `low`, or,
// with no grid, its exact bits.
class Keys {
 public:
  Keys(const Vector3& low, double cell) : low_(low), cell_(cell) {}

  bool Exact() const { return cell_ == 0; }

  uint64_t Cell(const Vector3& p) const {
    auto index = [this](double v, double from) {
      const double i = std::floor((v - from) / cell_);
      return static_cast<uint64_t>(std::clamp(i, 0.0, double(kMaxIndex)));
    };
    return index(p.X, low_.X) << 42 | index(p.Y, low_.Y) << 21 |
           index(p.Z, low_.Z);
  }

  static constexpr uint64_t kMaxIndex = (1u << 21) - 1;

 private:
  Vector3 low_;
  double cell_;
};

struct ExactHash {
  size_t operator()(const Vector3& p) const {
    uint64_t bits[3];
    std::memcpy(&bits[0], &p.X, 8);
    std::memcpy(&bits[1], &p.Y, 8);
    std::memcpy(&bits[2], &p.Z, 8);
    uint64_t h = bits[0];
    h = h * 0x9E3779B97F4A7C15ull ^ bits[1];
    h = h * 0x9E3779B97F4A7C15ull ^ bits[2];
    return static_cast<size_t>(h ^ (h >> 31));
  }
};

struct ExactEqual {
  bool operator()(const Vector3& a, const Vector3& b) const {
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
  }
};

// One source on the grid of `keys`; stops, returning false, once the
// triangles kept pass `budget`.
bool ClusterOne(const TriangleSource& source, const Keys& keys, size_t budget,
                IndexedMesh& mesh) {
  // Each cell's or exact vertex's index; the sum and count of the vertices
  // gathered there.
  std::unordered_map<uint64_t, uint32_t> cells;
  std::unordered_map<Vector3, uint32_t, ExactHash, ExactEqual> exact;
  std::vector<Vector3> sums;
  std::vector<uint32_t> counts;
  std::unordered_set<std::array<uint32_t, 3>, TripleHash> kept;
  auto index_of = [&](const Vector3& p) -> uint32_t {
    const uint32_t next = static_cast<uint32_t>(sums.size());
    uint32_t index;
    if (keys.Exact()) {
      index = exact.try_emplace(p, next).first->second;
    } else {
      index = cells.try_emplace(keys.Cell(p), next).first->second;
    }
    if (index == next) {
      sums.push_back({0, 0, 0});
      counts.push_back(0);
    }
    sums[index] = Plus(sums[index], p);
    ++counts[index];
    return index;
  };
  bool within = true;
  for (size_t s = 0; s < source.SliceCount() && within; ++s) {
    source.VisitSlice(s, [&](const Triangle* triangles, size_t count) {
      for (size_t t = 0; t < count && within; ++t) {
        const uint32_t a = index_of(triangles[t].A);
        const uint32_t b = index_of(triangles[t].B);
        const uint32_t c = index_of(triangles[t].C);
        if (a == b || b == c || a == c) continue;
        // The same three corners either way round are one triangle: a
        // thin part folded flat shows once.
        std::array<uint32_t, 3> sorted{a, b, c};
        std::sort(sorted.begin(), sorted.end());
        if (!kept.insert(sorted).second) continue;
        mesh.corners.insert(mesh.corners.end(), {a, b, c});
        within = mesh.TriangleCount() <= budget;
      }
    });
  }
  mesh.vertices.resize(sums.size());
  for (size_t i = 0; i < sums.size(); ++i)
    mesh.vertices[i] = Times(1.0 / counts[i], sums[i]);
  return within;
}

}  // namespace

ClusteredMeshes ClusterVertices(
    const std::vector<const TriangleSource*>& sources, size_t max_triangles) {
  ClusteredMeshes result;
  for (const TriangleSource* source : sources)
    if (source) result.full_triangles += source->TriangleCount();
  auto run = [&](const Keys& keys) {
    result.meshes.assign(sources.size(), IndexedMesh{});
    size_t left = max_triangles;
    for (size_t i = 0; i < sources.size(); ++i) {
      if (!sources[i]) continue;
      if (!ClusterOne(*sources[i], keys, left, result.meshes[i])) return false;
      left -= result.meshes[i].TriangleCount();
    }
    return true;
  };
  if (result.full_triangles <= max_triangles && run(Keys({}, 0))) return result;

  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  Vector3 low{kInfinity, kInfinity, kInfinity};
  Vector3 high{-kInfinity, -kInfinity, -kInfinity};
  double area = 0;
  for (const TriangleSource* source : sources) {
    if (!source) continue;
    for (size_t s = 0; s < source->SliceCount(); ++s) {
      source->VisitSlice(s, [&](const Triangle* triangles, size_t count) {
        for (size_t t = 0; t < count; ++t) {
          const Triangle& tri = triangles[t];
          for (const Vector3& p : {tri.A, tri.B, tri.C}) {
            low = {std::min(low.X, p.X), std::min(low.Y, p.Y),
                   std::min(low.Z, p.Z)};
            high = {std::max(high.X, p.X), std::max(high.Y, p.Y),
                    std::max(high.Z, p.Z)};
          }
          const Vector3 n = Cross(Minus(tri.B, tri.A), Minus(tri.C, tri.A));
          area += 0.5 * std::sqrt(Dot(n, n));
        }
      });
    }
  }
  const double extent =
      std::max({high.X - low.X, high.Y - low.Y, high.Z - low.Z, 1e-300});
  // A surface clustered on cells of side h keeps about two triangles a
  // cell it crosses, and a cubic grid has it cross about area / h² of them,
  // a little more where it lies slanted: start at the side that leaves
  // room for that, so that one pass mostly does, and coarsen by a fifth
  // until it fits.
  double cell = std::max(extent / double(Keys::kMaxIndex),
                         std::sqrt(2.2 * area / double(max_triangles)));
  while (!run(Keys(low, cell))) cell *= 1.25;
  result.cell = cell;
  return result;
}

}  // namespace tarvenholm
