// Curves of form: figures plotted against draft, each curve in a panel of
// its own with its own scale, all panels on one sheet, as an SVG 1.1
// document. Pure function of the values handed in, which are already in
// the units their labels name.

#ifndef TARVENHOLM_DRAWING_CURVES_DRAWING_H_
#define TARVENHOLM_DRAWING_CURVES_DRAWING_H_

#include <optional>
#include <string>
#include <vector>

#include "drawing/lines_plan.h"

namespace tarvenholm {

struct Curve {
  std::string name;  // "Displacement"
  std::string unit;  // "t"; empty for a pure number
  // One value a draft; absent where the figure is (a draft with no
  // waterplane), which breaks the curve.
  std::vector<std::optional<double>> values;
};

struct CurvesInput {
  std::string title;
  std::string draft_unit;  // "m"
  std::vector<double> drafts;
  std::vector<Curve> curves;
  // When present, the lines sheet below the panels, in the frame named.
  std::optional<LinesPlan> lines;
  std::string lines_frame;
};

// The sheet: one panel a curve, four to a row, the draft up the side of
// each panel and the curve's value across, both axes between round values
// with ticks, labelled to the decimals their step needs, and a light grid.
// Each panel is a group with the id "curve-<index>"; its line is a
// polyline (one a run of present values) with the class "curve", and a
// panel with no value says so in place of a line. Numbers use '.' whatever
// the locale.
std::string DrawCurvesSvg(const CurvesInput& input);

}  // namespace tarvenholm

#endif  // TARVENHOLM_DRAWING_CURVES_DRAWING_H_
