#include "drawing/curves_drawing.h"

#include <gtest/gtest.h>

#ifdef TARVENHOLM_RENDER_CHECK
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

namespace tarvenholm {
namespace {

// A draft of 0 to 2 in four steps and three curves: a line, one with a
// gap where a figure is absent, and one with no value at all.
CurvesInput ThreeCurves() {
  CurvesInput input;
  input.title = "Curves of form: <Hull & Keel>";
  input.draft_unit = "m";
  input.drafts = {0, 0.5, 1, 1.5, 2};
  input.curves.push_back({"Displacement", "t", {0, 1, 2, 3, 4}});
  input.curves.push_back(
      {"KM transverse", "m", {std::nullopt, 5, 4, std::nullopt, 3}});
  input.curves.push_back(
      {"Cb",
       "",
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}});
  return input;
}

std::string Group(const std::string& svg, int index) {
  const std::string open = "<g id=\"curve-" + std::to_string(index) + "\">";
  const size_t begin = svg.find(open);
  if (begin == std::string::npos) return "";
  return svg.substr(begin, svg.find("</g>", begin) - begin);
}

std::vector<std::string> Polylines(const std::string& group) {
  std::vector<std::string> lines;
  const std::regex points("class=\"curve\"[^>]*points=\"([^\"]*)\"");
  for (std::sregex_iterator it(group.begin(), group.end(), points), end;
       it != end; ++it)
    lines.push_back((*it)[1]);
  return lines;
}

// The draft runs up each panel and the value across it, both over their
// ranges: the first panel's line runs corner to corner of its plot.
TEST(CurvesDrawingTest, PlotsEachValueAgainstItsDraft) {
  const std::string svg = DrawCurvesSvg(ThreeCurves());
  const std::vector<std::string> line = Polylines(Group(svg, 0));
  ASSERT_EQ(1u, line.size());
  // Panel 0: plot from x 68 to 258, y 70 to 220.
  EXPECT_EQ(
      "68.00,220.00 115.50,182.50 163.00,145.00 210.50,107.50 "
      "258.00,70.00",
      line[0]);
  EXPECT_NE(std::string::npos, Group(svg, 0).find(">Displacement (t)<"));
  EXPECT_NE(std::string::npos, Group(svg, 2).find(">Cb<"));
}

// An absent value breaks the curve; a curve with none says so; text is
// escaped.
TEST(CurvesDrawingTest, GapsAndEmptyCurves) {
  const std::string svg = DrawCurvesSvg(ThreeCurves());
  const std::vector<std::string> lines = Polylines(Group(svg, 1));
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(2u, std::count(lines[0].begin(), lines[0].end(), ','));
  EXPECT_EQ(1u, std::count(lines[1].begin(), lines[1].end(), ','));
  EXPECT_TRUE(Polylines(Group(svg, 2)).empty());
  EXPECT_NE(std::string::npos, Group(svg, 2).find("no values at these drafts"));
  EXPECT_NE(std::string::npos,
            svg.find("Curves of form: &lt;Hull &amp; Keel&gt;"));
}

#ifdef TARVENHOLM_RENDER_CHECK
TEST(CurvesDrawingTest, RendersCleanly) {
  CurvesInput one_draft = ThreeCurves();
  one_draft.drafts = {1};
  for (auto& curve : one_draft.curves) curve.values.resize(1);
  for (const CurvesInput& input : {ThreeCurves(), one_draft, CurvesInput()}) {
    const std::string base = ::testing::TempDir() + "tarvenholm_curves_" +
                             std::to_string(::getpid());
    std::ofstream(base + ".svg", std::ios::binary) << DrawCurvesSvg(input);
    EXPECT_EQ(0, std::system(("xmllint --noout '" + base + ".svg'").c_str()));
    EXPECT_EQ(
        0,
        std::system(
            ("rsvg-convert -o '" + base + ".png' '" + base + ".svg'").c_str()));
    std::remove((base + ".svg").c_str());
    std::remove((base + ".png").c_str());
  }
}
#endif

}  // namespace
}  // namespace tarvenholm
