// The naval architect's lines of a floating body: stations (cuts across
// the ship at x = const), waterlines (level cuts at z = const) and
// buttocks (cuts along the ship at y = const), each the exact plane cut of
// the triangles (mesh/plane_clip.h's crossing segments) chained into
// polylines. Coordinates are the earth frame's: x along, y across, z up.

#ifndef TARVENHOLM_DRAWING_LINES_PLAN_H_
#define TARVENHOLM_DRAWING_LINES_PLAN_H_

#include <vector>

#include "base/geometry.h"
#include "drawing/convex_hull.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// One cut: where its plane lies along its axis, and the polylines of the
// cut in the plane's two other coordinates (a station: y, z; a waterline:
// x, y; a buttock: x, z). A polyline whose ends meet is closed.
struct LineCut {
  double at = 0;
  std::vector<std::vector<Point2>> polylines;
};

struct LinesPlan {
  std::vector<LineCut> stations;
  std::vector<LineCut> waterlines;
  std::vector<LineCut> buttocks;
  // The level of the water, drawn apart from the waterlines.
  double water_z = 0;
};

// Where the lines are taken: `stations` stations evenly from `aft_x` to
// `forward_x` (the end ones a millionth of the length inside), waterlines
// every `waterline_step` up from `keel_z` to the highest point, and
// `buttocks` buttocks a side, evenly spaced within `half_beam` of the
// centre plane y = `centre_y`.
struct LinesRequest {
  double aft_x = 0, forward_x = 0;
  int stations = 11;
  double keel_z = 0, water_z = 0, waterline_step = 0;
  double centre_y = 0, half_beam = 0;
  int buttocks = 2;
};

// The lines of the triangles of `sources` (earth frame) in one pass over
// each, as `request` asks; the highest point is that of `top_z`.
LinesPlan TakeLines(const std::vector<const TriangleSource*>& sources,
                    const LinesRequest& request, double top_z);

}  // namespace tarvenholm

#endif  // TARVENHOLM_DRAWING_LINES_PLAN_H_
