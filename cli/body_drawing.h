// The drawing set-up `measure --svg` and `float --svg` share: each measured
// body drawn from its placed triangles, or as its centroid alone when it has
// none, and the scale written in the report's unit set and decimals.

#ifndef TARVENHOLM_CLI_BODY_DRAWING_H_
#define TARVENHOLM_CLI_BODY_DRAWING_H_

#include <cstdint>
#include <string>

#include "base/geometry.h"
#include "drawing/svg_drawing.h"

namespace tarvenholm {

// The body named `name`: the vertices of `placed` (assembly coordinates),
// or `centroid` when `placed` is empty.
DrawingBody BodyOutline(const std::string& name, const TriangleList& placed,
                        const Vector3& centroid);

// The SVG document of `drawing`, its lengths in unit set `units_index` with
// `decimals` places and a point whatever the locale.
std::string BodyDrawingSvg(const DrawingInput& drawing, int16_t units_index,
                           int16_t decimals);

}  // namespace tarvenholm

#endif  // TARVENHOLM_CLI_BODY_DRAWING_H_
