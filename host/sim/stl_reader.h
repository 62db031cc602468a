// STL meshes, binary and ASCII, read as a stream: the file is read in fixed
// slices and never held whole, and nothing is allocated from a count the
// file declares. MeasureStl keeps only running sums (plus the edge check's
// tables, bounded below); ReadStl also hands the triangles on.
//
// A file whose size is 84 + 50 n, where n is the little-endian count in bytes
// 80 to 83, is binary whatever its header says; otherwise a file that begins
// with "solid" is ASCII; anything else is an error.
//
// Errors are kBadInput with the path, the place (line, triangle, counted from
// 1) and what is wrong, or kIo when the file cannot be read.

#ifndef TARVENHOLM_HOST_SIM_STL_READER_H_
#define TARVENHOLM_HOST_SIM_STL_READER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/geometry.h"

namespace tarvenholm {

enum class LengthUnit { kMetre, kMillimetre, kInch };

// Metres per unit: 1, 0.001, 0.0254.
double LengthUnitScale(LengthUnit unit);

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

// Accumulates volume, centroid and area of a triangle stream in one pass,
// by the divergence theorem (signed tetrahedra from the first vertex, with
// compensated sums), and checks that the surface is closed and consistently
// oriented. `source` heads every message ("hull.stl").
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

 private:
  friend MeshProperties MeasureStl(const std::string& path, LengthUnit unit,
                                   const MeshOptions& options);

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
  // The hash of a vertex given as two words of its coordinates' bits.
  static VertexHash VertexHashOf(uint64_t first, uint64_t second);
  static bool Finite(const Triangle& triangle);
  // Measures the `count` records of a binary file in fixed slices on
  // several threads; only the signature checks the edges.
  static MeshProperties MeasureBinarySlices(const std::string& path,
                                            uint64_t count, double scale,
                                            const MeshOptions& options);
  // Adds the `count` binary records at `records` to `sums`; false, with
  // the sums incomplete, at a record with a coordinate that is not finite.
  static bool MeasureRecords(const unsigned char* records, size_t count,
                             double scale, const Vector3& origin, Sums& sums);
  // Measures a large ASCII file of `size` bytes in fixed slices on several
  // threads, with the signature only, into `result`. False, with nothing
  // measured, when the file must be read in order instead: a slice does not
  // parse (the reader in order then words the error), a slice runs on too
  // far, or the mesh turns out small enough for the exact check.
  static bool MeasureAsciiSlices(const std::string& path, uint64_t size,
                                 double scale, const MeshOptions& options,
                                 MeshProperties& result);
  // Adds the triangles of the ASCII text from `begin` to `end` to `sums`
  // and counts them in `triangles`. `first`: the text opens the file (with
  // "solid"); `last`: it closes it. False when the text departs from the
  // grammar, holds a coordinate that is not finite, or ends anywhere but
  // between two triangles (or, for the last, after "endsolid").
  static bool MeasureAsciiSlice(const char* begin, const char* end, bool first,
                                bool last, double scale, const Vector3& origin,
                                Sums& sums, uint64_t& triangles);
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

// Calls `visit` with each triangle of the file in file order, its vertices
// multiplied by `scale`, and its 1-based number.
void ReadStlTriangles(
    const std::string& path, double scale,
    const std::function<void(const Triangle&, int64_t number)>& visit);

// Measures the mesh in the file without keeping its triangles. A large
// file, binary or ASCII, is read in slices by several threads
// (MeshOptions::threads).
MeshProperties MeasureStl(const std::string& path, LengthUnit unit,
                          const MeshOptions& options = {});

struct StlMesh {
  TriangleList triangles;
  MeshProperties properties;
};

// Reads and measures the mesh, keeping its triangles (in metres).
StlMesh ReadStl(const std::string& path, LengthUnit unit,
                const MeshOptions& options = {});

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_SIM_STL_READER_H_
