// The figures of a closed triangle mesh: volume, centroid and area by the
// divergence theorem (signed tetrahedra from the first vertex, with
// compensated sums), when asked its second moments in the same sums, and
// the closed-surface rule: every edge is run as often in one direction as
// in the other (an edge may be shared by more than two triangles, which a
// note counts), no shell is written twice (its every triangle repeating an
// earlier one; shells that share a face are allowed and noted), and the
// volume is positive.
// Degenerate (zero-area) triangles are allowed and counted in a note.
//
// MeshMeasure takes the triangles one at a time and checks them exactly in
// memory (mesh/surface_check.h). Readers of large files feed the sums from
// their own slices instead (mesh/slice_threads.h, mesh/surface_signature.h)
// and finish with MeshMeasure::FinishSums; the sums of stretches of
// triangles combine in a fixed order, so the result does not depend on the
// number of threads.
//
// Errors are kBadInput headed by the source ("hull.stl: ..."). Points in
// messages are given in the coordinates the triangles came in (a file's own
// units), with the shortest digits that give back the stored value.

#ifndef TARVENHOLM_MESH_MESH_MEASURE_H_
#define TARVENHOLM_MESH_MESH_MEASURE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "mesh/shell_split.h"
#include "mesh/surface_check.h"

namespace tarvenholm {

// The second moments of a closed mesh, for its inertia: of the solid it
// encloses and of its surface taken as a thin skin of even thickness, in
// the coordinates of its triangles (metres). Tensors are inertia tensors
// per unit density, ∫ (|r|² 1 - r rᵀ): the moments on the diagonal, the
// products of inertia off it with their minus sign (Ixy = -∫ x y), about
// the centre of what they integrate. Each is exact for the polyhedron.
struct MeshSecondMoments {
  // The enclosed solid: negative, with its tensor, for a mesh wound
  // inward (the ratio of the two is the same either way).
  double volume = 0;         // m³
  Vector3 centroid;          // the centre of the volume
  Tensor3 volume_inertia{};  // m⁵, about `centroid`
  double area = 0;           // m²
  Vector3 area_centroid;     // the centre of the surface
  Tensor3 area_inertia{};    // m⁴, about `area_centroid`
};

// Whether every figure of `moments` is a finite number.
bool IsFinite(const MeshSecondMoments& moments);

// The figures of a closed, outward-wound triangle mesh, in metres.
struct MeshProperties {
  double volume = 0;
  Vector3 centroid;  // the centre of the enclosed volume
  double area = 0;
  int64_t triangles = 0;
  // Edges shared by more than two triangles, and triangles of no area.
  int64_t shared_edges = 0;
  // The closed surfaces the mesh is made of, counted when it has a repeated
  // triangle or an edge shared by more than two triangles (where shells can
  // share faces or edges); 0 when not counted.
  int64_t shells = 0;
  int64_t degenerate_triangles = 0;
  // What the user should know about an accepted mesh, each headed by the
  // source ("hull.stl: the mesh is closed but not manifold: ...").
  std::vector<std::string> notes;
  // When the measure was asked for them (MeshOptions::second_moments).
  std::optional<MeshSecondMoments> second_moments;
  // When asked (MeshOptions::extremes) and the reader gathered them in its
  // pass: the corners, lowest and highest, of the box of the vertices, in
  // metres as the reader gives the triangles; empty otherwise.
  std::vector<Vector3> extremes;
};

struct MeshOptions {
  // The memory, in bytes, that a reader's closed-surface check may hold in
  // tables; a larger mesh is checked in several passes over its file.
  int64_t check_memory = int64_t{64} << 20;
  // The threads that measure a file in fixed slices, the calling thread
  // included; 0 or 1 is the calling thread alone. The slices and the order
  // in which their sums combine do not depend on the count, so neither
  // does the result.
  int threads = 1;
  // When set, told the fraction of a file measured so far, always on the
  // calling thread.
  std::function<void(double fraction)> progress;
  // Whether to gather the second moments too, in the same pass.
  bool second_moments = false;
  // Whether to gather the box of the vertices too, in the same pass.
  bool extremes = false;
};

// How the coordinates of the triangles were stored, for messages: as
// single-precision numbers (binary STL) or as doubles.
enum class StoredPrecision { kDouble, kSingle };

// The text of a point in messages: "(1, 0.45, -2)".
std::string PointText(const Vector3& v, StoredPrecision precision);

// Raises kBadInput for a fault of the edges the exact check found (an open
// or inconsistently oriented surface); returns otherwise.
void RaiseSurfaceFaults(const std::string& source,
                        const SurfaceFindings& findings,
                        StoredPrecision precision);

// Whether the shells of a closed surface with these findings need to be
// split to judge it: it has a repeated triangle or a shared edge.
bool NeedsShellSplit(const SurfaceFindings& findings);

// What the checks found of an accepted surface, for its figures and notes.
struct SurfaceShape {
  int64_t shared_edges = 0;
  ShellFindings shells;  // all 0 when the shells were not split
};

// Raises kBadInput when a shell of the mesh of `triangles` triangles is
// written twice; returns the shape otherwise.
SurfaceShape JudgeShells(const std::string& source,
                         const SurfaceFindings& findings,
                         const ShellFindings& shells, int64_t triangles);

// Accumulates volume, centroid and area of a triangle stream and checks the
// surface exactly. `source` heads every message ("hull.stl"); the triangles
// are given in their own units and multiplied by `scale` (metres per unit)
// for the figures.
class MeshMeasure {
 public:
  // With `second_moments`, Finish gives them too.
  explicit MeshMeasure(std::string source, double scale = 1,
                       StoredPrecision precision = StoredPrecision::kDouble,
                       bool second_moments = false);

