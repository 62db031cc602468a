/*
 * Checks DrawSvg by searching the SVG text it returns, since no test looks at pixels. BoxInput
 * gives a box whose projections are easy to work out by hand, and Metres gives the number format.
 * OutlineBounds and MarkerAt then find elements by id and turn their coordinates back into
 * numbers. Expected places are computed from the outline found in the same drawing, so the tests
 * don't depend on page size or margins. Ids, attribute order and number format in the SVG are
 * therefore part of what the patterns rely on.
 */
#include "drawing/svg_drawing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifdef TARVENHOLM_RENDER_CHECK
#include <unistd.h>
#endif

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <regex>
#include <sstream>
#include <string>

#include "drawing/convex_hull.h"

namespace tarvenholm {
namespace {

// A box 4 long (x), 2 wide (y from -1 to 1) and 1 high (z), and two centres.
DrawingInput BoxInput() {
  DrawingInput input;
  DrawingBody box{"Hull", {}, {}};
  // Makes the eight corners with z changing fastest: (0,-1,0), (0,-1,1), (0,1,0) and so on up to
  // (4,1,1).
  for (double x : {0.0, 4.0})
    for (double y : {-1.0, 1.0})
      for (double z : {0.0, 1.0}) box.vertices.push_back({x, y, z});
  input.bodies.push_back(box);
  // Both centres lie off the box's middle (2, 0, 0.5) on every axis, so a swapped or mirrored axis
  // moves a marker visibly.
  input.center_of_mass = {1, 0.5, 0.25};
  input.center_of_volume = {3, -0.5, 0.75};
  return input;
}

DrawingUnits Metres() {
  DrawingUnits units;
  // The stream would otherwise take the global locale, which one test sets to German. With the
  // classic locale 0.5 gives "0.500" under any setting.
  units.format = [](double m) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(3);
    out << m;
    return out.str();
  };
  return units;
}

// Reads the leading number with a decimal point whatever the global locale is. Text that doesn't
// start with a number gives 0.
double Number(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  return value;
}

// The translation of the marker group with the id.
Point2 MarkerAt(const std::string& svg, const std::string& id) {
  std::smatch m;
  // The id goes into the pattern unescaped, which works because the ids used here hold just
  // letters, digits and hyphens. The number classes have no letters, so "nan" or an exponent
  // counts as no match.
  const std::regex pattern(
      "id=\"" + id + "\" transform=\"translate\\(([-0-9.]+),([-0-9.]+)\\)\"");
  if (!std::regex_search(svg, m, pattern)) {
    // Records the failure but lets the caller go on with a zero point, so a call whose result is
    // dropped still checks that the marker exists.
    ADD_FAILURE() << "no marker " << id;
    return {};
  }
  return {Number(m[1]), Number(m[2])};
}

struct Box2 {
  double left, right, top, bottom;
};

// Gives the extent of an outline's points in SVG coordinates, where y grows downward: top is the
// smallest y and bottom the largest.
Box2 OutlineBounds(const std::string& svg, const std::string& id) {
  std::smatch m;
  if (!std::regex_search(svg, m,
                         std::regex("id=\"" + id + "\" points=\"([^\"]*)\""))) {
    ADD_FAILURE() << "no outline " << id;
    return {};
  }
  // Starts inside out, so the first point replaces all four bounds. An outline with no points
  // keeps these values and gives a negative width.
  Box2 box{1e300, -1e300, 1e300, -1e300};
  // Both the text and the pattern need names, because the iterator refers to them for the whole
  // loop and temporaries would be gone by then.
  const std::string points = m[1];
  const std::regex pair("([-0-9.]+),([-0-9.]+)");
  for (auto it = std::sregex_iterator(points.begin(), points.end(), pair);
       it != std::sregex_iterator(); ++it) {
    const double x = Number((*it)[1]), y = Number((*it)[2]);
    box = {std::min(box.left, x), std::max(box.right, x), std::min(box.top, y),
           std::max(box.bottom, y)};
  }
  return box;
}

// Runs the XML parser and the renderer over the drawing; true when both
// accept it. The tools are Linux programs, so the Windows build checks the
// drawing's content only.
#ifdef TARVENHOLM_RENDER_CHECK
bool RendersCleanly(const std::string& svg) {
  // The process id keeps test processes that run at the same time from overwriting each other's
  // files.
  const std::string base =
      ::testing::TempDir() + "tarvenholm_drawing_" + std::to_string(::getpid());
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before xmllint opens it.
  std::ofstream(base + ".svg", std::ios::binary) << svg;
  // The renderer runs only when the XML parser has accepted the file. Both files are removed
  // either way; removing a PNG that was not written just fails, and the result is ignored.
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
bool RendersCleanly(const std::string&) { return true; }
#endif

TEST(SvgDrawingTest, PutsTheCentresAtTheirProjectedPlaces) {
  const DrawingInput input = BoxInput();
  const std::string svg = DrawSvg(input, Metres());
  struct Case {
    const char* view;
    // The box's extent across and up in this view, and each centre's
    // coordinates along those axes.
    double min_u, max_u, min_v, max_v;
    Point2 mass, volume;
  };
  // Side shows x across and z up, plan x and y, front y and z. The mass centre (1, 0.5, 0.25) thus
  // becomes (0.5, 0.25) in front.
  const Case kCases[] = {
      {"side", 0, 4, 0, 1, {1, 0.25}, {3, 0.75}},
      {"plan", 0, 4, -1, 1, {1, 0.5}, {3, -0.5}},
      {"front", -1, 1, 0, 1, {0.5, 0.25}, {-0.5, 0.75}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.view);
    const Box2 outline = OutlineBounds(svg, std::string("body-0-") + c.view);
    // Maps model coordinates linearly onto the outline, measuring up from the bottom edge because
    // SVG y grows downward. In the side view the mass centre (1, 0.25) lies a quarter of the width
    // from the left and a quarter of the height above the bottom.
    auto expected = [&](Point2 p) {
      return Point2{outline.left + (p.X - c.min_u) / (c.max_u - c.min_u) *
                                       (outline.right - outline.left),
                    outline.bottom - (p.Y - c.min_v) / (c.max_v - c.min_v) *
                                         (outline.bottom - outline.top)};
    };
    const Point2 mass = MarkerAt(svg, std::string("com-") + c.view);
    const Point2 volume = MarkerAt(svg, std::string("cov-") + c.view);
    EXPECT_NEAR(expected(c.mass).X, mass.X, 0.02);
    EXPECT_NEAR(expected(c.mass).Y, mass.Y, 0.02);
    EXPECT_NEAR(expected(c.volume).X, volume.X, 0.02);
    EXPECT_NEAR(expected(c.volume).Y, volume.Y, 0.02);
    // One scale for every view: the box is 4 long in side and plan.
    EXPECT_NEAR((outline.right - outline.left) / (c.max_u - c.min_u),
                (outline.bottom - outline.top) / (c.max_v - c.min_v), 0.02);
  }
  // The check in the loop compares the two axes of one view; this one compares two views, which
  // both show the box's x across.
  EXPECT_NEAR(OutlineBounds(svg, "body-0-side").right -
                  OutlineBounds(svg, "body-0-side").left,
              OutlineBounds(svg, "body-0-plan").right -
                  OutlineBounds(svg, "body-0-plan").left,
              0.02);
  EXPECT_THAT(svg, testing::HasSubstr(">G (1.000, 0.500, 0.250)</text>"));
  EXPECT_THAT(svg, testing::HasSubstr(">V (3.000, -0.500, 0.750)</text>"));
  EXPECT_TRUE(RendersCleanly(svg));
}

TEST(SvgDrawingTest, DrawsARoundScaleBarInTheChosenUnits) {
  struct Case {
    const char* unit;
    double metres_per_unit;
    const char* label;
  };
  const Case kCases[] = {{"m", 1, ">1 m</text>"},
                         {"mm", 0.001, ">1000 mm</text>"},
                         {"in", 0.0254, ">50 in</text>"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.unit);
    DrawingUnits units = Metres();
    // Only the name and factor change; the number format stays the one from Metres.
    units.name = c.unit;
    units.metres_per_unit = c.metres_per_unit;
    const std::string svg = DrawSvg(BoxInput(), units);
    std::smatch m;
    // Captures the x of the path's first and fourth points, whose distance is the bar's length. It
    // is an ASSERT because the captures are read right after.
    ASSERT_TRUE(std::regex_search(
        svg, m,
        std::regex("id=\"scale-bar\"><path d=\"M([-0-9.]+),[-0-9.]+ "
                   "L[-0-9.]+,[-0-9.]+ "
                   "M[-0-9.]+,[-0-9.]+ L([-0-9.]+),")));
    const double bar = Number(m[2]) - Number(m[1]);
    const Box2 side = OutlineBounds(svg, "body-0-side");
    // Strips the label down to its number and converts it: ">50 in</text>" gives 50, times 0.0254
    // is 1.27 m, so the bar must be 1.27 / 4 = 0.3175 of the box's length.
    const double metres =
        Number(std::regex_replace(std::string(c.label), std::regex("[^0-9.]"),
                                  "")) *
        c.metres_per_unit;
    // The bar is to the box's 4 m length as its length is to 4 m.
    EXPECT_NEAR(metres / 4, bar / (side.right - side.left), 1e-3);
    EXPECT_THAT(svg, testing::HasSubstr(c.label));
  }
}

TEST(SvgDrawingTest, EscapesNamesIntoValidXml) {
  DrawingInput input = BoxInput();
  input.bodies[0].name = "Keel <A> & \"B\" 'C'";
  // The byte ff can't occur in UTF-8, and XML 1.0 forbids the character 01 even as a reference.
  // Each must come out as its own U+FFFD, whose UTF-8 form is EF BF BD. The body itself is a
  // vertical line without width.
  input.bodies.push_back({"Mast\xff\x01", {{0, 0, 1}, {0, 0, 3}}, {}});
  const std::string svg = DrawSvg(input, Metres());
  EXPECT_THAT(svg,
              testing::HasSubstr(
                  ">Keel &lt;A&gt; &amp; &quot;B&quot; &apos;C&apos;</text>"));
  EXPECT_THAT(svg, testing::HasSubstr(">Mast\xEF\xBF\xBD\xEF\xBF\xBD</text>"));
  EXPECT_TRUE(RendersCleanly(svg));
}

TEST(SvgDrawingTest, WritesNumbersWithAPointInAnyLocale) {
  const std::string plain = DrawSvg(BoxInput(), Metres());
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string the pointer refers to.
  const std::string saved = previous ? previous : "C";
  // A failed setlocale changes nothing, so skipping here leaves no locale to restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
    GTEST_SKIP() << "no de_DE.UTF-8 locale";
  // Sets the C++ global locale as well, so a decimal comma would show whether numbers are written
  // through C functions or through streams.
  std::locale::global(std::locale("de_DE.UTF-8"));
  const std::string german = DrawSvg(BoxInput(), Metres());
  std::locale::global(std::locale::classic());
  // Must come after the C++ locale is reset, since setting the global locale to classic also sets
  // the C locale to "C".
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(plain, german);
}

TEST(SvgDrawingTest, DrawsAFloatWithItsWaterlineInTwoViews) {
  DrawingInput input = BoxInput();
  input.waterline = DrawingWaterline{0.4, {2, 0, 0.2}, "Earth frame: level"};
  const std::string svg = DrawSvg(input, Metres());
  // With a waterline the drawing leaves out the plan view and the centre of volume markers.
  EXPECT_THAT(svg, testing::Not(testing::HasSubstr("view-plan")));
  EXPECT_THAT(svg, testing::Not(testing::HasSubstr("id=\"cov-")));
  for (const char* view : {"side", "front"}) {
    SCOPED_TRACE(view);
    const Box2 outline = OutlineBounds(svg, std::string("body-0-") + view);
    // The box runs from z = 0 to 1, so a height is also the fraction of the outline above its
    // bottom edge: 0.4 lies 40% of the way up.
    const double z_px = [&](double z) {
      return outline.bottom - z * (outline.bottom - outline.top);
    }(0.4);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(svg, m,
                          std::regex(std::string("id=\"waterline-") + view +
                                     "\" x1=\"[-0-9.]+\" y1=\"([-0-9.]+)\"")));
    EXPECT_NEAR(z_px, Number(m[1]), 0.02);
    EXPECT_NEAR(outline.bottom - 0.2 * (outline.bottom - outline.top),
                MarkerAt(svg, std::string("cob-") + view).Y, 0.02);
    // The result isn't needed: the call fails the test when the marker is missing.
    MarkerAt(svg, std::string("com-") + view);
  }
  EXPECT_THAT(svg, testing::HasSubstr(">Waterline z = 0.400 m</text>"));
  EXPECT_THAT(svg, testing::HasSubstr(">Earth frame: level</text>"));
  EXPECT_TRUE(RendersCleanly(svg));
}

TEST(SvgDrawingTest, DrawsAnAssemblyWithoutExtentOrBodies) {
  DrawingInput input;
  // A single point has no extent on any axis, so a scale computed by dividing by the extent would
  // put "nan" or "inf" into the text.
  input.bodies.push_back({"Point", {{1, 1, 1}}, {}});
  input.center_of_mass = {1, 1, 1};
  input.center_of_volume = {1, 1, 1};
  const std::string svg = DrawSvg(input, Metres());
  EXPECT_THAT(svg, testing::Not(testing::HasSubstr("nan")));
  EXPECT_THAT(svg, testing::Not(testing::HasSubstr("inf")));
  EXPECT_TRUE(RendersCleanly(svg));
  // An input with no bodies at all must still give a file that both tools accept.
  EXPECT_TRUE(RendersCleanly(DrawSvg(DrawingInput{}, Metres())));
}

}  // namespace
}  // namespace tarvenholm
