/*
 * Builds the picture of a righting-lever curve as one SVG string of fixed page size.
 * DrawStabilitySvg first settles the ranges of both axes from the curve, the 0.20 m limit and the
 * tangent, and only then makes the mappings px and py, through which the curve, marks and limits
 * are placed. Input levers are in metres and are divided by the unit at the moment they are
 * placed. Later elements paint over earlier ones, so the order runs from grid to limits, tangent,
 * curve and marked points.
 */
#include "drawing/stability_drawing.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace tarvenholm {
namespace {

// Page size and margins in pixels. They leave a plot of 640 by 380: 760 - 90 - 30 across and 500 -
// 50 - 70 down.
constexpr double kWidth = 760;
constexpr double kHeight = 500;
constexpr double kLeft = 90;
constexpr double kRight = 30;
constexpr double kTop = 50;
constexpr double kBottom = 70;
// 180/π, one radian in degrees. A line rising by GM per radian has risen by exactly GM at this
// heel.
constexpr double kRadianDeg = 57.29577951308232;
constexpr double kCriterionGZ = 0.20;  // m, at 30° or more

// Writes up to six significant digits without trailing zeros, so 40 gives "40". Adding steps in
// the tick loop can land a hair off zero; the 1e-12 test makes such a tick read "0".
std::string Plain(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(6);
  out << (std::abs(value) < 1e-12 ? 0.0 : value);
  return out.str();
}

// A step of 1, 2 or 5 times a power of ten that parts `span` into about
// `parts`.
double NiceStep(double span, double parts) {
  // Written as a negation so that NaN ends here too, before the logarithm.
  if (!(span > 0)) return 1;
  const double raw = span / parts;
  // For a span of 0.5 in 6 parts raw is 0.083 and power 0.01; 1, 2 and 5 times that are too small,
  // so the step is 0.1.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

}  // namespace

std::string DrawStabilitySvg(const StabilityDrawingInput& input,
                             const DrawingUnits& units) {
  const double per_unit = units.metres_per_unit > 0 ? units.metres_per_unit : 1;
  auto in_units = [&](double metres) { return metres / per_unit; };

  // The ranges: the curve's angles, and every lever shown.
  double x_lo = 0, x_hi = 90;
  if (!input.curve.empty()) {
    // Takes the first and last points as the extremes, which holds because the curve is sorted.
    // Zero heel is kept in view when the curve starts later, and a width of at least 1° keeps px
    // from dividing by zero for a single point.
    x_lo = std::min(0.0, input.curve.front().heel_deg);
    x_hi = std::max(input.curve.back().heel_deg, x_lo + 1);
  }
  // Starting from 0 to 0.20 m keeps the zero line and the limit line in the plot, however small
  // the levers are.
  double y_lo = 0, y_hi = in_units(kCriterionGZ);
  for (const LeverPoint& p : input.curve) {
    y_lo = std::min(y_lo, in_units(p.gz));
    y_hi = std::max(y_hi, in_units(p.gz));
  }
  const double tangent_end = input.upright_gz + input.initial_gm;
  // The tangent widens the lever range only when it is drawn; otherwise a large GM would flatten
  // the curve for nothing.
  const bool tangent_shown = x_hi >= kRadianDeg && input.initial_gm > 0;
  if (tangent_shown) {
    y_lo = std::min(y_lo, in_units(input.upright_gz));
    y_hi = std::max(y_hi, in_units(tangent_end));
  }
  // The range is widened outwards to whole steps, so grid lines fall on both edges. Levers from
  // -0.6 to 0.9 give a step of 0.5 and a range of -1 to 1.
  const double y_step = NiceStep(y_hi - y_lo, 6);
  y_lo = std::floor(y_lo / y_step) * y_step;
  y_hi = std::ceil(y_hi / y_step) * y_step;
  if (y_hi <= y_lo) y_hi = y_lo + y_step;
  // Keeps the heel labels from crowding: 0 to 180° is marked every 10°, -180 to 180° every 30°.
  const double x_step = x_hi - x_lo > 200 ? 30 : x_hi - x_lo > 60 ? 10 : 5;

  const double plot_w = kWidth - kLeft - kRight;
  const double plot_h = kHeight - kTop - kBottom;
  auto px = [&](double deg) {
    return kLeft + (deg - x_lo) / (x_hi - x_lo) * plot_w;
  };
  // SVG's y grows downward, so the largest lever maps to the top edge, 50, and the smallest to the
  // bottom edge, 430.
  auto py = [&](double value) {
    return kTop + (y_hi - value) / (y_hi - y_lo) * plot_h;
  };
  // A dashed line over the full height with its label just right of it. The caller picks the
  // label's height so that neighbouring labels do not run into each other. The label goes in
  // unescaped and must not hold XML's special characters. The closing newline matters to the
  // tests, which cut an element out up to the end of its line.
  auto vertical = [&](const char* id, double deg, const char* colour,
                      const std::string& label, double label_y) {
    std::string s = "<g id=\"" + std::string(id) + "\">";
    s += "<line x1=\"" + SvgNumber(px(deg)) + "\" y1=\"" + SvgNumber(py(y_lo)) +
         "\" x2=\"" + SvgNumber(px(deg)) + "\" y2=\"" + SvgNumber(py(y_hi)) +
         "\" stroke=\"" + colour +
         "\" stroke-width=\"1\" stroke-dasharray=\"5,4\"/>";
    s += "<text x=\"" + SvgNumber(px(deg) + 3) + "\" y=\"" +
         SvgNumber(label_y) + "\" font-size=\"11\" fill=\"" + colour + "\">" +
         label + "</text>";
    return s + "</g>\n";
  };

  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         SvgNumber(kWidth) + "\" height=\"" + SvgNumber(kHeight) +
         "\" viewBox=\"0 0 " + SvgNumber(kWidth) + " " + SvgNumber(kHeight) +
         "\" font-family=\"sans-serif\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += "<text x=\"" + SvgNumber(kLeft) + "\" y=\"28\" font-size=\"16\">" +
         "Righting lever GZ against heel</text>\n";

  // Grid, ticks and axis titles.
  svg += "<g id=\"axes\" font-size=\"11\" fill=\"#333\">\n";
  // Half a step of slack lets the line at y_hi be drawn even when the repeated additions have
  // drifted slightly past it, without adding one more.
  for (double v = y_lo; v <= y_hi + y_step / 2; v += y_step) {
    svg += "<line x1=\"" + SvgNumber(kLeft) + "\" y1=\"" + SvgNumber(py(v)) +
           "\" x2=\"" + SvgNumber(kLeft + plot_w) + "\" y2=\"" +
           SvgNumber(py(v)) + "\" stroke=\"#ddd\" stroke-width=\"1\"/>";
    svg += "<text x=\"" + SvgNumber(kLeft - 6) + "\" y=\"" +
           SvgNumber(py(v) + 4) + "\" text-anchor=\"end\">" + Plain(v) +
           "</text>\n";
  }
  // Begins at the first multiple of the step inside the range: from -12° with a step of 10 the
  // first tick is -10°.
  for (double d = std::ceil(x_lo / x_step) * x_step; d <= x_hi + 1e-9;
       d += x_step) {
    svg += "<line x1=\"" + SvgNumber(px(d)) + "\" y1=\"" + SvgNumber(kTop) +
           "\" x2=\"" + SvgNumber(px(d)) + "\" y2=\"" +
           SvgNumber(kTop + plot_h) + "\" stroke=\"#eee\" stroke-width=\"1\"/>";
    svg += "<text x=\"" + SvgNumber(px(d)) + "\" y=\"" +
           SvgNumber(kTop + plot_h + 16) + "\" text-anchor=\"middle\">" +
           Plain(d) + "</text>\n";
  }
  svg += "<rect x=\"" + SvgNumber(kLeft) + "\" y=\"" + SvgNumber(kTop) +
         "\" width=\"" + SvgNumber(plot_w) + "\" height=\"" +
         SvgNumber(plot_h) +
         "\" fill=\"none\" stroke=\"#333\" stroke-width=\"1\"/>\n";
  svg += "<line x1=\"" + SvgNumber(kLeft) + "\" y1=\"" + SvgNumber(py(0)) +
         "\" x2=\"" + SvgNumber(kLeft + plot_w) + "\" y2=\"" +
         SvgNumber(py(0)) + "\" stroke=\"#333\" stroke-width=\"1\"/>\n";
  svg += "<text x=\"" + SvgNumber(kLeft + plot_w / 2) + "\" y=\"" +
         SvgNumber(kHeight - 24) +
         "\" text-anchor=\"middle\" font-size=\"13\">Heel (degrees, starboard "
         "down positive)</text>\n";
  svg += "<text transform=\"translate(24," + SvgNumber(kTop + plot_h / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">GZ (" +
         units.name + ")</text>\n";
  svg += "</g>\n";

  // The criteria's limits.
  const double label_low = kTop + plot_h - 8;
  svg += vertical("limit-25", 25, "#b60", "25°", kTop + 14);
  svg += vertical("limit-30", 30, "#b60", "30°", kTop + 28);
  // An angle below 40° takes the place of the 40° line; from 40° on both are drawn. So 35 gives
  // one line, "θf 35°", and 60 gives "40°" and, one row lower, "θf 60°". Either way the id
  // "limit-downflooding" occurs at most once.
  const bool flooding = input.downflooding_deg && *input.downflooding_deg < 40;
  if (flooding) {
    svg += vertical("limit-downflooding", *input.downflooding_deg, "#c00",
                    "θf " + Plain(*input.downflooding_deg) + "°", kTop + 42);
  } else {
    svg += vertical("limit-40", 40, "#b60", "40°", kTop + 42);
  }
  if (input.downflooding_deg && !flooding) {
    svg += vertical("limit-downflooding", *input.downflooding_deg, "#c00",
                    "θf " + Plain(*input.downflooding_deg) + "°", kTop + 56);
  }
  {
    const double y = py(in_units(kCriterionGZ));
    svg += "<g id=\"limit-gz\"><line x1=\"" + SvgNumber(px(30)) + "\" y1=\"" +
           SvgNumber(y) + "\" x2=\"" + SvgNumber(kLeft + plot_w) + "\" y2=\"" +
           SvgNumber(y) +
           "\" stroke=\"#b60\" stroke-width=\"1\" stroke-dasharray=\"5,4\"/>" +
           "<text x=\"" + SvgNumber(kLeft + plot_w - 4) + "\" y=\"" +
           SvgNumber(y - 4) +
           "\" text-anchor=\"end\" font-size=\"11\" fill=\"#b60\">GZ " +
           units.format(kCriterionGZ) + " " + units.name +
           " from 30°</text></g>\n";
  }

  // One radian, and GM's tangent at upright reaching GM there.
  if (x_hi >= kRadianDeg) {
    svg +=
        vertical("radian-mark", kRadianDeg, "#555", "57.3° (1 rad)", label_low);
  }
  if (tangent_shown) {
    // Heel is in degrees, so the straight line to 57.3° has the slope of GM per radian. With a
    // lever of -0.1 at upright and a GM of 1 it ends at 0.9.
    svg += "<g id=\"gm-tangent\"><line x1=\"" + SvgNumber(px(0)) + "\" y1=\"" +
           SvgNumber(py(in_units(input.upright_gz))) + "\" x2=\"" +
           SvgNumber(px(kRadianDeg)) + "\" y2=\"" +
           SvgNumber(py(in_units(tangent_end))) +
           "\" stroke=\"#2a7\" stroke-width=\"1.5\"/>" + "<text x=\"" +
           SvgNumber(px(kRadianDeg) + 4) + "\" y=\"" +
           SvgNumber(py(in_units(tangent_end)) + 4) +
           "\" font-size=\"11\" fill=\"#2a7\">GM " +
           units.format(input.initial_gm) + " " + units.name + "</text></g>\n";
  }

  // The curve.
  if (!input.curve.empty()) {
    svg +=
        "<polyline id=\"gz-curve\" fill=\"none\" stroke=\"#036\" "
        "stroke-width=\"2\" points=\"";
    // Points are separated by single spaces and stay on one line; the tests split them on that.
    for (size_t i = 0; i < input.curve.size(); ++i) {
      if (i > 0) svg += " ";
      svg += SvgNumber(px(input.curve[i].heel_deg)) + "," +
             SvgNumber(py(in_units(input.curve[i].gz)));
    }
    svg += "\"/>\n";
  }
  if (input.maximum) {
    // The label reads leftwards from a maximum near the right edge.
    const bool right = px(input.maximum->heel_deg) > kLeft + 0.75 * plot_w;
    // The group is moved to the point, so circle and text use offsets from it. The leftward
    // variant of the string closes the x attribute itself and leaves text-anchor open for the
    // quote that follows.
    svg += "<g id=\"max-gz\" transform=\"translate(" +
           SvgNumber(px(input.maximum->heel_deg)) + "," +
           SvgNumber(py(in_units(input.maximum->gz))) +
           ")\"><circle r=\"4\" fill=\"#036\"/><text x=\"" +
           (right ? "-6\" text-anchor=\"end" : "6") +
           "\" y=\"-6\" font-size=\"11\">max GZ " +
           units.format(input.maximum->gz) + " " + units.name + " at " +
           Plain(std::round(input.maximum->heel_deg * 10) / 10) +
           "°</text></g>\n";
  }
  // Placed on the zero line rather than looked up on the curve; the label is rounded to a tenth,
  // 47.26 reading 47.3.
  if (input.vanishing_deg) {
    svg += "<g id=\"vanishing\" transform=\"translate(" +
           SvgNumber(px(*input.vanishing_deg)) + "," + SvgNumber(py(0)) +
           ")\"><circle r=\"4\" fill=\"none\" stroke=\"#c00\"/><text x=\"6\" "
           "y=\"-6\" font-size=\"11\" fill=\"#c00\">vanishing " +
           Plain(std::round(*input.vanishing_deg * 10) / 10) + "°</text></g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace tarvenholm
