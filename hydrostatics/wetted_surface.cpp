/*
 * Moves each triangle into the waterplane's frame, clips it there and passes the wet remainder on
 * as triangles. The visiting form does all the work and the list form only collects what it hands
 * over, so both give the same pieces in the same order.
 */
#include "hydrostatics/wetted_surface.h"

#include "mesh/plane_clip.h"

namespace tarvenholm {

namespace {

Vector3 ToVector(const PlanePoint& p) { return {p.x, p.y, p.w}; }

// Tests the cross product of two edges against exactly zero, so very thin slivers are kept.
bool HasArea(const Triangle& t) {
  const double ux = t.B.X - t.A.X, uy = t.B.Y - t.A.Y, uz = t.B.Z - t.A.Z;
  const double vx = t.C.X - t.A.X, vy = t.C.Y - t.A.Y, vz = t.C.Z - t.A.Z;
  return uy * vz - uz * vy != 0 || uz * vx - ux * vz != 0 ||
         ux * vy - uy * vx != 0;
}

}  // namespace

TriangleList WettedSurface(const std::vector<const TriangleSource*>& sources,
                           const WaterPlane& plane) {
  TriangleList wetted;
  ForEachWettedTriangle(sources, plane,
                        [&](const Triangle& t) { wetted.push_back(t); });
  return wetted;
}

void ForEachWettedTriangle(const std::vector<const TriangleSource*>& sources,
                           const WaterPlane& plane,
                           const std::function<void(const Triangle&)>& take) {
  for (const TriangleSource* source : sources) {
    for (size_t slice = 0; slice < source->SliceCount(); ++slice) {
      source->VisitSlice(slice, [&](const Triangle* t, size_t count) {
        for (size_t i = 0; i < count; ++i) {
          const Vector3 a = plane.ToPlane(t[i].A);
          const Vector3 b = plane.ToPlane(t[i].B);
          const Vector3 c = plane.ToPlane(t[i].C);
          const PlanePoint v[3] = {
              {a.X, a.Y, a.Z}, {b.X, b.Y, b.Z}, {c.X, c.Y, c.Z}};
          const ClippedTriangle wet = ClipBelowPlane(v);
          if (wet.below == 0) continue;
          // Splits the clipped polygon into a fan from corner 0, which keeps its winding: four
          // corners give (0, 1, 2) and (0, 2, 3), three give one triangle.
          for (int k = 1; k + 1 < wet.count; ++k) {
            const Triangle piece{ToVector(wet.polygon[0]),
                                 ToVector(wet.polygon[k]),
                                 ToVector(wet.polygon[k + 1])};
            if (HasArea(piece)) take(piece);
          }
        }
      });
    }
  }
}

}  // namespace tarvenholm
