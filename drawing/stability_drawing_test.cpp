/*
 * Checks the stability drawing by reading the SVG text it returns. SineInput supplies a curve
 * whose slope, maximum and vanishing angle are known exactly, and Units a plain formatter; Element
 * cuts one element out by its id and Attribute reads a number from it. The geometric tests compare
 * positions within the picture, such as the tangent's end with the radian mark, so they do not
 * depend on the page's margins. When TARVENHOLM_RENDER_CHECK is defined, most drawings are also
 * run through xmllint and rsvg-convert.
 */
#include "drawing/stability_drawing.h"

#include <gtest/gtest.h>
#ifdef TARVENHOLM_RENDER_CHECK
#include <unistd.h>
#endif

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

namespace tarvenholm {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The formatter captures the factor by value, so it stays valid after this function returns. It
// writes two decimals: 0.20 m in inches is 7.87.
DrawingUnits Units(double metres_per_unit, const char* name) {
  DrawingUnits units;
  units.metres_per_unit = metres_per_unit;
  units.name = name;
  units.format = [metres_per_unit](double metres) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", metres / metres_per_unit);
    return std::string(text);
  };
  return units;
}

// GZ = 0.5 sin 2φ, every 5° to 180°.
StabilityDrawingInput SineInput() {
  StabilityDrawingInput input;
  // The slope of 0.5 sin 2φ at upright is cos 0 = 1 m per radian, which is why initial_gm is 1.0.
  // The peak of 0.5 falls on 45° and the lever is zero again at 90°, both of them points of the 5°
  // steps.
  for (int deg = 0; deg <= 180; deg += 5)
    input.curve.push_back({double(deg), 0.5 * std::sin(2 * deg * kPi / 180)});
  input.initial_gm = 1.0;
  input.maximum = LeverPoint{45, 0.5};
  input.vanishing_deg = 90;
  return input;
}

// The element with id `id`, as text.
std::string Element(const std::string& svg, const std::string& id) {
  // Both quotes are part of the search, so "max-gz" does not find "port-max-gz".
  const size_t at = svg.find("id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  const size_t begin = svg.rfind('<', at);
  // Takes the rest of the line, so it depends on a mark being written on a single line. For a
  // group spread over several lines, such as "axes", it returns just the first.
  const size_t end = svg.find('\n', at);
  return svg.substr(begin, end - begin);
}

double Attribute(const std::string& element, const std::string& name) {
  std::smatch m;
  // The leading space keeps a name from matching the tail of a longer one. The first match counts:
  // in a mark's group that is the line itself, which is written before any leader.
  const std::regex re(" " + name + "=\"([-0-9.]+)\"");
  if (!std::regex_search(element, m, re)) {
    // Records the failure and lets the test run on with 0, so one missing attribute does not hide
    // the later checks.
    ADD_FAILURE() << "no " << name << " in " << element;
    return 0;
  }
  return std::stod(m[1]);
}

#ifdef TARVENHOLM_RENDER_CHECK
bool RendersCleanly(const std::string& svg) {
  // The process id keeps test programs running side by side from overwriting each other's files.
  const std::string base =
      ::testing::TempDir() + "tarvenholm_gz_" + std::to_string(::getpid());
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the tools open it.
  std::ofstream(base + ".svg", std::ios::binary) << svg;
  const bool ok =
      std::system(("xmllint --noout '" + base + ".svg'").c_str()) == 0 &&
      std::system(
          ("rsvg-convert -o '" + base + ".png' '" + base + ".svg'").c_str()) ==
          0;
  std::remove((base + ".svg").c_str());
  std::remove((base + ".png").c_str());
  return ok;
}
#else
// Without the macro this passes any drawing, and the tests rest on their text checks alone.
bool RendersCleanly(const std::string&) { return true; }
#endif

TEST(StabilityDrawingTest, TangentReachesGMAtOneRadian) {
  const std::string svg = DrawStabilitySvg(SineInput(), Units(1, "m"));
  EXPECT_TRUE(RendersCleanly(svg));
  const std::string tangent = Element(svg, "gm-tangent");
  const std::string radian = Element(svg, "radian-mark");
  ASSERT_FALSE(tangent.empty());
  ASSERT_FALSE(radian.empty());
  // The tangent ends on the one-radian mark, and its slope in the picture
  // is the curve's at upright: the first segment of the curve (0 to 5°)
  // runs along it.
  EXPECT_NEAR(Attribute(radian, "x1"), Attribute(tangent, "x2"), 0.01);
  const double x1 = Attribute(tangent, "x1"), y1 = Attribute(tangent, "y1");
  const double x2 = Attribute(tangent, "x2"), y2 = Attribute(tangent, "y2");
  const std::string curve = Element(svg, "gz-curve");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      curve, m,
      std::regex("points=\"([-0-9.]+),([-0-9.]+) ([-0-9.]+),([-0-9.]+)")));
  // The curve's first point is at 0°, where the tangent starts too.
  EXPECT_NEAR(x1, std::stod(m[1]), 0.01);
  EXPECT_NEAR(y1, std::stod(m[2]), 0.01);
  // Page y grows downward, so this slope and the chord's are both negative for a rising curve.
  const double tangent_slope = (y2 - y1) / (x2 - x1);
  const double chord_slope =
      (std::stod(m[4]) - std::stod(m[2])) / (std::stod(m[3]) - std::stod(m[1]));
  // sin 10° / 10° in radians: the chord of 0.5 sin 2φ over 5° is 0.5 %
  // flatter than the tangent.
  EXPECT_NEAR(tangent_slope * std::sin(10 * kPi / 180) / (10 * kPi / 180),
              chord_slope, 0.02 * std::fabs(chord_slope));
  EXPECT_NE(std::string::npos, tangent.find("GM 1.00 m"));
}

