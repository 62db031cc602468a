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

std::string DrawingNumber(double value, int16_t decimals) {
  std::string text = FormatNumber(value, decimals, ".");
  const size_t digits = text.find_first_not_of('-');
  if (digits < text.size() && text[digits] == '.') text.insert(digits, "0");
  return text;
}

DrawingUnits DrawingUnitsOf(int16_t units_index, int16_t decimals) {
  const DisplayUnits display = DisplayUnitsOf(units_index);
  const double factor = display.length;
  DrawingUnits units;
  units.format = [factor, decimals](double metres) {
    return DrawingNumber(metres * factor, decimals);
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
