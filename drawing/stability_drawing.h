// The drawing of a righting-lever (GZ) curve: the lever against the heel,
// the tangent of the initial metacentric height at upright, the mark of one
// radian (57.3°), the maximum, and the limits of the intact-stability
// criteria, as an SVG 1.1 document. A pure function of the figures handed
// in: nothing is computed from geometry here.

#ifndef TARVENHOLM_DRAWING_STABILITY_DRAWING_H_
#define TARVENHOLM_DRAWING_STABILITY_DRAWING_H_

#include <optional>
#include <string>
#include <vector>

#include "drawing/svg_drawing.h"

namespace tarvenholm {

struct LeverPoint {
  double heel_deg = 0;
  double gz = 0;  // metres
};

// A criterion as the legend lists it: "NAME: required R, attained A" in
// the report's units, and its verdict.
struct DrawnCriterion {
  std::string text;
  bool passed = false;
};

struct StabilityDrawingInput {
  // The curve, sorted by heel, drawn as a line through the points.
  std::vector<LeverPoint> curve;
  double initial_gm = 0;  // metres, the slope at upright per radian
  // The lever at upright, where GM's tangent starts: 0 for a body resting
  // upright, not for one loaded off its centre plane.
  double upright_gz = 0;
  // The largest lever of the starboard side (or of the curve), and where
  // it vanishes; the same of the port side on a curve with both.
  std::optional<LeverPoint> maximum;
  std::optional<double> vanishing_deg;
  std::optional<LeverPoint> port_maximum;
  std::optional<double> port_vanishing_deg;
  // The downflooding angle, when given; the areas' limit is 40° or it,
  // whichever is less.
  std::optional<double> downflooding_deg;
  std::vector<DrawnCriterion> criteria;
};

// Returns the SVG document. Heel runs across in degrees, the lever up in
// `units`. Elements carry ids: "gz-curve" (a polyline), "gm-tangent",
// "radian-mark", "max-gz" (placed by transform="translate(X,Y)"),
// "vanishing" ("port-max-gz" and "port-vanishing" for the port side),
// "limit-25", "limit-30", "limit-40" or "limit-downflooding", and
// "limit-gz" (0.20 m from 30° on); each carries its label, placed clear of
// the lines and of the other labels. The legend below names the lines and
// lists the criteria with their verdicts. Numbers use '.'
// whatever the locale. Raises nothing; an empty curve draws the axes only.
std::string DrawStabilitySvg(const StabilityDrawingInput& input,
                             const DrawingUnits& units);

}  // namespace tarvenholm

#endif  // TARVENHOLM_DRAWING_STABILITY_DRAWING_H_
