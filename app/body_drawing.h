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

// The body named `name`: the vertices of `placed` (assembly coordinates)
// that may be corners of its outline (drawing/outline_points.h), read in
// one pass with its slices shared by `threads` threads, or `centroid` when
// `placed` is empty or null. Raises the source's errors.
DrawingBody BodyOutline(const std::string& name, const TriangleSource* placed,
                        const Vector3& centroid, int threads);

// Traces the outline of each body of `drawing` in every view from its
// triangles, `sources[i]` for body i (in the drawing's coordinates; null
// for a body drawn as a point), at half a pixel of the drawing's scale, in
// one more pass over each with its slices shared by `threads` threads.
// Raises the sources' errors.
void TraceBodyOutlines(DrawingInput& drawing,
                       const std::vector<const TriangleSource*>& sources,
                       int threads);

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