TEST(StabilityDrawingTest, TangentStartsAtTheLeverAtUpright) {
  // G off the centre plane: the curve and GM's tangent start below zero.
  StabilityDrawingInput input = SineInput();
  // Shifting every point by the same amount leaves the slope, and so GM, unchanged.
  for (LeverPoint& p : input.curve) p.gz -= 0.1;
  input.upright_gz = -0.1;
  const std::string svg = DrawStabilitySvg(input, Units(1, "m"));
  EXPECT_TRUE(RendersCleanly(svg));
  const std::string tangent = Element(svg, "gm-tangent");
  std::smatch m;
  const std::string curve = Element(svg, "gz-curve");
  ASSERT_TRUE(std::regex_search(curve, m,
                                std::regex("points=\"([-0-9.]+),([-0-9.]+) ")));
  EXPECT_NEAR(std::stod(m[1]), Attribute(tangent, "x1"), 0.01);
  EXPECT_NEAR(std::stod(m[2]), Attribute(tangent, "y1"), 0.01);
  // It rises by GM, 1 m, over one radian; the 0.20 m limit line gives the
  // scale.
  const std::string radian = Element(svg, "radian-mark");
  const double limit_y = Attribute(Element(svg, "limit-gz"), "y1");
  // Pixels per metre, taken from two known heights 0.3 m apart: the tangent's start at -0.1 m and
  // the limit line at 0.2 m. It comes out negative because higher levers have smaller y.
  const double per_metre = (Attribute(tangent, "y1") - limit_y) / (-0.1 - 0.2);
  EXPECT_NEAR(Attribute(tangent, "y1") + per_metre * 1.0,
              Attribute(tangent, "y2"), 0.02);
  EXPECT_NEAR(Attribute(radian, "x1"), Attribute(tangent, "x2"), 0.01);
}

