/*
 * Lays out curves as a grid of SVG panels and returns the document as one string. The draft range
 * is settled once and shared by the panels, while each panel works out a value range of its own. A
 * range is filled, widened if it is flat, then rounded to its tick step, and only after that used
 * to turn figures into positions. The text is written strictly in order, so each group and
 * polyline has to be closed before the next begins.
 */
#include "drawing/curves_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "drawing/axis_ticks.h"
#include "drawing/svg_drawing.h"

namespace tarvenholm {
namespace {

constexpr int kColumns = 4;
constexpr double kPlotWidth = 190;
constexpr double kPlotHeight = 150;
constexpr double kLeft = 58;    // room for the draft labels
constexpr double kTop = 26;     // room for the panel's title
constexpr double kBottom = 30;  // room for the value labels
constexpr double kRight = 22;
constexpr double kHeading = 44;  // the sheet's title
constexpr double kPanelWidth = kLeft + kPlotWidth + kRight;
constexpr double kPanelHeight = kTop + kPlotHeight + kBottom;

// The span of the figures on one axis. It starts inverted, so the first finite figure sets both
// ends, and it counts as empty until then.
struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();

  void Include(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool Empty() const { return !(hi >= lo); }
  // A range of one value, up to the last bits of rounding, is widened so
  // that the line stands straight in the middle.
  void Widen() {
    if (Empty()) return;
    const double size = std::max(std::abs(lo), std::abs(hi));
    if (hi - lo > 1e-9 * size) return;
    const double middle = lo + (hi - lo) / 2;
    // A lone value of 1 becomes 0.95 to 1.05; a lone 0 becomes -1 to 1.
    const double pad = size == 0 ? 1 : size * 0.05;
    lo = middle - pad;
    hi = middle + pad;
  }
  // Needs hi above lo, which Widen and Round see to for a range that is not empty. The result runs
  // from 0 at lo to 1 at hi.
  double Fraction(double v) const { return (v - lo) / (hi - lo); }
  // Widens the range to multiples of a round step parting it into about
  // `parts`, and returns the step.
  double Round(double parts) {
    if (Empty()) return 1;
    const double step = NiceStep(hi - lo, parts);
    // Figures from 0.3 to 4.2 in 3 parts get a step of 2 and the range 0 to 6. The 1e-9 keeps an
    // end already on a multiple from moving out a whole step through rounding.
    lo = std::floor(lo / step + 1e-9) * step;
    hi = std::ceil(hi / step - 1e-9) * step;
    if (hi <= lo) hi = lo + step;
    return step;
  }
};

std::string Label(const Curve& curve) {
  return curve.unit.empty() ? curve.name : curve.name + " (" + curve.unit + ")";
}

}  // namespace

std::string DrawCurvesSvg(const CurvesInput& input) {
  const int count = static_cast<int>(input.curves.size());
  // Rounds up, so 5 curves take 2 rows; with no curves one row's height is still kept.
  const int rows = std::max(1, (count + kColumns - 1) / kColumns);
  const double width = kColumns * kPanelWidth + 20;
  const double panels_height = kHeading + rows * kPanelHeight + 10;
  const double height = panels_height + (input.lines ? LinesSheetHeight() : 0);

  // Both axes run between round values, with ticks and a light grid at
  // each step: five or so up the draft, three or so across.
  Range drafts;
  for (double d : input.drafts) drafts.Include(d);
  // Widening has to come before rounding, as NiceStep answers a span of zero with a step of 1
  // whatever the size of the figures.
  drafts.Widen();
  const double draft_step = drafts.Round(5);

  std::ostringstream svg;
  // Plain integers such as the panel index go straight into this stream, and the classic locale
  // keeps digit grouping out of them.
  svg.imbue(std::locale::classic());
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
      << SvgNumber(width) << "\" height=\"" << SvgNumber(height)
      << "\" viewBox=\"0 0 " << SvgNumber(width) << " " << SvgNumber(height)
      << "\" font-family=\"sans-serif\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"20\" y=\"26\" font-size=\"16\" font-weight=\"bold\">"
      << SvgEscape(input.title) << "</text>\n"
      << "<text x=\"20\" y=\"40\" font-size=\"11\">Each curve against the "
         "draft ("
      << SvgEscape(input.draft_unit)
      << "), measured up the side of its panel</text>\n";

  for (int c = 0; c < count; ++c) {
    const Curve& curve = input.curves[c];
    // These are the corners of the plot, not of the panel. Panel 0 has its plot at x 68, y 70;
    // panel 5 sits in the second column and row, at x 338, y 276.
    const double left = 10 + (c % kColumns) * kPanelWidth + kLeft;
    const double top = kHeading + (c / kColumns) * kPanelHeight + kTop;
    const double bottom = top + kPlotHeight;
    svg << "<g id=\"curve-" << c << "\">\n"
        << "<text x=\"" << SvgNumber(left) << "\" y=\"" << SvgNumber(top - 8)
        << "\" font-size=\"12\" font-weight=\"bold\">"
        << SvgEscape(Label(curve)) << "</text>\n"
        << "<rect x=\"" << SvgNumber(left) << "\" y=\"" << SvgNumber(top)
        << "\" width=\"" << SvgNumber(kPlotWidth) << "\" height=\""
        << SvgNumber(kPlotHeight)
        << "\" fill=\"none\" stroke=\"#999\" stroke-width=\"1\"/>\n";

    // Only values that have a draft count, so surplus ones, which are not drawn, cannot stretch
    // the scale.
    Range values;
    for (size_t i = 0; i < curve.values.size() && i < input.drafts.size();
         ++i) {
      if (curve.values[i]) values.Include(*curve.values[i]);
    }
    if (!drafts.Empty()) {
      for (const double d : Ticks(drafts.lo, drafts.hi, draft_step)) {
        // SVG's y grows downwards, so heights are taken off the bottom edge.
        const double y = bottom - drafts.Fraction(d) * kPlotHeight;
        svg << "<line class=\"grid\" x1=\"" << SvgNumber(left - 3) << "\" y1=\""
            << SvgNumber(y) << "\" x2=\"" << SvgNumber(left + kPlotWidth)
            << "\" y2=\"" << SvgNumber(y)
            << "\" stroke=\"#e4e4e4\" stroke-width=\"1\"/>"
            << "<text x=\"" << SvgNumber(left - 5) << "\" y=\""
            << SvgNumber(y + 3.5) << "\" font-size=\"10\" text-anchor=\"end\">"
            << TickText(d, draft_step) << "</text>\n";
      }
      svg << "<text transform=\"translate(" << SvgNumber(left - 40) << ","
          << SvgNumber(top + kPlotHeight / 2)
          << ") rotate(-90)\" font-size=\"10\" text-anchor=\"middle\">T ("
          << SvgEscape(input.draft_unit) << ")</text>\n";
    }
    // The draft grid is already drawn by now, so an empty panel keeps its side scale. The group is
    // closed here because `continue` skips the closing tag at the loop's end.
    if (values.Empty() || drafts.Empty()) {
      svg << "<text x=\"" << SvgNumber(left + kPlotWidth / 2) << "\" y=\""
          << SvgNumber(top + kPlotHeight / 2)
          << "\" font-size=\"11\" text-anchor=\"middle\" fill=\"#666\">no "
             "values at these drafts</text>\n</g>\n";
      continue;
    }
    values.Widen();
    const double value_step = values.Round(3);
    for (const double v : Ticks(values.lo, values.hi, value_step)) {
      const double x = left + values.Fraction(v) * kPlotWidth;
      svg << "<line class=\"grid\" x1=\"" << SvgNumber(x) << "\" y1=\""
          << SvgNumber(top) << "\" x2=\"" << SvgNumber(x) << "\" y2=\""
          << SvgNumber(bottom + 3)
          << "\" stroke=\"#e4e4e4\" stroke-width=\"1\"/>"
          << "<text x=\"" << SvgNumber(x) << "\" y=\"" << SvgNumber(bottom + 14)
          << "\" font-size=\"10\" text-anchor=\"middle\">"
          << TickText(v, value_step) << "</text>\n";
    }

    // One polyline a run of drafts with a value.
    bool open = false;
    // `open` tells whether a points attribute is still being written. Values of absent, 5, 4,
    // absent, 3 give two polylines, one of two points and one of a single point.
    for (size_t i = 0; i < input.drafts.size(); ++i) {
      // The finite test matches the one in Include, so a figure left out of the scale also breaks
      // the line. A value list shorter than the drafts counts as absent from its end on.
      const bool present = i < curve.values.size() && curve.values[i] &&
                           std::isfinite(*curve.values[i]);
      if (!present) {
        if (open) svg << "\"/>\n";
        open = false;
        continue;
      }
      const double x = left + values.Fraction(*curve.values[i]) * kPlotWidth;
      // With drafts 0 to 2 and values 0 to 4, draft 0.5 with value 1 in panel 0 lands at x 115.5,
      // y 182.5.
      const double y = bottom - drafts.Fraction(input.drafts[i]) * kPlotHeight;
      if (!open) {
        svg << "<polyline class=\"curve\" fill=\"none\" stroke=\"#1f5fa8\" "
               "stroke-width=\"1.5\" points=\"";
        open = true;
      } else {
        svg << " ";
      }
      svg << SvgNumber(x) << "," << SvgNumber(y);
    }
    // A run that reaches the last draft has no gap after it to close it.
    if (open) svg << "\"/>\n";
    svg << "</g>\n";
  }
  // The lines sheet starts at panels_height, the same figure its own height was added to for the
  // document's size.
  if (input.lines)
    svg << LinesSheetSvg(*input.lines, panels_height, input.lines_frame);
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace tarvenholm
