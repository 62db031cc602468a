#include "mesh/plane_clip.h"

namespace tarvenholm {

namespace {

// The point where the edge from a vertex below the plane to one above meets
// the plane. It is always computed from the end below, so the two triangles
// sharing an edge find the very same point, and the cut segments join
// exactly.
PlanePoint Crossing(const PlanePoint& below, const PlanePoint& above) {
  if (above.w == 0) return above;
  const double t = below.w / (below.w - above.w);  // below.w < 0 <= above.w
  return {below.x + t * (above.x - below.x), below.y + t * (above.y - below.y),
          0};
}

}  // namespace

ClippedTriangle ClipBelowPlane(const PlanePoint (&v)[3]) {
  ClippedTriangle clipped;
  const bool below[3] = {v[0].w < 0, v[1].w < 0, v[2].w < 0};
  clipped.below = below[0] + below[1] + below[2];
  if (clipped.below == 0) return clipped;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    if (below[i]) clipped.polygon[clipped.count++] = v[i];
    if (below[i] && !below[j]) {
      clipped.exit = Crossing(v[i], v[j]);
      clipped.polygon[clipped.count++] = clipped.exit;
    } else if (!below[i] && below[j]) {
      clipped.entry = Crossing(v[j], v[i]);
      clipped.polygon[clipped.count++] = clipped.entry;
    }
  }
  return clipped;
}

}  // namespace tarvenholm
