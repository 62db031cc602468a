#include "app/body_drawing.h"

#include <algorithm>

#include "drawing/outline_points.h"
#include "drawing/silhouette.h"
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

void TraceBodyOutlines(DrawingInput& drawing,
                       const std::vector<const TriangleSource*>& sources,
                       int threads) {
  const double cell = 0.5 / DrawingScale(drawing);
  for (size_t b = 0; b < drawing.bodies.size() && b < sources.size(); ++b) {
    DrawingBody& body = drawing.bodies[b];
    if (!sources[b] || sources[b]->TriangleCount() == 0 ||
        body.vertices.empty())
      continue;
    Vector3 lo = body.vertices.front(), hi = lo;
    for (const Vector3& p : body.vertices) {
      lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
      hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
    }
    body.outlines = TraceOutlines(*sources[b], lo, hi, cell, threads);
  }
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