TEST(StabilityDrawingTest, ShowsTheLimitsAndLabelsWithUnits) {
  struct Case {
    const char* name;
    double metres_per_unit;
    const char* unit;
    std::optional<double> downflooding;
    const char* present;
    const char* absent;
    const char* label;
  };
  // At 35° the downflooding line replaces the 40° limit. At 60° it does not, so that case has no
  // id to miss and names one that no drawing contains.
  const Case kCases[] = {
      {"metres", 1, "m", std::nullopt, "limit-40", "limit-downflooding",
       "GZ (m)"},
      {"inches, flooding at 35", 0.0254, "in", 35.0, "limit-downflooding",
       "limit-40", "GZ (in)"},
      {"flooding past 40", 1, "m", 60.0, "limit-downflooding", "nothing",
       "GZ 0.20 m from 30°"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StabilityDrawingInput input = SineInput();
    input.downflooding_deg = c.downflooding;
    const std::string svg =
        DrawStabilitySvg(input, Units(c.metres_per_unit, c.unit));
    EXPECT_TRUE(RendersCleanly(svg));
    for (const char* id : {"limit-25", "limit-30", "limit-gz", "max-gz",
                           "vanishing", c.present}) {
      EXPECT_FALSE(Element(svg, id).empty()) << id;
    }
    // Element returns an empty string for an id it cannot find.
    EXPECT_TRUE(Element(svg, c.absent).empty());
    EXPECT_NE(std::string::npos, svg.find(c.label));
    EXPECT_NE(std::string::npos, svg.find("Heel (degrees"));
    EXPECT_NE(std::string::npos, svg.find("57.3° (1 rad)"));
  }
}

TEST(StabilityDrawingTest, TheMaximumSitsOnTheCurve) {
  const std::string svg = DrawStabilitySvg(SineInput(), Units(1, "m"));
  const std::string max = Element(svg, "max-gz");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      max, m, std::regex("translate\\(([-0-9.]+),([-0-9.]+)\\)")));
  // 45° is the tenth point of the curve.
  const std::string curve = Element(svg, "gz-curve");
  // 8 is the length of the text points=" that comes before the first coordinate.
  const size_t start = curve.find("points=\"") + 8;
  std::istringstream points(curve.substr(start));
  std::string point;
  // Points are separated by spaces, so ten reads step through 0°, 5° and so on, and leave the one
  // at 45°.
  for (int i = 0; i <= 9; ++i) points >> point;
  // An exact text comparison works because curve and marker pass through the same mapping and the
  // same rounding.
  EXPECT_EQ(std::string(m[1]) + "," + std::string(m[2]), point);
  EXPECT_NE(std::string::npos, max.find("max GZ 0.50 m at 45°"));
}

// The port figures are given as negative heel and lever, yet the labels expected are positive and
// carry the side's name. No starboard vanishing angle is set, which leaves the port one to stand
// alone.
TEST(StabilityDrawingTest, MarksBothSidesAndEachCriterionsVerdict) {
  // GZ = 0.5 sin 2φ from -90° to 90°: the port side mirrors the starboard.
  StabilityDrawingInput input;
  for (int deg = -90; deg <= 90; deg += 5)
    input.curve.push_back({double(deg), 0.5 * std::sin(2 * deg * kPi / 180)});
  input.initial_gm = 1.0;
  input.maximum = LeverPoint{45, 0.5};
  input.port_maximum = LeverPoint{-45, -0.5};
  input.port_vanishing_deg = -90;
  input.criteria = {{"Initial GM: required 0.150 m, attained 1.000 m", true},
                    {"Area 0 to 30 degrees: required 0.055 m.rad, attained "
                     "0.010 m.rad",
                     false}};
  const std::string svg = DrawStabilitySvg(input, Units(1, "m"));
  EXPECT_TRUE(RendersCleanly(svg));
  struct Case {
    const char* id;
    const char* label;
  };
  const Case kCases[] = {
      {"max-gz", "starboard max GZ 0.50 m at 45°"},
      {"port-max-gz", "port max GZ 0.50 m at 45°"},
      {"port-vanishing", "port vanishing 90°"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_NE(std::string::npos, Element(svg, c.id).find(c.label));
  }
  EXPECT_NE(std::string::npos,
            svg.find("Initial GM: required 0.150 m, attained 1.000 m: pass"));
  EXPECT_NE(std::string::npos, svg.find("attained 0.010 m.rad: FAIL"));
  EXPECT_NE(std::string::npos, svg.find("Limits of the intact-stability"));
}

TEST(StabilityDrawingTest, NumbersUseAPointInAnyLocale) {
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE";
  // The C++ global locale is changed as well as the C one, because a new string stream takes its
  // locale from it.
  std::locale::global(std::locale("de_DE.UTF-8"));
  const std::string svg = DrawStabilitySvg(SineInput(), Units(1, "m"));
  // Both locales are put back before the check, so the later tests run in the classic one whatever
  // the result.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
  // Asks for a point, exactly two decimals and then the comma that separates x from y; a decimal
  // comma would not match.
  EXPECT_TRUE(std::regex_search(Element(svg, "gz-curve"),
                                std::regex("points=\"[0-9]+\\.[0-9]{2},")));
}

// A value-initialised input has no curve, no maximum and no criteria; the axes then take their
// default ranges.
TEST(StabilityDrawingTest, AnEmptyCurveDrawsTheAxes) {
  const std::string svg = DrawStabilitySvg({}, Units(1, "m"));
  EXPECT_TRUE(RendersCleanly(svg));
  EXPECT_TRUE(Element(svg, "gz-curve").empty());
  EXPECT_FALSE(Element(svg, "axes").empty());
}

}  // namespace
}  // namespace tarvenholm
