/*
 * Turns the figures of a righting-lever curve into the text of one SVG page. DrawStabilitySvg
 * first settles the axis ranges and then maps heel and lever to pixels through two lambdas that
 * read those ranges, so the ranges must be final before anything is drawn. Grid and axes are
 * written at once, while limit lines, tangent and markers are collected in a list as their strokes
 * and boxes are reported to the label placer. Labels are placed in a later pass over that list,
 * when the placer knows the curve and the marks too. The legend comes last, below the plot.
 */
#include "drawing/stability_drawing.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "drawing/axis_ticks.h"
#include "drawing/label_placer.h"

namespace tarvenholm {
namespace {

// With the margins below, the plot area is 760 - 90 - 30 = 640 px wide and 500 - 50 - 70 = 380 px
// high.
constexpr double kWidth = 760;
// The height of the plot and its axes; the legend goes below.
constexpr double kPlotHeight = 500;
constexpr double kLeft = 90;
constexpr double kRight = 30;
constexpr double kTop = 50;
constexpr double kBottom = 70;
// 180/π, the degrees in one radian: a line that rises by GM per radian has risen by exactly GM at
// this heel.
constexpr double kRadianDeg = 57.29577951308232;
// Kept in metres, so it goes through in_units before it is plotted and through units.format before
// it is written.
constexpr double kCriterionGZ = 0.20;  // m, at 30° or more
// Used both for the page height and for the step between legend entries; the two must agree or the
// last entries fall off the page.
constexpr double kLegendRow = 20;
constexpr const char* kLimitColour = "#b60";
constexpr const char* kFloodingColour = "#c00";

// Six significant digits with trailing zeros dropped, so 35.0 reads "35". The test against 1e-12
// also turns a negative zero, which rounding a small negative angle can give, into a plain 0. The
// stream is set to the classic locale because it would otherwise take over the global one.
std::string Plain(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(6);
  out << (std::abs(value) < 1e-12 ? 0.0 : value);
  return out.str();
}

}  // namespace

// Levers arrive in metres and are converted by in_units just before plotting, while label figures
// go through units.format. That function must be set even for an empty curve, since the GZ limit's
// label calls it in every drawing.
std::string DrawStabilitySvg(const StabilityDrawingInput& input,
                             const DrawingUnits& units) {
  // Zero, a negative number or NaN fails the comparison and counts as 1, so in_units divides by a
  // positive number.
  const double per_unit = units.metres_per_unit > 0 ? units.metres_per_unit : 1;
  auto in_units = [&](double metres) { return metres / per_unit; };

  // The ranges: the curve's angles, and every lever shown.
  double x_lo = 0, x_hi = 90;
  // Relies on the curve being sorted by heel: its ends are taken as the extremes. Upright is kept
  // in view even if the curve starts later, and the width is at least one degree because px
  // divides by it; a single point at 0° gives the range 0 to 1.
  if (!input.curve.empty()) {
    x_lo = std::min(0.0, input.curve.front().heel_deg);
    x_hi = std::max(input.curve.back().heel_deg, x_lo + 1);
  }
  // The range starts from zero and the 0.20 m limit, so the zero line and the limit line fit
  // whatever the curve does. In inches the limit is 0.20 / 0.0254, about 7.87.
  double y_lo = 0, y_hi = in_units(kCriterionGZ);
  for (const LeverPoint& p : input.curve) {
    y_lo = std::min(y_lo, in_units(p.gz));
    y_hi = std::max(y_hi, in_units(p.gz));
  }
  // The lever the tangent reaches after one radian, in metres: an upright lever of -0.1 and a GM
  // of 1.0 give 0.9.
  const double tangent_end = input.upright_gz + input.initial_gm;
  // This one flag decides whether the tangent widens the range, is drawn and gets its legend
  // entry, so the three stay in step. An axis ending before 57.3° or a GM of zero or less leaves
  // it out.
  const bool tangent_shown = x_hi >= kRadianDeg && input.initial_gm > 0;
  if (tangent_shown) {
    y_lo = std::min(y_lo, in_units(input.upright_gz));
    y_hi = std::max(y_hi, in_units(tangent_end));
  }
  // The ends are moved outwards to multiples of the step so that grid lines fall on the frame.
  // With a step of 0.2, a range of -0.1 to 0.9 becomes -0.2 to 1.0.
  const double y_step = NiceStep(y_hi - y_lo, 6);
  y_lo = std::floor(y_lo / y_step) * y_step;
  y_hi = std::ceil(y_hi / y_step) * y_step;
  // py divides by the difference of the two, which must stay above zero.
  if (y_hi <= y_lo) y_hi = y_lo + y_step;
  // A curve from 0 to 180° is ticked every 10°, one from -180 to 180° every 30°, and one of 60° or
  // less every 5°.
  const double x_step = x_hi - x_lo > 200 ? 30 : x_hi - x_lo > 60 ? 10 : 5;

  const double plot_w = kWidth - kLeft - kRight;
  const double plot_h = kPlotHeight - kTop - kBottom;
  // The three fixed rows are the curve, the tangent and the limits; the tangent's row is counted
  // even when it is not shown. A downflooding angle and two criteria make 6 rows, hence a page of
  // 500 + 120 + 16 = 636 px.
  const int legend_rows = 3 + (input.downflooding_deg ? 1 : 0) +
                          static_cast<int>(input.criteria.size());
  const double height = kPlotHeight + legend_rows * kLegendRow + 16;
  // On an axis from 0 to 180°, 45° lands at 90 + 45 / 180 * 640 = 250 px.
  auto px = [&](double deg) {
    return kLeft + (deg - x_lo) / (x_hi - x_lo) * plot_w;
  };
  // Takes a lever already in the drawing's units. Page y grows downward, so the value is
  // subtracted from the top of the range: y_hi lands at 50 px and y_lo at 430 px.
  auto py = [&](double value) {
    return kTop + (y_hi - value) / (y_hi - y_lo) * plot_h;
  };
  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         SvgNumber(kWidth) + "\" height=\"" + SvgNumber(height) +
         "\" viewBox=\"0 0 " + SvgNumber(kWidth) + " " + SvgNumber(height) +
         "\" font-family=\"sans-serif\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + SvgNumber(kLeft) + "\" y=\"28\" font-size=\"16\">" +
         "Righting lever GZ against heel</text>\n";

  // Grid, ticks and axis titles.
  svg += "<g id=\"axes\" font-size=\"11\" fill=\"#333\">\n";
  for (const double v : Ticks(y_lo, y_hi, y_step)) {
    svg += "<line x1=\"" + SvgNumber(kLeft) + "\" y1=\"" + SvgNumber(py(v)) +
           "\" x2=\"" + SvgNumber(kLeft + plot_w) + "\" y2=\"" +
           SvgNumber(py(v)) + "\" stroke=\"#ddd\" stroke-width=\"1\"/>";
    // The baseline is set 4 px below the grid line so that the 11 px digits straddle it.
    svg += "<text x=\"" + SvgNumber(kLeft - 6) + "\" y=\"" +
           SvgNumber(py(v) + 4) + "\" text-anchor=\"end\">" +
           TickText(v, y_step) + "</text>\n";
  }
  for (const double d : Ticks(x_lo, x_hi, x_step)) {
    svg += "<line x1=\"" + SvgNumber(px(d)) + "\" y1=\"" + SvgNumber(kTop) +
           "\" x2=\"" + SvgNumber(px(d)) + "\" y2=\"" +
           SvgNumber(kTop + plot_h) + "\" stroke=\"#eee\" stroke-width=\"1\"/>";
    svg += "<text x=\"" + SvgNumber(px(d)) + "\" y=\"" +
           SvgNumber(kTop + plot_h + 16) + "\" text-anchor=\"middle\">" +
           TickText(d, x_step) + "</text>\n";
  }
  svg += "<rect x=\"" + SvgNumber(kLeft) + "\" y=\"" + SvgNumber(kTop) +
         "\" width=\"" + SvgNumber(plot_w) + "\" height=\"" +
         SvgNumber(plot_h) +
         "\" fill=\"none\" stroke=\"#333\" stroke-width=\"1\"/>\n";
  // Drawn after the grid so that the zero line covers the pale tick line at the same height.
  svg += "<line x1=\"" + SvgNumber(kLeft) + "\" y1=\"" + SvgNumber(py(0)) +
         "\" x2=\"" + SvgNumber(kLeft + plot_w) + "\" y2=\"" +
         SvgNumber(py(0)) + "\" stroke=\"#333\" stroke-width=\"1\"/>\n";
  svg += "<text x=\"" + SvgNumber(kLeft + plot_w / 2) + "\" y=\"" +
         SvgNumber(kPlotHeight - 24) +
         "\" text-anchor=\"middle\" font-size=\"13\">Heel (degrees, starboard "
         "down positive)</text>\n";
  svg += "<text transform=\"translate(24," + SvgNumber(kTop + plot_h / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">GZ (" +
         units.name + ")</text>\n";
  svg += "</g>\n";

  // Every line and marker first, each with the label that names it; the
  // labels are placed once all the strokes are known.
  struct Mark {
    // Goes on the group that holds shape, leader and label, so one id finds them together.
    std::string id;
    std::string shape;  // SVG of the line or marker
    std::string label;
    // The colour of the label's text; the shape carries its own stroke and fill.
    std::string colour;
    // The page box the label is placed for. Its centre is also the point a circle marker is moved
    // to, so a marker's box must be symmetric about its point.
    PageBox target;
    std::vector<Point2> rivals;
  };
  std::vector<Mark> marks;
  // Bounded by the plot area, not by the page.
  LabelPlacer placer({kLeft, kTop, kLeft + plot_w, kTop + plot_h});
  // Has a side effect besides returning the SVG text: the stroke is reported to the placer. A line
  // built here after labels have been placed would come too late for them to avoid it.
  auto line = [&](const Point2& a, const Point2& b, const std::string& colour,
                  const char* style) {
    placer.BlockStroke(a, b);
    return "<line x1=\"" + SvgNumber(a.X) + "\" y1=\"" + SvgNumber(a.Y) +
           "\" x2=\"" + SvgNumber(b.X) + "\" y2=\"" + SvgNumber(b.Y) +
           "\" stroke=\"" + colour + "\" " + style + "/>";
  };
  constexpr const char* kDashed = "stroke-width=\"1\" stroke-dasharray=\"5,4\"";
  // A vertical line at `deg`, named near its top (or its foot).
  auto vertical = [&](const char* id, double deg, const char* colour,
                      const std::string& label, bool at_foot = false) {
    const double x = px(deg);
    // The label's target is centred 14 px inside the frame. The radian mark uses the foot, which
    // keeps its label away from those of the limit lines at the top.
    const double y = at_foot ? kTop + plot_h - 14 : kTop + 14;
    marks.push_back({id,
                     line({x, py(y_lo)}, {x, py(y_hi)}, colour, kDashed),
                     label,
                     colour,
                     {x - 0.5, y - 6, x + 0.5, y + 6},
                     {}});
  };

  // The criteria's limits.
  const bool flooding = input.downflooding_deg && *input.downflooding_deg < 40;
  vertical("limit-25", 25, kLimitColour, "25°");
  vertical("limit-30", 30, kLimitColour, "30°");
  // Only a downflooding angle below 40° replaces this limit: 35° drops the line, while 60° leaves
  // it and adds its own.
  if (!flooding) vertical("limit-40", 40, kLimitColour, "40°");
  if (input.downflooding_deg) {
    vertical("limit-downflooding", *input.downflooding_deg, kFloodingColour,
             "θf " + Plain(*input.downflooding_deg) + "°");
  }
  {
    const double y = py(in_units(kCriterionGZ));
    const double right = kLeft + plot_w;
    // The limit applies from 30° on, so the line starts there and runs to the frame. Its label
    // aims at a 38 px stretch near the right end.
    marks.push_back(
        {"limit-gz",
         line({px(30), y}, {right, y}, kLimitColour, kDashed),
         "GZ " + units.format(kCriterionGZ) + " " + units.name + " from 30°",
         kLimitColour,
         {right - 40, y - 0.5, right - 2, y + 0.5},
         {}});
  }
  // One radian, and GM's tangent at upright reaching GM there.
  if (x_hi >= kRadianDeg)
    vertical("radian-mark", kRadianDeg, "#555", "57.3° (1 rad)", true);
  if (tangent_shown) {
    // Shares px(kRadianDeg) with the radian mark, so the tangent ends exactly on that line.
    const Point2 end{px(kRadianDeg), py(in_units(tangent_end))};
    marks.push_back({"gm-tangent",
                     line({px(0), py(in_units(input.upright_gz))}, end, "#2a7",
                          "stroke-width=\"1.5\""),
                     "GM " + units.format(input.initial_gm) + " " + units.name,
                     "#2a7",
                     {end.X - 2, end.Y - 2, end.X + 2, end.Y + 2},
                     {}});
  }
  // The curve.
  std::string curve;
  // An empty curve writes no polyline at all, so the id "gz-curve" is then absent.
  if (!input.curve.empty()) {
    curve =
        "<polyline id=\"gz-curve\" fill=\"none\" stroke=\"#036\" "
        "stroke-width=\"2\" points=\"";
    for (size_t i = 0; i < input.curve.size(); ++i) {
      const Point2 p{px(input.curve[i].heel_deg),
                     py(in_units(input.curve[i].gz))};
      // Each segment is blocked separately, since labels have to avoid the bent line and not a box
      // around it. The first point has no segment behind it.
      if (i > 0) {
        curve += " ";
        placer.BlockStroke({px(input.curve[i - 1].heel_deg),
                            py(in_units(input.curve[i - 1].gz))},
                           p);
      }
      curve += SvgNumber(p.X) + "," + SvgNumber(p.Y);
    }
    curve += "\"/>\n";
  }
  // The features of each side: its maximum and where it vanishes.
  // Their labels give the figures as the text does, measured on the side
  // as positive, and name the side when the curve has two.
  struct Feature {
    // Prefix of the ids, empty for the starboard side and "port-" for the other.
    const char* id;
    std::optional<LeverPoint> maximum;
    std::optional<double> vanishing;
    // Applied to the figures in the label and not to the position: a port maximum of -0.5 at -45°
    // is plotted there but reads as 0.5 at 45°.
    double sign;
    std::string name;
  };
  // Either port figure is enough to make the starboard labels name their side.
  const bool two_sided = input.port_maximum || input.port_vanishing_deg;
  const Feature sides[] = {
      {"", input.maximum, input.vanishing_deg, 1,
       two_sided ? "starboard " : ""},
      {"port-", input.port_maximum, input.port_vanishing_deg, -1, "port "}};
  for (const Feature& side : sides) {
    if (side.maximum) {
      const Point2 at{px(side.maximum->heel_deg),
                      py(in_units(side.maximum->gz))};
      // The circle has no centre of its own; the group's translate, added when the marks are
      // written, puts it in place. The heel is rounded to a tenth of a degree, so 44.96 reads 45.
      marks.push_back(
          {std::string(side.id) + "max-gz",
           "<circle r=\"4\" fill=\"#036\"/>",
           side.name + "max GZ " + units.format(side.sign * side.maximum->gz) +
               " " + units.name + " at " +
               Plain(std::round(side.sign * side.maximum->heel_deg * 10) / 10) +
               "°",
           "#000",
           {at.X - 5, at.Y - 5, at.X + 5, at.Y + 5},
           {}});
      placer.Block(marks.back().target);
    }
    if (side.vanishing) {
      // The lever is zero where it vanishes, so the marker sits on the zero line.
      const Point2 at{px(*side.vanishing), py(0)};
      marks.push_back(
          {std::string(side.id) + "vanishing",
           "<circle r=\"4\" fill=\"none\" stroke=\"#c00\"/>",
           side.name + "vanishing " +
               Plain(std::round(side.sign * *side.vanishing * 10) / 10) + "°",
           "#c00",
           {at.X - 5, at.Y - 5, at.X + 5, at.Y + 5},
           {}});
      placer.Block(marks.back().target);
    }
  }
  // SVG paints in document order, so writing the curve here puts markers and labels on top of it.
  svg += curve;
  for (const Mark& mark : marks) {
    // Labels are placed in the order the marks were added, so the limits choose before the maximum
    // and the vanishing angles.
    const PlacedLabel placed =
        placer.Place(mark.label, 11, mark.target, mark.rivals);
    // A label without a free place is still written, so its box is blocked to turn later labels
    // away from it.
    if (placed.crowded) placer.Block(placed.box);
    // Tells markers from lines by the start of their SVG text. A new marker shape has to begin
    // with "<circle" too, or be drawn in page coordinates.
    const bool marker = mark.shape.rfind("<circle", 0) == 0;
    const Point2 at{(mark.target.left + mark.target.right) / 2,
                    (mark.target.top + mark.target.bottom) / 2};
    // A marker's group is placed at its point, its label relative to it.
    const double dx = marker ? at.X : 0, dy = marker ? at.Y : 0;
    // Shape, leader and text go out as one line of text ending after the group, which lets a
    // reader cut out a mark by its id and the next line break.
    svg += "<g id=\"" + mark.id + "\"" +
           (marker ? " transform=\"translate(" + SvgNumber(at.X) + "," +
                         SvgNumber(at.Y) + ")\""
                   : std::string()) +
           ">" + mark.shape;
    // The placer works in page coordinates; dx and dy take off the group's translate, which would
    // otherwise be applied twice.
    if (placed.leader) {
      svg += "<line class=\"leader\" x1=\"" +
             SvgNumber(placed.leader_from.X - dx) + "\" y1=\"" +
             SvgNumber(placed.leader_from.Y - dy) + "\" x2=\"" +
             SvgNumber(placed.leader_to.X - dx) + "\" y2=\"" +
             SvgNumber(placed.leader_to.Y - dy) +
             "\" stroke=\"#777777\" stroke-width=\"0.8\"/>";
    }
    svg += "<text class=\"label\" x=\"" + SvgNumber(placed.x - dx) + "\" y=\"" +
           SvgNumber(placed.baseline - dy) + "\" font-size=\"11\" fill=\"" +
           mark.colour + "\">" + SvgEscape(mark.label) + "</text></g>\n";
  }

  // The legend: what each line is, and each criterion's verdict.
  double y = kTop + plot_h + kBottom + 4;
  svg += "<g id=\"legend\" font-size=\"12\">\n";
  auto entry = [&](const std::string& sample, const std::string& text,
                   const char* colour) {
    // The sample is drawn about its own origin and moved into the row; the text starts 30 px
    // further right, clear of samples up to 22 px long.
    svg += "<g transform=\"translate(" + SvgNumber(kLeft) + "," + SvgNumber(y) +
           ")\">" + sample + "</g><text x=\"" + SvgNumber(kLeft + 30) +
           "\" y=\"" + SvgNumber(y + 4) + "\" fill=\"" + colour + "\">" +
           SvgEscape(text) + "</text>\n";
    y += kLegendRow;
  };
  entry(
      "<line x1=\"0\" y1=\"0\" x2=\"22\" y2=\"0\" stroke=\"#036\" "
      "stroke-width=\"2\"/>",
      "Righting lever GZ", "#000");
  // Without the tangent the next entry moves up, since y advances only when an entry is written.
  if (tangent_shown) {
    entry(
        "<line x1=\"0\" y1=\"0\" x2=\"22\" y2=\"0\" stroke=\"#2a7\" "
        "stroke-width=\"1.5\"/>",
        "Tangent of GM at upright, reaching GM at one radian", "#000");
  }
  entry(std::string("<line x1=\"0\" y1=\"0\" x2=\"22\" y2=\"0\" stroke=\"") +
            kLimitColour + "\" " + kDashed + "/>",
        "Limits of the intact-stability criteria (angles, and GZ from 30°)",
        "#000");
  if (input.downflooding_deg) {
    entry(std::string("<line x1=\"0\" y1=\"0\" x2=\"22\" y2=\"0\" "
                      "stroke=\"") +
              kFloodingColour + "\" " + kDashed + "/>",
          "Downflooding angle θf", "#000");
  }
  for (const DrawnCriterion& criterion : input.criteria) {
    // The verdict shows in the symbol, the word and the colour, so it still reads in a black and
    // white print.
    entry(criterion.passed
              ? "<path d=\"M4,0 L9,5 L18,-6\" fill=\"none\" stroke=\"#2a7\" "
                "stroke-width=\"2\"/>"
              : "<path d=\"M5,-5 L15,5 M15,-5 L5,5\" stroke=\"#c00\" "
                "stroke-width=\"2\"/>",
          criterion.text + ": " + (criterion.passed ? "pass" : "FAIL"),
          criterion.passed ? "#000" : "#c00");
  }
  svg += "</g>\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace tarvenholm