  // Raises kBadInput naming the triangle when a coordinate is NaN or
  // infinite.
  void Add(const Triangle& triangle);
  // Raises kBadInput when there are no triangles, the surface is open or
  // inconsistently oriented, a shell is written twice, the mesh is inside out
  // (negative volume) or encloses no volume.
  MeshProperties Finish();

  struct Sum {
    double sum = 0;
    double compensation = 0;
    void Add(double value);
    void Add(const Sum& other);
    double Value() const { return sum + compensation; }
  };
  // The running sums of a stretch of triangles, all measured from the same
  // origin. Stretches combine in file order.
  struct Sums {
    Sum volume6, cx, cy, cz, area2;
    int64_t degenerate = 0;
    // Gathered only when `second_moments`: the terms of
    // mesh_terms::AddSecondMomentTerms.
    bool second_moments = false;
    Sum solid[6], skin_first[3], skin[6];
    void Add(const Sums& other);
    // Adds the triangle a, b, c, its vertices given from the origin of the
    // sums.
    void AddMeasures(const Vector3& a, const Vector3& b, const Vector3& c);
  };

  // The second moments of sums taken from `origin` with `second_moments`
  // set.
  static MeshSecondMoments SecondMoments(const Vector3& origin,
                                         const Sums& sums);

  static bool Finite(const Triangle& triangle);

  // The figures of `count` triangles whose sums, all taken from `origin`,
  // were gathered elsewhere (slice by slice, combined in order), their
  // surface checked and found of `shape`. Raises as Finish does for what the
  // sums show.
  static MeshProperties FinishSums(const std::string& source,
                                   const Vector3& origin, const Sums& sums,
                                   int64_t count, const SurfaceShape& shape);

 private:
  [[noreturn]] void Fail(const std::string& what) const;

  std::string source_;
  double scale_;
  StoredPrecision precision_;
  int64_t count_ = 0;
  Vector3 origin_;
  Sums sums_;
  SurfaceCheck check_;
  ShellSplit shells_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_MESH_MEASURE_H_
