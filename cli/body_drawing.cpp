/*
 * Turns a body's placed triangles into drawing vertices, with the centroid standing in when there
 * are none, and renders a drawing as SVG with lengths converted from metres to the chosen unit
 * set.
 */
#include "cli/body_drawing.h"

#include "report/number_format.h"
#include "report/units.h"

namespace tarvenholm {

DrawingBody BodyOutline(const std::string& name, const TriangleList& placed,
                        const Vector3& centroid) {
  DrawingBody outline;
  outline.name = name;
  if (placed.empty()) {
    outline.vertices.push_back(centroid);
    return outline;
  }
  outline.vertices.reserve(placed.size() * 3);
  for (const Triangle& t : placed) {
    outline.vertices.push_back(t.A);
    outline.vertices.push_back(t.B);
    outline.vertices.push_back(t.C);
  }
  return outline;
}

std::string BodyDrawingSvg(const DrawingInput& drawing, int16_t units_index,
                           int16_t decimals) {
  const DisplayUnits display = DisplayUnitsOf(units_index);
  const double factor = display.length;
  DrawingUnits units;
  units.format = [factor, decimals](double metres) {
    return FormatNumber(metres * factor, decimals, ".");
  };
  units.name = display.word;
  // The inverse of the factor `format` multiplies by: a factor of 1000 units per metre gives 0.001
  // metres per unit.
  units.metres_per_unit = 1 / factor;
  return DrawSvg(drawing, units);
}

}  // namespace tarvenholm
