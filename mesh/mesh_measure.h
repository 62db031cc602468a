// The figures of a closed triangle mesh in one pass: volume, centroid and
// area by the divergence theorem (signed tetrahedra from the first vertex,
// with compensated sums), and the check that the surface is closed and
// consistently oriented. Up to a limit the check is exact and names a
// triangle; beyond it, an order-independent signature over the directed
// edges keeps memory constant. Only running sums are kept (plus the exact
// check's tables, bounded by the limit).
//
// The sums of stretches of triangles combine in a fixed order, so a reader
// may measure slices of a file on several threads (mesh/slice_threads.h)
// and combine their sums with MeshMeasure::FinishSums.
//
// Errors are kBadInput headed by the source ("hull.stl: ...").

#ifndef TARVENHOLM_MESH_MESH_MEASURE_H_
#define TARVENHOLM_MESH_MESH_MEASURE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/geometry.h"

namespace tarvenholm {

// The figures of a closed, outward-wound triangle mesh, in metres.
struct MeshProperties {
  double volume = 0;
  Vector3 centroid;  // the centre of the enclosed volume
  double area = 0;
  int64_t triangles = 0;
};

struct MeshOptions {
  // Up to this many triangles the closed-surface check is exact: every
  // directed edge must be matched by exactly one opposite edge, and a
  // failure names a triangle. Beyond it the check keeps constant memory: an
  // order-independent signature over the directed edges, which sums to zero
  // for a closed, consistently wound mesh.
  int64_t exact_check_limit = 250000;
  // A file past the exact check's limit is measured in fixed slices (of its
  // records when binary, of its lines when ASCII) by this many threads, each
  // reading its own slices; 0 is one thread a processor. The slices and the
  // order in which their sums are combined do not depend on the count, so
  // neither does the result.
  int threads = 0;
  // When set, told the fraction of such a file measured so far, always on
  // the calling thread.
  std::function<void(double fraction)> progress;
};

// Accumulates volume, centroid and area of a triangle stream in one pass
// and checks that the surface is closed and consistently oriented.
// `source` heads every message ("hull.stl").
class MeshMeasure {
 public:
  explicit MeshMeasure(std::string source, MeshOptions options = {});

  // Raises kBadInput naming the triangle when a coordinate is NaN or
  // infinite.
  void Add(const Triangle& triangle);
  // Raises kBadInput when there are no triangles, the surface is open or
  // inconsistently oriented, the mesh is inside out (negative volume) or
  // encloses no volume.
  MeshProperties Finish();

  struct Sum {
    double sum = 0;
    double compensation = 0;
    void Add(double value);
    void Add(const Sum& other);
    double Value() const { return sum + compensation; }
  };
  // A vertex's hash and two values derived from it, each a 64-bit integer;
  // equal vertices have equal hashes.
  struct VertexHash {
    uint64_t p, q, r;
  };
  // The running sums of a stretch of triangles, all measured from the same
  // origin. Stretches combine in file order.
  struct Sums {
    Sum volume6, cx, cy, cz, area2;
    // Directed-edge signature, sums modulo 2^64, so any order gives the
    // same bits: the edge from u to v adds p(u) q(v) - p(v) q(u), which its
    // reverse takes away again (and r in place of q for the second sum).
    // A closed, consistently wound surface sums to zero; a missing, flipped
    // or extra triangle leaves its (pseudo-random) area in the plane of the
    // hashes.
    uint64_t signature_a = 0;
    uint64_t signature_b = 0;
    void Add(const Triangle& triangle, const Vector3& origin);
    void Add(const Sums& other);
    // Volume, centroid and area terms of the triangle a, b, c, its vertices
    // given from the origin of the sums.
    void AddMeasures(const Vector3& a, const Vector3& b, const Vector3& c);
    // The signature terms of the triangle's three directed edges.
    void AddEdges(const VertexHash& a, const VertexHash& b,
                  const VertexHash& c);
  };

  // The hash of a vertex given as two words of its coordinates' bits.
  static VertexHash VertexHashOf(uint64_t first, uint64_t second);
  static bool Finite(const Triangle& triangle);

  // The figures of `count` triangles whose sums, all taken from `origin`,
  // were gathered elsewhere (slice by slice, combined in order); only the
  // signature checks the edges. Raises as Finish does.
  static MeshProperties FinishSums(std::string source, const Vector3& origin,
                                   const Sums& sums, int64_t count);

 private:
  struct VertexKey {
    uint64_t x, y, z;
    bool operator==(const VertexKey& other) const {
      return x == other.x && y == other.y && z == other.z;
    }
  };
  struct VertexKeyHash {
    size_t operator()(const VertexKey& key) const;
  };
  struct EdgeUse {
    uint32_t count = 0;
    uint32_t first = 0;  // 1-based triangle numbers
    uint32_t second = 0;
  };

  static VertexKey KeyOf(const Vector3& v);
  uint32_t VertexId(const Vector3& v);
  void CheckEdges() const;
  [[noreturn]] void Fail(const std::string& what) const;

  std::string source_;
  MeshOptions options_;
  int64_t count_ = 0;
  Vector3 origin_;
  Sums sums_;
  // Exact check, dropped once the count passes the limit.
  bool exact_ = true;
  std::unordered_map<VertexKey, uint32_t, VertexKeyHash> vertex_ids_;
  std::vector<Vector3> vertices_;
  std::unordered_map<uint64_t, EdgeUse> edges_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_MESH_MEASURE_H_
