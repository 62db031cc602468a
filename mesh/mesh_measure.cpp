#include "mesh/mesh_measure.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/error.h"
#include "mesh/triangle_terms.h"

namespace tarvenholm {

namespace {

using mesh_terms::AddEdgeTerms;
using mesh_terms::AddTriangleTerms;
using mesh_terms::Sub;

std::string Number(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string Point(const Vector3& v) {
  return "(" + Number(v.X) + ", " + Number(v.Y) + ", " + Number(v.Z) + ")";
}

uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace

void MeshMeasure::Sum::Add(double value) {
  // A compensated sum: keeps the low-order bits that a long sum of terms of
  // mixed sign would otherwise lose. The error of each addition is found
  // exactly and without a branch (Knuth's two-sum), the same value that
  // Neumaier's comparison of magnitudes gives.
  const double t = sum + value;
  const double value_part = t - sum;
  const double sum_part = t - value_part;
  compensation += (sum - sum_part) + (value - value_part);
  sum = t;
}

size_t MeshMeasure::VertexKeyHash::operator()(const VertexKey& key) const {
  return static_cast<size_t>(Mix(key.x ^ Mix(key.y ^ Mix(key.z))));
}

MeshMeasure::MeshMeasure(std::string source, MeshOptions options)
    : source_(std::move(source)), options_(options) {}

MeshMeasure::VertexKey MeshMeasure::KeyOf(const Vector3& v) {
  // Adding 0 turns -0 into +0, so equal coordinates have equal bits.
  const double x = v.X + 0.0, y = v.Y + 0.0, z = v.Z + 0.0;
  VertexKey key;
  std::memcpy(&key.x, &x, sizeof x);
  std::memcpy(&key.y, &y, sizeof y);
  std::memcpy(&key.z, &z, sizeof z);
  return key;
}

uint32_t MeshMeasure::VertexId(const Vector3& v) {
  auto [it, added] =
      vertex_ids_.emplace(KeyOf(v), static_cast<uint32_t>(vertices_.size()));
  if (added) vertices_.push_back(v);
  return it->second;
}

void MeshMeasure::Fail(const std::string& what) const {
  throw Error(ErrorKind::kBadInput, source_ + ": " + what);
}

void MeshMeasure::Sum::Add(const Sum& other) {
  Add(other.sum);
  Add(other.compensation);
}

bool MeshMeasure::Finite(const Triangle& triangle) {
  for (const Vector3* p : {&triangle.A, &triangle.B, &triangle.C}) {
    if (!std::isfinite(p->X) || !std::isfinite(p->Y) || !std::isfinite(p->Z)) {
      return false;
    }
  }
  return true;
}

void MeshMeasure::Sums::Add(const Triangle& triangle, const Vector3& origin) {
  AddMeasures(Sub(triangle.A, origin), Sub(triangle.B, origin),
              Sub(triangle.C, origin));
  const VertexKey ka = KeyOf(triangle.A), kb = KeyOf(triangle.B),
                  kc = KeyOf(triangle.C);
  AddEdges(VertexHashOf(ka.x, ka.y ^ Mix(ka.z)),
           VertexHashOf(kb.x, kb.y ^ Mix(kb.z)),
           VertexHashOf(kc.x, kc.y ^ Mix(kc.z)));
}

MeshMeasure::VertexHash MeshMeasure::VertexHashOf(uint64_t first,
                                                  uint64_t second) {
  // The odd multiplier spreads the second word over all 64 bits, one to
  // one, before the two are mixed together.
  const uint64_t h = Mix(first ^ (second * 0x9e3779b97f4a7c15ull));
  // Products of h with a xor-shift of itself: not linear in h, so the
  // p q - q p terms of an edge do not vanish.
  return {h, (h ^ (h >> 29)) * 0xd6e8feb86659fd93ull,
          (h ^ (h >> 32)) * 0xa0761d6478bd642full};
}

void MeshMeasure::Sums::AddMeasures(const Vector3& a, const Vector3& b,
                                    const Vector3& c) {
  AddTriangleTerms(a, b, c, volume6, cx, cy, cz, area2);
}

void MeshMeasure::Sums::AddEdges(const VertexHash& a, const VertexHash& b,
                                 const VertexHash& c) {
  AddEdgeTerms(a, b, c, signature_a, signature_b);
}

void MeshMeasure::Sums::Add(const Sums& other) {
  volume6.Add(other.volume6);
  cx.Add(other.cx);
  cy.Add(other.cy);
  cz.Add(other.cz);
  area2.Add(other.area2);
  signature_a += other.signature_a;
  signature_b += other.signature_b;
}

void MeshMeasure::Add(const Triangle& triangle) {
  ++count_;
  if (!Finite(triangle)) {
    Fail("triangle " + std::to_string(count_) +
         " has a coordinate that is not a finite number.");
  }
  if (count_ == 1) origin_ = triangle.A;
  sums_.Add(triangle, origin_);

  if (exact_ && count_ > options_.exact_check_limit) {
    exact_ = false;
    decltype(vertex_ids_)().swap(vertex_ids_);
    decltype(vertices_)().swap(vertices_);
    decltype(edges_)().swap(edges_);
  }
  if (!exact_) return;
  const Vector3* v[3] = {&triangle.A, &triangle.B, &triangle.C};
  const uint32_t ids[3] = {VertexId(*v[0]), VertexId(*v[1]), VertexId(*v[2])};
  for (int i = 0; i < 3; ++i) {
    const uint32_t from = ids[i], to = ids[(i + 1) % 3];
    if (from == to) continue;
    EdgeUse& use = edges_[uint64_t{from} << 32 | to];
    if (use.count == 0) use.first = static_cast<uint32_t>(count_);
    if (use.count == 1) use.second = static_cast<uint32_t>(count_);
    ++use.count;
  }
}

void MeshMeasure::CheckEdges() const {
  if (!exact_) {
    if (sums_.signature_a != 0 || sums_.signature_b != 0) {
      Fail(
          "the mesh is not closed and consistently oriented: its edges do "
          "not pair up.");
    }
    return;
  }
  // Report the problem met first in file order, whatever the table's order.
  const EdgeUse* twice = nullptr;
  uint64_t twice_key = 0;
  const EdgeUse* open = nullptr;
  uint64_t open_key = 0;
  for (const auto& [key, use] : edges_) {
    if (use.count > 1) {
      if (!twice || use.second < twice->second) {
        twice = &use;
        twice_key = key;
      }
      continue;
    }
    const uint64_t reverse = (key << 32) | (key >> 32);
    if (edges_.count(reverse) == 0 && (!open || use.first < open->first)) {
      open = &use;
      open_key = key;
    }
  }
  auto from = [this](uint64_t key) { return Point(vertices_[key >> 32]); };
  auto to = [this](uint64_t key) {
    return Point(vertices_[key & 0xffffffffu]);
  };
  if (twice) {
    Fail("the mesh is not consistently oriented: triangles " +
         std::to_string(twice->first) + " and " +
         std::to_string(twice->second) + " both run the edge from " +
         from(twice_key) + " to " + to(twice_key) + " in the same direction.");
  }
  if (open) {
    Fail("the mesh is not closed: the edge from " + from(open_key) + " to " +
         to(open_key) + " of triangle " + std::to_string(open->first) +
         " borders no other triangle.");
  }
}

MeshProperties MeshMeasure::Finish() {
  if (count_ == 0) Fail("the mesh has no triangles.");
  CheckEdges();
  const double volume6 = sums_.volume6.Value();
  MeshProperties result;
  result.triangles = count_;
  result.volume = volume6 / 6;
  result.area = sums_.area2.Value() / 2;
  const double cx = sums_.cx.Value(), cy = sums_.cy.Value(),
               cz = sums_.cz.Value();
  if (!std::isfinite(result.volume) || !std::isfinite(cx) ||
      !std::isfinite(cy) || !std::isfinite(cz)) {
    Fail("the mesh's coordinates are too large to measure.");
  }
  if (result.volume < 0) {
    Fail(
        "the mesh is inside out: its triangles are wound inward, so its "
        "volume is negative.");
  }
  if (result.volume == 0) Fail("the mesh encloses no volume.");
  // Each tetrahedron's centroid is a quarter of its three vertices' sum
  // (the fourth vertex is the origin of the sums).
  result.centroid = {origin_.X + cx / (4 * volume6),
                     origin_.Y + cy / (4 * volume6),
                     origin_.Z + cz / (4 * volume6)};
  return result;
}

MeshProperties MeshMeasure::FinishSums(std::string source,
                                       const Vector3& origin, const Sums& sums,
                                       int64_t count) {
  MeshMeasure total(std::move(source));
  total.exact_ = false;
  total.origin_ = origin;
  total.sums_ = sums;
  total.count_ = count;
  return total.Finish();
}

}  // namespace tarvenholm
