#include "app/body_drawing.h"

#include "drawing/outline_points.h"
#include "report/number_format.h"
#include "report/units.h"

namespace tarvenholm {

DrawingBody BodyOutline(const std::string& name, const TriangleSource* placed,
                        const Vector3& centroid, int threads) {
  DrawingBody outline;
  outline.name = name;
  if (!placed || placed->TriangleCount() == 0) {
    outline.vertices.push_back(centroid);
    return outline;
  }
  outline.vertices = OutlinePointsOf(*placed, threads);
  return outline;
}

DrawingUnits DrawingUnitsOf(int16_t units_index, int16_t decimals) {
  const DisplayUnits display = DisplayUnitsOf(units_index);
  const double factor = display.length;
  DrawingUnits units;
  units.format = [factor, decimals](double metres) {
    return FormatNumber(metres * factor, decimals, ".");
  };
  units.name = display.word;
  units.metres_per_unit = 1 / factor;
  return units;
}

std::string BodyDrawingSvg(const DrawingInput& drawing, int16_t units_index,
                           int16_t decimals) {
  return DrawSvg(drawing, DrawingUnitsOf(units_index, decimals));
}

}  // namespace tarvenholm
