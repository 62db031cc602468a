// When a position counts as neutral rather than unstable. A faceted body
// that is neutral in theory (a sphere, a cylinder about its axis) shows a
// small metacentric height of either sign, left by its facets: the
// waterplane of a polygon is not the circle's. One rule serves the free
// solver's stability test and the notes of the float: a GM within the
// largest GM the faceting alone can produce is neutral, not negative.

#ifndef TARVENHOLM_HYDROSTATICS_NEUTRAL_H_
#define TARVENHOLM_HYDROSTATICS_NEUTRAL_H_

#include <cstddef>
#include <unordered_map>

#include "base/geometry.h"

namespace tarvenholm {

// Neighbouring facets whose normals turn by more than this (rad) meet at a
// corner of the form (a chine, a box's edge), which faceting does not make.
inline constexpr double kSmoothTurn = 0.35;  // 20°

// The largest GM (m) the faceting of closed meshes can produce: the
// largest sagitta of a facet, w θ / 8 over every edge two facets share, θ
// the turn of their normals (at most kSmoothTurn; its sine, within 2% of
// it there) and w the wider one's width across the edge. A polygon of N sides
// inscribed in a circle of radius R has facets w = 2R sin(π/N) wide turning by
// θ = 2π/N, and a sagitta of R (1 - cos(π/N)) ≈ w θ / 8; the metacentre of the
// polygon lies off the circle's centre by about that much. Fed the triangles of
// each mesh in turn, in the pass that reads them for something else.
class FacetingBound {
 public:
  // The triangles that follow are another mesh's.
  void StartMesh();
  void Add(const Triangle& triangle);
  // Takes in what `part` found in other triangles of the same mesh (a
  // slice of it read on another thread): its bound, and the edges it saw
  // once, paired here with this one's.
  void Merge(const FacetingBound& part);
  // The bound so far, at least a billionth of `size` (m) for the rounding
  // of the sums.
  double Gm(double size) const;

 private:
  struct Edge {
    Vector3 a, b;  // the lesser end first
    bool operator==(const Edge& o) const;
  };
  struct EdgeHash {
    size_t operator()(const Edge& e) const;
  };
  // The first facet seen on an edge: its unit normal and its width across
  // the edge.
  struct Side {
    Vector3 normal;
    double width = 0;
  };
  // Pairs `side`, a facet's on edge `key`, with the facet seen before on it,
  // else keeps it until the edge's other facet comes.
  void Pair(const Edge& key, const Side& side);

  std::unordered_map<Edge, Side, EdgeHash> open_;
  double largest_ = 0;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_NEUTRAL_H_
