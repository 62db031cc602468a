// The part of closed triangle geometry below a plane of any orientation:
// the integrals a floating body needs at one waterplane (submerged volume
// and its first moments, the waterplane section's area and moments, the
// wetted area), for a batch of planes at a time. Free floating, hydrostatic
// tables and stability curves all evaluate their planes here.
//
// Each plane has its own frame: x and y along it, w the height above it,
// the water below (w < 0). The integrals are taken in that frame, about the
// plane's origin: a level plane's frame is the earth's, with the origin on
// the plane, so the integrals of a heeled and trimmed body come out in the
// earth frame directly. Choose an origin near the geometry; the second
// moments lose precision far from it.
//
// Every integral is a sum over triangles. Each triangle is clipped to the
// water side (mesh/plane_clip.h: a vertex on the plane counts as dry) and
// the divergence theorem is applied with fields that vanish on the plane,
// so the cut face never has to be built; the section comes from the
// segments where triangles cross the plane, by Green's theorem. The results
// are exact for the polyhedron and additive: over triangles, over bodies,
// and over slices combined in order.
//
// A pass shares the sources' slices among threads and combines each
// slice's sums in slice order, so the bits do not depend on the thread
// count. Many planes of one normal are taken together: each triangle finds
// by binary search the planes it straddles, which clip it, and the planes
// it lies wholly below, which take it through sums polynomial in the
// plane's offset, so a table of a hundred drafts costs little more than
// one. Planes of other normals, taken one by one, skip a block of
// triangles whose box lies above them and take a block whose box lies
// below them through such sums, kept for every normal at once. Narrowing
// folds the triangles wholly below a band of heights into such sums for
// good and drops those above it.

#ifndef TARVENHOLM_HYDROSTATICS_PLANE_INTEGRALS_H_
#define TARVENHOLM_HYDROSTATICS_PLANE_INTEGRALS_H_

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "base/geometry.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// A plane with its frame, in the geometry's coordinates: Origin lies on
// it, U and V run along it and N is its unit normal out of the water, with
// U × V = N. A point p lies at x = U·(p - Origin), y = V·(p - Origin) along
// the plane and w = N·(p - Origin) above it.
struct WaterPlane {
  Vector3 Origin;
  Vector3 U{1, 0, 0};
  Vector3 V{0, 1, 0};
  Vector3 N{0, 0, 1};

  // The level plane z = `z`, its origin at (x, y, z).
  static WaterPlane Level(double z, double x = 0, double y = 0);

  // A point's coordinates in the plane's frame, and back.
  Vector3 ToPlane(const Vector3& p) const;
  Vector3 FromPlane(const Vector3& q) const;
};

// Integrals over what lies below one plane, in the plane's frame (x, y, w).
struct PlaneIntegrals {
  double Volume = 0;  // ∫ dV
  double Vx = 0;      // ∫ x dV
  double Vy = 0;      // ∫ y dV
  double Vw = 0;      // ∫ w dV
  // Over the section the plane cuts, the waterplane.
  double Area = 0;  // ∫ dA
  double Ax = 0;    // ∫ x dA
  double Ay = 0;    // ∫ y dA
  double Axx = 0;   // ∫ x² dA
  double Ayy = 0;   // ∫ y² dA
  double Axy = 0;   // ∫ x y dA
  // The extent of the section along the plane: the smallest and largest x
  // and y of the points where the surface crosses it (the waterline's
  // length and breadth); infinite, lowest above highest, when nothing
  // crosses.
  double MinX = kNoExtent;
  double MaxX = -kNoExtent;
  double MinY = kNoExtent;
  double MaxY = -kNoExtent;
  // The area of the surface below the plane.
  double WettedArea = 0;

  static constexpr double kNoExtent = std::numeric_limits<double>::infinity();

  void Add(const PlaneIntegrals& other);
  // Adds `volume` at `point` (plane coordinates) as wholly submerged: a
  // volume known only by its centroid. It adds no section.
  void AddVolume(double volume, const Vector3& point);
};

// The integrals below the plane of one triangle (a, b, c in the geometry's
// coordinates, wound outward) added to `sums`.
void AddTriangleBelow(const WaterPlane& plane, const Triangle& triangle,
                      PlaneIntegrals& sums);

// Evaluates batches of planes over a fixed set of closed, outward-oriented
// meshes. Each call to Evaluate reads every source once, whatever the
// number of planes, so a caller that needs many planes (a table of drafts,
// the angles of a stability curve, the steps of a solver) gives them
// together. The sources must outlive the evaluator.
class PlaneEvaluator {
 public:
  // `threads` share the slices of each pass (at least 1); the results do
  // not depend on it.
  explicit PlaneEvaluator(std::vector<const TriangleSource*> sources,
                          int threads = 1);
  ~PlaneEvaluator();
  PlaneEvaluator(PlaneEvaluator&&) noexcept;
  PlaneEvaluator& operator=(PlaneEvaluator&&) noexcept;

  // The integrals over all sources below each plane, in the planes' order.
  std::vector<PlaneIntegrals> Evaluate(const std::vector<WaterPlane>& planes);
  PlaneIntegrals Evaluate(const WaterPlane& plane);

  // A promise that every later plane has the unit normal `normal` and lies
  // between heights `lo` and `hi` along it (N·Origin in [lo, hi]). The
  // evaluator may then fold the triangles wholly below `lo` into a running
  // sum and drop those wholly above `hi`, so later passes touch only the
  // triangles that may straddle a plane; the results stay the same up to
  // the rounding of the sums' order. Each call may only narrow the last.
  void Narrow(const Vector3& normal, double lo, double hi);

  int Passes() const { return passes_; }
  // The triangles the last pass read and evaluated: every triangle before
  // the first narrowing, then only those that may straddle a promised plane.
  size_t TrianglesLastPass() const { return last_pass_triangles_; }
  // Whether the triangles that may straddle are held in memory, so later
  // passes no longer read the sources.
  bool HoldsStraddling() const { return held_ != nullptr; }

  // At most this many straddling triangles are copied into memory; past it
  // each pass reads the sources again and skips the rest.
  static constexpr size_t kHeldLimit = size_t{1} << 18;

  // Sums, about a reference point, over triangles wholly below every plane
  // of one normal: the integrals below any such plane are polynomial in its
  // offset from them.
  struct FoldSums {
    double n = 0;       // Σ ν, ν = the area vector (twice) along the normal
    double s[3] = {};   // Σ ν S, S the sum of the three vertices
    double m[6] = {};   // Σ ν (Σ p pᵀ + S Sᵀ): xx, yy, zz, xy, xz, yz
    double wetted = 0;  // Σ triangle areas

    void Add(const FoldSums& other);
  };

 private:
  struct Band {
    Vector3 normal;
    double lo = 0;
    double hi = 0;
  };
  struct Group;
  struct Held;
  struct SlicePart;

  bool Accepts(const std::vector<WaterPlane>& planes, const Band& band) const;
  std::vector<PlaneIntegrals> Pass(const std::vector<WaterPlane>& planes,
                                   bool narrowed);
  void Reset();

  std::vector<const TriangleSource*> sources_;
  int threads_;
  int passes_ = 0;
  size_t last_pass_triangles_ = 0;
  // The band the folded sums and the held copy stand for, and one promised
  // since, applied by the next pass.
  std::optional<Band> band_;
  std::optional<Band> pending_;
  Vector3 fold_origin_;
  FoldSums folded_;
  std::unique_ptr<Held> held_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_PLANE_INTEGRALS_H_
