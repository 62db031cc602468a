// The drawing set-up `measure --svg` and `float --svg` share: each measured
// body drawn from its placed triangles, or as its centroid alone when it has
// none, and the scale written in the report's unit set and decimals.

#ifndef TARVENHOLM_CLI_BODY_DRAWING_H_
#define TARVENHOLM_CLI_BODY_DRAWING_H_

#include <cstdint>
#include <string>

#include "base/geometry.h"
#include "drawing/svg_drawing.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// The body named `name`: the vertices of `placed` (assembly coordinates)
// that may be corners of its outline (drawing/outline_points.h), or
// `centroid` when `placed` is empty or null.
DrawingBody BodyOutline(const std::string& name, const TriangleList& placed,
                        const Vector3& centroid);
// The same from a source read in one pass, its slices shared by `threads`
// threads (0: one a processor). Raises the source's errors.
DrawingBody BodyOutline(const std::string& name, const TriangleSource* placed,
                        const Vector3& centroid, int threads = 0);

// The SVG document of `drawing`, its lengths in unit set `units_index` with
// `decimals` places and a point whatever the locale.
std::string BodyDrawingSvg(const DrawingInput& drawing, int16_t units_index,
                           int16_t decimals);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_BODY_DRAWING_H_
