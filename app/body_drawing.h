// The drawing set-up that the drawings of measured and floating bodies share:
// each measured body drawn from its placed triangles, or as its centroid alone
// when it has none, and the scale written in the report's unit set and
// decimals.

#ifndef TARVENHOLM_APP_BODY_DRAWING_H_
#define TARVENHOLM_APP_BODY_DRAWING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "drawing/svg_drawing.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// A body to draw: its name, its triangles in the drawing's coordinates
// (null for a body drawn as its centroid alone) and its centroid.
struct BodyToDraw {
  std::string name;
  const TriangleSource* placed = nullptr;
  Vector3 centroid;
};

// Adds the bodies to `drawing` (its centres set): for each, the corners of
// the box of its vertices, then, at half a pixel of the drawing's scale,
// its outline traced in every view (drawing/silhouette.h), two passes over
// its triangles with their slices shared by `threads` threads. A body that
// traces no outline in some view (one within a cell or so) takes a third
// pass for the points that may be corners of its hull there
// (drawing/outline_points.h). A mesh placed by several components
// (mesh/placed_source.h) is outlined once for each distinct rotation and
// scale, and the outline moved to each place. Raises the sources' errors.
void AddDrawingBodies(DrawingInput& drawing,
                      const std::vector<BodyToDraw>& bodies, int threads);

// A number as the pictures write it: `decimals` places and a point, as the
// text has it, but with the leading zero the dialog leaves out ("0.5").
std::string DrawingNumber(double value, int16_t decimals);

// Lengths in unit set `units_index` with `decimals` places and a point
// whatever the locale, as every drawing labels them.
DrawingUnits DrawingUnitsOf(int16_t units_index, int16_t decimals);

// The SVG document of `drawing`, its lengths in unit set `units_index` with
// `decimals` places and a point whatever the locale.
std::string BodyDrawingSvg(const DrawingInput& drawing, int16_t units_index,
                           int16_t decimals);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_BODY_DRAWING_H_
