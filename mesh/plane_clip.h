// Cutting a triangle at a plane: the part of it below the plane, as a
// triangle or quadrilateral in the triangle's own order, and the two points
// where its boundary crosses the plane. Points are given in the plane's own
// coordinates: x and y along the plane, w the height above it.
//
// A vertex exactly on the plane counts as above it, as if the plane lay an
// infinitesimal distance lower. A crossing is always computed from the end
// below the plane, so two triangles sharing an edge find the very same
// point, and the cut segments of a closed mesh join exactly.

#ifndef TARVENHOLM_MESH_PLANE_CLIP_H_
#define TARVENHOLM_MESH_PLANE_CLIP_H_

namespace tarvenholm {

struct PlanePoint {
  double x;
  double y;
  double w;  // height above the plane
};

struct ClippedTriangle {
  // Vertices below the plane (w < 0): 0 (nothing below), 1, 2 or 3 (the
  // whole triangle).
  int below = 0;
  // The part below, in the triangle's order: `count` points, the triangle
  // itself or a triangle or quadrilateral ending on the plane.
  PlanePoint polygon[4] = {};
  int count = 0;
  // When 1 or 2 vertices are below: the point where the boundary, in the
  // triangle's order, leaves the part below (`exit`) and where it enters
  // it again (`entry`), both on the plane.
  PlanePoint exit = {};
  PlanePoint entry = {};
};

// The part of the triangle v[0], v[1], v[2] below the plane.
ClippedTriangle ClipBelowPlane(const PlanePoint (&v)[3]);

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_PLANE_CLIP_H_
