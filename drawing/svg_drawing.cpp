/*
 * Draws an assembly of bodies in two or three orthographic views on one SVG page, with its centres
 * marked, names placed, a legend and a scale bar, and on request a sheet of hull lines below.
 * DrawSvg collects the views and their extents, derives one scale that fits them all, and hands
 * both to a Page, which turns metres into page pixels. Within a view the frame, outlines and
 * markers are written first and reported to a label placer; labels come after, so they can avoid
 * them. The lines sheet has a scale of its own and can also be had alone, as a fragment for
 * another page.
 */
#include "drawing/svg_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>

#include "drawing/convex_hull.h"
#include "drawing/label_placer.h"

namespace tarvenholm {
namespace {

// Size of each view's drawing area and the space around it, in pixels.
constexpr double kViewWidth = 420;
// Together with the width this bounds the scale: the larger the extent in metres, the fewer pixels
// a metre gets.
constexpr double kViewHeight = 300;
// Used around and between the views, so a page is 2 * 420 + 3 * 24 = 912 px wide.
constexpr double kMargin = 24;
constexpr double kTitleHeight = 22;
// The lines sheet starts this far below the top of the legend, so the legend's rows have to fit.
// The longest legend, floating with a frame note and names left out, has its scale bar at 10 + 5 *
// 22 + 26 = 146 px. Raise this when adding rows.
constexpr double kLegendHeight = 190;
// The buoyancy diamond is one pixel larger, which MarkerBox allows for.
constexpr double kMarkerRadius = 6;
// The lines sheet: its heading and two rows of panels.
constexpr double kLinesHeight = 24 + 2 * (kTitleHeight + kViewHeight + kMargin);

// A number for an SVG attribute: two decimals and '.', whatever the locale.
std::string Num(double value) {
  std::ostringstream out;
  // A new stream takes the global locale, which may write a decimal comma; in a coordinate pair
  // that would read as a separator.
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed);
  out.precision(2);
  // Anything that would round to 0.00 is written as zero, so "-0.00" does not appear.
  out << (std::abs(value) < 0.005 ? 0.0 : value);
  return out.str();
}

// A length for the scale bar: as few digits as it needs.
std::string Plain(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(6);
  out << value;
  return out.str();
}

// Text as XML character data or attribute value. Bytes that are not UTF-8,
// and control characters that XML forbids, become U+FFFD.
std::string Escape(const std::string& text) {
  std::string out;
  // Read as unsigned bytes; with a signed char, bytes from 0x80 up would be negative and fail the
  // range tests below.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&apos;";
          break;
        default:
          // Tab, line feed and carriage return are the control characters XML 1.0 allows, so these
          // three pass through.
          if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            out += "\xEF\xBF\xBD";
          else
            out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // The lead byte gives the length of the sequence. A stray continuation byte (0x80 to 0xBF),
    // and 0xC0 or 0xC1, which could only begin an overlong form, get length 0 and are replaced.
    size_t length = c >= 0xF0 && c <= 0xF4  ? 4
                    : c >= 0xE0             ? 3
                    : c >= 0xC2 && c < 0xE0 ? 2
                                            : 0;
    // Bytes from 0xF5 up also pass the "0xE0 or more" test above, but no UTF-8 sequence starts
    // with them.
    if (c >= 0xF5) length = 0;
    // The second condition catches a sequence cut off by the end of the text, before its missing
    // bytes are read.
    bool valid = length != 0 && i + length <= n;
    uint32_t code = 0;
    if (valid) {
      // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for lengths 2, 3 and 4. The
      // bytes C3 A9 give 0x03, then 0x03 << 6 | 0x29 = 0xE9, which is é.
      code = c & (0xFF >> (length + 1));
      for (size_t k = 1; k < length; ++k) {
        // A continuation byte has the top bits 10; the other six are payload.
        if ((s[i + k] & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        code = (code << 6) | (s[i + k] & 0x3F);
      }
    }
    // Overlong forms, surrogates and the two non-characters XML excludes.
    if (valid &&
        ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
         code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
         code == 0xFFFE || code == 0xFFFF))
      valid = false;
    if (valid) {
      // The original bytes are copied, since a valid sequence needs no change.
      out.append(text, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      // Moves on by one byte and not by the supposed length, so a good character right after a
      // broken sequence is kept. An encoded surrogate of three bytes therefore becomes three
      // replacement characters.
      ++i;
    }
  }
  return out;
}

enum class Axis { kX, kY, kZ };

// With this, one piece of view code serves side, front and plan; a view just names its two axes.
double Along(const Vector3& p, Axis axis) {
  return axis == Axis::kX ? p.X : axis == Axis::kY ? p.Y : p.Z;
}

const char* AxisName(Axis axis) {
  return axis == Axis::kX ? "x" : axis == Axis::kY ? "y" : "z";
}

// One projection: which axes it shows, where it sits on the page and how far its contents reach.
// The extents start inverted, at plus and minus infinity, so the first point included sets both
// ends.
struct View {
  const char* id;
  const char* title;
  Axis across;
  Axis up;
  // Where the view's traced outlines are in ViewOutlines.
  int outline_index = 0;
  // Top-left corner of the drawing area on the page.
  double left = 0;
  double top = 0;
  // Extent of what the view shows, in metres.
  double min_u = std::numeric_limits<double>::infinity();
  double max_u = -std::numeric_limits<double>::infinity();
  double min_v = std::numeric_limits<double>::infinity();
  double max_v = -std::numeric_limits<double>::infinity();

  void Include(const Vector3& p) {
    const double u = Along(p, across), v = Along(p, up);
    // A point with one bad coordinate is dropped whole, since an infinite extent would spoil the
    // centre and the scale.
    if (!std::isfinite(u) || !std::isfinite(v)) return;
    min_u = std::min(min_u, u);
    max_u = std::max(max_u, u);
    min_v = std::min(min_v, v);
    max_v = std::max(max_v, v);
  }
  // Testing u is enough, because Include changes u and v together.
  bool Empty() const { return min_u > max_u; }
};

// Maps metres to pixels with one scale for every view, so a length measures the same in each. It
// holds its own copy of the views, whose positions and extents must be set before it is made.
class Page {
 public:
  Page(std::vector<View> views, double scale)
      : views_(std::move(views)), scale_(scale) {}

  // The page position of an assembly point in a view.
  Point2 Place(const View& view, const Vector3& p) const {
    // The middle of the extents goes to the middle of the drawing area. At 50 px per metre and
    // extents from 0 to 4, a point at 4 lies (4 - 2) * 50 = 100 px right of the centre. An empty
    // view is centred on the origin.
    const double centre_u = view.Empty() ? 0 : (view.min_u + view.max_u) / 2;
    const double centre_v = view.Empty() ? 0 : (view.min_v + view.max_v) / 2;
    // The vertical term is subtracted because page y grows downward while the view's up axis
    // points up.
    return Point2{
        view.left + kViewWidth / 2 +
            (Along(p, view.across) - centre_u) * scale_,
        view.top + kViewHeight / 2 - (Along(p, view.up) - centre_v) * scale_};
  }
  // The page position of a point given in the view's coordinates.
  Point2 Place(const View& view, const Point2& q) const {
    // Puts the two view coordinates back on the axes they came from, so the other Place can do the
    // mapping. The third coordinate is not read for this view.
    Vector3 p;
    (view.across == Axis::kX ? p.X : p.Y) = q.X;
    (view.up == Axis::kZ ? p.Z : p.Y) = q.Y;
    return Place(view, p);
  }
  const std::vector<View>& views() const { return views_; }
  double scale() const { return scale_; }

 private:
  std::vector<View> views_;
  double scale_;
};

// Uses the caller's formatter when there is one; without it the length is divided by
// metres_per_unit, which must then not be zero.
std::string Coordinates(const Vector3& p, const DrawingUnits& units) {
  auto format = [&](double metres) {
    return units.format ? units.format(metres)
                        : Plain(metres / units.metres_per_unit);
  };
  return "(" + format(p.X) + ", " + format(p.Y) + ", " + format(p.Z) + ")";
}

// The quartered circle of a centre of mass: two opposite quarters filled.
void MassSymbol(std::ostringstream& svg) {
  // Drawn about the origin; the caller's group moves it into place, so the same function serves
  // the views and the legend. With y downward the filled quarters are the lower right and the
  // upper left.
  const std::string r = Num(kMarkerRadius);
  svg << "<circle r=\"" << r
      << "\" fill=\"white\" stroke=\"black\" stroke-width=\"1.2\"/>"
      << "<path d=\"M0,0 L" << r << ",0 A" << r << "," << r << " 0 0,1 0," << r
      << " Z\" fill=\"black\"/>"
      << "<path d=\"M0,0 L-" << r << ",0 A" << r << "," << r << " 0 0,1 0,-"
      << r << " Z\" fill=\"black\"/>";
}

// A circled cross, for a centre of volume.
void VolumeSymbol(std::ostringstream& svg) {
  const std::string r = Num(kMarkerRadius);
  svg << "<circle r=\"" << r
      << "\" fill=\"white\" stroke=\"#1f5fbf\" stroke-width=\"1.2\"/>"
      << "<path d=\"M-" << r << ",0 L" << r << ",0 M0,-" << r << " L0," << r
      << "\" stroke=\"#1f5fbf\" stroke-width=\"1.2\"/>";
}

// A diamond, for the centre of buoyancy.
void BuoyancySymbol(std::ostringstream& svg) {
  // One pixel beyond the circles' radius; MarkerBox uses the same sum.
  const std::string r = Num(kMarkerRadius + 1);
  svg << "<path d=\"M0,-" << r << " L" << r << ",0 L0," << r << " L-" << r
      << ",0 Z\" fill=\"#1f5fbf\" stroke=\"black\" stroke-width=\"1\"/>";
}

void Marker(std::ostringstream& svg, const std::string& id, const Point2& at,
            void (*symbol)(std::ostringstream&)) {
  // The position is in the group's transform, so a reader of the SVG can find a centre from the
  // group's id and its translate.
  svg << "<g id=\"" << id << "\" transform=\"translate(" << Num(at.X) << ","
      << Num(at.Y) << ")\">";
  symbol(svg);
  svg << "</g>\n";
}

// The box a marker's symbol covers, the diamond's included.
PageBox MarkerBox(const Point2& at) {
  const double r = kMarkerRadius + 1;
  return {at.X - r, at.Y - r, at.X + r, at.Y + r};
}

// Whether the rings, filled even-odd, enclose `p`: by the crossings of a
// ray from it.
bool Encloses(const std::vector<Ring>& rings, const Point2& p) {
  // Crossings are counted over all the rings together. A point in a hole crosses the hole's ring
  // and the outer one an odd number of times each, an even number in sum, and so counts as
  // outside.
  bool in = false;
  for (const Ring& corners : rings) {
    const size_t n = corners.size();
    // A single point or a segment, which a hull can shrink to, encloses nothing.
    if (n < 3) continue;
    // j follows one corner behind i and starts at the last one, which closes the ring.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const Point2 &a = corners[i], &b = corners[j];
      // One end must lie above the point and the other not, so a corner shared by two edges is not
      // counted twice. A horizontal edge fails this test, which keeps the division below from
      // being by zero.
      if ((a.Y > p.Y) != (b.Y > p.Y) &&
          p.X < a.X + (p.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y))
        in = !in;
    }
  }
  return in;
}

// A label placed by the page's placer, with its leader when it has one.
void Label(std::ostringstream& svg, const std::string& id,
           const PlacedLabel& label, const std::string& text, double size,
           const char* colour) {
  // The leader is written before the text, so the text is painted over it where they meet.
  if (label.leader)
    svg << "<line class=\"leader\" x1=\"" << Num(label.leader_from.X)
        << "\" y1=\"" << Num(label.leader_from.Y) << "\" x2=\""
        << Num(label.leader_to.X) << "\" y2=\"" << Num(label.leader_to.Y)
        << "\" stroke=\"#777777\" stroke-width=\"0.8\"/>\n";
  svg << "<text id=\"" << id << "\" class=\"label\" x=\"" << Num(label.x)
      << "\" y=\"" << Num(label.baseline) << "\" font-size=\"" << Num(size)
      << "\" fill=\"" << colour << "\">" << Escape(text) << "</text>\n";
}

// The largest length of 1, 2 or 5 times a power of ten, in the drawing's
// units, that is at most `most` units.
double RoundLength(double most) {
  // Zero, negative, infinite or NaN input gives 1, as the logarithm below needs a positive finite
  // number.
  if (!(most > 0) || !std::isfinite(most)) return 1;
  // For 37 the power is 10: 50 is too long and 20 fits, so the answer is 20.
  const double power = std::pow(10.0, std::floor(std::log10(most)));
  for (double step : {5.0, 2.0, 1.0})
    if (step * power <= most) return step * power;
  // Reached if rounding in log10 or pow leaves the power itself just above `most`.
  return power;
}

// Chooses the views and measures them. The last number of each entry is its index into a body's
// outlines and has to match the order side, front, plan. Extents come from the vertices and
// markers, even where an outline is drawn from traced rings.
std::vector<View> ViewsOf(const DrawingInput& input) {
  const bool floating = input.waterline.has_value();
  std::vector<View> views = {
      {"side", floating ? "Side view, earth frame (x, z)" : "Side view (x, z)",
       Axis::kX, Axis::kZ, 0},
      {"front",
       floating ? "Front view, earth frame (y, z)" : "Front view (y, z)",
       Axis::kY, Axis::kZ, 1}};
  // A floating body is shown without a plan, which is why DrawSvg then reserves a single row of
  // views.
  if (!floating)
    views.push_back({"plan", "Plan view (x, y)", Axis::kX, Axis::kY, 2});

  // The extents take in every body and every marker.
  for (View& view : views) {
    for (const DrawingBody& body : input.bodies)
      for (const Vector3& p : body.vertices) view.Include(p);
    // Centres can lie outside the bodies, so they widen the extents too.
    view.Include(input.center_of_mass);
    if (floating) {
      view.Include(input.waterline->center_of_buoyancy);
      // The water surface is included so that its line falls inside the frame. A view without a
      // finite point is left as it is: setting v alone would not make it usable, as Empty looks at
      // u.
      if (view.up == Axis::kZ && !view.Empty()) {
        view.min_v = std::min(view.min_v, input.waterline->z);
        view.max_v = std::max(view.max_v, input.waterline->z);
      }
    } else {
      // Counts the centre that will be drawn: volume here, buoyancy when floating.
      view.Include(input.center_of_volume);
    }
  }
  return views;
}

double ScaleOf(const std::vector<View>& views) {
  // Each extent sets an upper bound and the smallest one wins. A body 10 m long and 2 m high
  // allows 420 / 10 = 42 and 300 / 2 = 150 px per metre, so the result is 42 * 0.85 = 35.7.
  double scale = std::numeric_limits<double>::infinity();
  for (const View& view : views) {
    if (view.Empty()) continue;
    // A flat extent sets no bound; dividing by it would be a division by zero.
    if (view.max_u > view.min_u)
      scale = std::min(scale, kViewWidth / (view.max_u - view.min_u));
    if (view.max_v > view.min_v)
      scale = std::min(scale, kViewHeight / (view.max_v - view.min_v));
  }
  // Nothing with an extent: one metre fills a view.
  if (!std::isfinite(scale)) scale = kViewHeight;
  // Keep the outlines clear of the frame.
  return scale * 0.85;
}

// The lines sheet's panel: its title, the plane of its cuts and the cuts
// whose places it marks across (u) and up (v).
struct LinesPanel {
  const char* id;
  const char* title;
  // Points into the LinesPlan being drawn, which has to outlive the panel.
  const std::vector<LineCut>* cuts;
  std::vector<double> across_marks, up_marks;
};

// Draws the lines sheet, kLinesHeight high, from `top` down.
void DrawLines(std::ostringstream& svg, const LinesPlan& lines, double top,
               const std::string& frame) {
  // Reduces a set of cuts to their positions, which are all that the other panels show of it.
  auto levels = [](const std::vector<LineCut>& cuts) {
    std::vector<double> at;
    for (const LineCut& cut : cuts) at.push_back(cut.at);
    return at;
  };
  std::vector<double> water_levels = levels(lines.waterlines);
  // Each set of cuts shows its curves in one panel and appears as straight marks in the other two.
  // The order matters: the index fixes a panel's place on the sheet, and index 2 is the panel that
  // gets no water line.
  const LinesPanel panels[] = {
      {"lines-profile", "Profile: buttocks (x, z)", &lines.buttocks,
       levels(lines.stations), water_levels},
      {"lines-body-plan", "Body plan: stations (y, z)", &lines.stations,
       levels(lines.buttocks), water_levels},
      {"lines-half-breadth", "Half-breadth plan: waterlines (x, y)",
       &lines.waterlines, levels(lines.stations), levels(lines.buttocks)},
  };
  // One scale for every panel, from the cuts' extents.
  struct Extent {
    // The second member is computed from the first, which works because members are initialised in
    // the order they are declared.
    double lo_u = std::numeric_limits<double>::infinity(), hi_u = -lo_u;
    double lo_v = std::numeric_limits<double>::infinity(), hi_v = -lo_v;
  };
  Extent extents[3];
  double scale = std::numeric_limits<double>::infinity();
  // Measures the cuts themselves and not the marks, so a mark may fall outside its panel and is
  // then skipped below.
  for (int k = 0; k < 3; ++k) {
    Extent& e = extents[k];
    for (const LineCut& cut : *panels[k].cuts)
      for (const std::vector<Point2>& line : cut.polylines)
        for (const Point2& p : line) {
          e.lo_u = std::min(e.lo_u, p.X);
          e.hi_u = std::max(e.hi_u, p.X);
          e.lo_v = std::min(e.lo_v, p.Y);
          e.hi_v = std::max(e.hi_v, p.Y);
        }
    if (e.hi_u > e.lo_u)
      scale = std::min(scale, kViewWidth / (e.hi_u - e.lo_u));
    if (e.hi_v > e.lo_v)
      scale = std::min(scale, kViewHeight / (e.hi_v - e.lo_v));
  }
  // No cut with an extent: the same fallback as in ScaleOf, followed by the same 0.85 to keep
  // clear of the frame.
  if (!std::isfinite(scale)) scale = kViewHeight;
  scale *= 0.85;
  svg << "<g id=\"lines\">\n<text x=\"" << Num(kMargin) << "\" y=\""
      << Num(top + 16) << "\" font-size=\"15\" font-weight=\"bold\">Lines, "
      << Escape(frame) << ": " << lines.stations.size() << " stations, "
      << lines.waterlines.size() << " waterlines, " << lines.buttocks.size()
      << " buttocks</text>\n";
  // Room for the sheet's heading of 24 px and the first row's titles.
  const double panels_top = top + 24 + kTitleHeight;
  for (int k = 0; k < 3; ++k) {
    const LinesPanel& panel = panels[k];
    const Extent& e = extents[k];
    // Column from k % 2 and row from k / 2: profile top left, body plan top right, half-breadth
    // plan below the profile.
    const double left = kMargin + (k % 2) * (kViewWidth + kMargin);
    const double panel_top =
        panels_top + (k / 2) * (kViewHeight + kMargin + kTitleHeight);
    // A panel without cuts keeps its infinite bounds, whose mean would be NaN, so it is centred on
    // zero.
    const double mid_u = std::isfinite(e.lo_u) ? (e.lo_u + e.hi_u) / 2 : 0;
    const double mid_v = std::isfinite(e.lo_v) ? (e.lo_v + e.hi_v) / 2 : 0;
    auto x_of = [&](double u) {
      return left + kViewWidth / 2 + (u - mid_u) * scale;
    };
    auto y_of = [&](double v) {
      return panel_top + kViewHeight / 2 - (v - mid_v) * scale;
    };
    svg << "<g id=\"" << panel.id << "\">\n<text x=\"" << Num(left) << "\" y=\""
        << Num(panel_top - 7) << "\" font-size=\"13\" font-weight=\"bold\">"
        << panel.title << "</text>\n<rect x=\"" << Num(left) << "\" y=\""
        << Num(panel_top) << "\" width=\"" << Num(kViewWidth) << "\" height=\""
        << Num(kViewHeight) << "\" fill=\"none\" stroke=\"#999999\"/>\n";
    // The other cuts' places, thin, within the panel.
    for (const double u : panel.across_marks) {
      const double x = x_of(u);
      // A mark on the frame or beyond it is left out, as it would cover the border or run into the
      // next panel.
      if (x <= left || x >= left + kViewWidth) continue;
      svg << "<line x1=\"" << Num(x) << "\" y1=\"" << Num(panel_top)
          << "\" x2=\"" << Num(x) << "\" y2=\"" << Num(panel_top + kViewHeight)
          << "\" stroke=\"#dddddd\" stroke-width=\"0.8\"/>\n";
    }
    for (const double v : panel.up_marks) {
      const double y = y_of(v);
      if (y <= panel_top || y >= panel_top + kViewHeight) continue;
      svg << "<line x1=\"" << Num(left) << "\" y1=\"" << Num(y) << "\" x2=\""
          << Num(left + kViewWidth) << "\" y2=\"" << Num(y)
          << "\" stroke=\"#dddddd\" stroke-width=\"0.8\"/>\n";
    }
    // The half-breadth plan is seen along z, where the water surface has no line to show.
    if (k != 2) {
      const double y = y_of(lines.water_z);
      if (y > panel_top && y < panel_top + kViewHeight)
        svg << "<line class=\"water\" x1=\"" << Num(left) << "\" y1=\""
            << Num(y) << "\" x2=\"" << Num(left + kViewWidth) << "\" y2=\""
            << Num(y) << "\" stroke=\"#1f5fbf\" stroke-width=\"1.2\"/>\n";
    }
    // Each cut simplified to a third of a pixel.
    for (const LineCut& cut : *panel.cuts) {
      for (const std::vector<Point2>& line : cut.polylines) {
        // Points are mapped to the page before they are simplified, so the tolerance is in pixels
        // and means the same at any scale.
        std::vector<Point2> page;
        page.reserve(line.size());
        for (const Point2& p : line) page.push_back({x_of(p.X), y_of(p.Y)});
        page = Simplified(page, 0.3);
        svg << "<polyline class=\"cut\" points=\"";
        for (size_t i = 0; i < page.size(); ++i)
          svg << (i ? " " : "") << Num(page[i].X) << "," << Num(page[i].Y);
        svg << "\" fill=\"none\" stroke=\"#333333\" stroke-width=\"1\"/>\n";
      }
    }
    svg << "</g>\n";
  }
  svg << "</g>\n";
}

}  // namespace

// Pixels per metre. It takes the same two steps as DrawSvg, so it gives the scale that drawing
// will have; a change to one must be made in the other.
double DrawingScale(const DrawingInput& input) {
  return ScaleOf(ViewsOf(input));
}

// The waterline decides the layout. With one, the page has two earth-frame views and marks the
// centre of buoyancy; without one, it has three views and marks the centre of volume.
std::string DrawSvg(const DrawingInput& input, const DrawingUnits& units) {
  const bool floating = input.waterline.has_value();
  std::vector<View> views = ViewsOf(input);
  const double scale = ScaleOf(views);

  // Two views to a row, the third below the first. This has to come before Page is built, since
  // the page copies the views.
  for (size_t i = 0; i < views.size(); ++i) {
    views[i].left = kMargin + (i % 2) * (kViewWidth + kMargin);
    views[i].top = kMargin + kTitleHeight +
                   (i / 2) * (kViewHeight + kMargin + kTitleHeight);
  }
  const Page page(views, scale);
  const double page_width = 2 * kViewWidth + 3 * kMargin;
  const double rows = floating ? 1 : 2;
  // 24 + 346 = 370 px with one row of views and 24 + 2 * 346 = 716 px with two.
  const double legend_top =
      kMargin + rows * (kTitleHeight + kViewHeight + kMargin);
  // The lines sheet adds 24 + 2 * 346 = 716 px when it is asked for.
  const double page_height =
      legend_top + kLegendHeight + (input.lines ? kLinesHeight : 0);

  std::ostringstream svg;
  // Coordinates are already formatted by Num, but counts go into this stream directly, and another
  // locale could group their digits.
  svg.imbue(std::locale::classic());
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
      << Num(page_width) << "\" height=\"" << Num(page_height)
      << "\" viewBox=\"0 0 " << Num(page_width) << " " << Num(page_height)
      << "\" font-family=\"sans-serif\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";

  bool any_traced = false;
  for (const DrawingBody& body : input.bodies)
    for (const std::vector<Ring>& rings : body.outlines)
      any_traced = any_traced || !rings.empty();
  // Per view, how many names found no free place.
  std::vector<std::string> crowded_views;
  for (const View& view : page.views()) {
    svg << "<g id=\"view-" << view.id << "\">\n"
        << "<text x=\"" << Num(view.left) << "\" y=\"" << Num(view.top - 7)
        << "\" font-size=\"13\" font-weight=\"bold\">" << view.title
        << "</text>\n"
        << "<rect x=\"" << Num(view.left) << "\" y=\"" << Num(view.top)
        << "\" width=\"" << Num(kViewWidth) << "\" height=\""
        << Num(kViewHeight) << "\" fill=\"none\" stroke=\"#999999\"/>\n";
    // The assembly's axes through its origin, where they cross the view.
    const Point2 origin = page.Place(view, Vector3{});
    // The axis is drawn where it crosses the inside of the frame; an origin outside the view, or
    // on its border, gives no line.
    if (origin.X > view.left && origin.X < view.left + kViewWidth)
      svg << "<line x1=\"" << Num(origin.X) << "\" y1=\"" << Num(view.top)
          << "\" x2=\"" << Num(origin.X) << "\" y2=\""
          << Num(view.top + kViewHeight)
          << "\" stroke=\"#bbbbbb\" stroke-dasharray=\"4,3\"/>\n";
    if (origin.Y > view.top && origin.Y < view.top + kViewHeight)
      svg << "<line x1=\"" << Num(view.left) << "\" y1=\"" << Num(origin.Y)
          << "\" x2=\"" << Num(view.left + kViewWidth) << "\" y2=\""
          << Num(origin.Y)
          << "\" stroke=\"#bbbbbb\" stroke-dasharray=\"4,3\"/>\n";
    // Axis arrows in the corner name the directions.
    const double ax = view.left + 12, ay = view.top + kViewHeight - 12;
    // One path holds both arrows: a shaft of 36 px to the right with its two head strokes, then
    // the same upward. The letters follow beyond the tips.
    svg << "<path d=\"M" << Num(ax) << "," << Num(ay) << " L" << Num(ax + 36)
        << "," << Num(ay) << " M" << Num(ax + 31) << "," << Num(ay - 3) << " L"
        << Num(ax + 36) << "," << Num(ay) << " L" << Num(ax + 31) << ","
        << Num(ay + 3) << " M" << Num(ax) << "," << Num(ay) << " L" << Num(ax)
        << "," << Num(ay - 36) << " M" << Num(ax - 3) << "," << Num(ay - 31)
        << " L" << Num(ax) << "," << Num(ay - 36) << " L" << Num(ax + 3) << ","
        << Num(ay - 31) << "\" fill=\"none\" stroke=\"black\"/>\n"
        << "<text x=\"" << Num(ax + 40) << "\" y=\"" << Num(ay + 4)
        << "\" font-size=\"11\">" << AxisName(view.across) << "</text>\n"
        << "<text x=\"" << Num(ax - 3) << "\" y=\"" << Num(ay - 40)
        << "\" font-size=\"11\">" << AxisName(view.up) << "</text>\n";

    if (floating) {
      // Only z matters here: both floating views have z up, so the surface is a level line and x
      // and y can be zero.
      const Point2 w = page.Place(view, Vector3{0, 0, input.waterline->z});
      svg << "<line id=\"waterline-" << view.id << "\" x1=\"" << Num(view.left)
          << "\" y1=\"" << Num(w.Y) << "\" x2=\"" << Num(view.left + kViewWidth)
          << "\" y2=\"" << Num(w.Y)
          << "\" stroke=\"#1f5fbf\" stroke-width=\"1.5\"/>\n";
    }

    // Every stroke and marker goes to the placer before any label does.
    LabelPlacer placer(
        {view.left, view.top, view.left + kViewWidth, view.top + kViewHeight});
    // Covers the arrows and their letters, so names keep out of that corner.
    placer.Block({ax - 5, ay - 50, ax + 50, ay + 6});
    if (floating) {
      const double w_y = page.Place(view, Vector3{0, 0, input.waterline->z}).Y;
      placer.BlockStroke({view.left, w_y}, {view.left + kViewWidth, w_y});
    }
    struct BodyTarget {
      // Kept because bodies with nothing to draw are skipped, so a position in `targets` is not
      // the body's number.
      size_t index;
      PageBox bounds;
      std::vector<Ring> outline;  // empty for a point
    };
    std::vector<BodyTarget> targets;
    for (size_t b = 0; b < input.bodies.size(); ++b) {
      const DrawingBody& body = input.bodies[b];
      // Gives ids such as "body-0-side", the body's index and then the view's id.
      const std::string id = "body-" + std::to_string(b) + "-" + view.id;
      std::vector<Ring> rings;
      // Traced rings are in the view's coordinates in metres and are mapped corner by corner.
      for (const Ring& ring : body.outlines[view.outline_index]) {
        Ring placed;
        placed.reserve(ring.size());
        for (const Point2& q : ring) placed.push_back(page.Place(view, q));
        rings.push_back(std::move(placed));
      }
      const bool traced = !rings.empty();
      // A body without traced rings in this view falls back to the convex hull of its projected
      // vertices, which shows neither notches nor holes.
      if (!traced) {
        std::vector<Point2> projected;
        projected.reserve(body.vertices.size());
        for (const Vector3& p : body.vertices) {
          const Point2 q = page.Place(view, p);
          // Points that are not finite are dropped before the hull, as its comparisons need
          // ordinary numbers.
          if (std::isfinite(q.X) && std::isfinite(q.Y)) projected.push_back(q);
        }
        // On the page y grows downward, so the hull's order is reversed
        // there; the outline is the same set of corners.
        rings.push_back(ConvexHull(projected));
        // No usable vertex: the body gets neither an outline nor a name in this view.
        if (rings.back().empty()) continue;
      }
      // Starts the box at a real corner, so it does not stretch to the page's origin.
      const Point2 first = rings.front().front();
      PageBox bounds{first.X, first.Y, first.X, first.Y};
      for (const Ring& ring : rings) {
        for (const Point2& q : ring) {
          bounds.left = std::min(bounds.left, q.X);
          bounds.right = std::max(bounds.right, q.X);
          bounds.top = std::min(bounds.top, q.Y);
          bounds.bottom = std::max(bounds.bottom, q.Y);
        }
      }
      // A body seen as one point gets a dot of 2 px radius, and its box is widened to match. Its
      // outline is left empty, so Encloses answers false and the name goes beside the dot.
      if (!traced && rings.front().size() == 1) {
        svg << "<circle id=\"" << id << "\" cx=\"" << Num(first.X) << "\" cy=\""
            << Num(first.Y) << "\" r=\"2\" fill=\"#555555\"/>\n";
        bounds = {first.X - 2, first.Y - 2, first.X + 2, first.Y + 2};
        placer.Block(bounds);
        targets.push_back({b, bounds, {}});
        continue;
      }
      // Blocks each edge, the modulo adding the one from the last corner back to the first.
      for (const Ring& ring : rings)
        for (size_t i = 0; i < ring.size(); ++i)
          placer.BlockStroke(ring[i], ring[(i + 1) % ring.size()]);
      if (traced) {
        // Holes are rings of their own, filled even-odd.
        svg << "<path id=\"" << id << "\" d=\"";
        for (const Ring& ring : rings) {
          // M starts a ring, L continues it and Z closes it, so several rings can share one path.
          for (size_t i = 0; i < ring.size(); ++i)
            svg << (i ? " L" : "M") << Num(ring[i].X) << "," << Num(ring[i].Y);
          svg << " Z";
        }
        svg << "\" fill-rule=\"evenodd\"";
      } else {
        svg << "<polygon id=\"" << id << "\" points=\"";
        const Ring& hull = rings.front();
        for (size_t i = 0; i < hull.size(); ++i)
          svg << (i ? " " : "") << Num(hull[i].X) << "," << Num(hull[i].Y);
        svg << "\"";
      }
      // Finishes either element begun above. The partly transparent fill lets bodies behind show
      // through.
      svg << " fill=\"#e8eef7\" fill-opacity=\"0.6\" stroke=\"#333333\" "
             "stroke-width=\"1\"/>\n";
      // The rings are moved away here, so this has to stay their last use in the loop.
      targets.push_back({b, bounds, std::move(rings)});
    }

    const Point2 com_at = page.Place(view, input.center_of_mass);
    const Vector3& other =
        floating ? input.waterline->center_of_buoyancy : input.center_of_volume;
    const Point2 other_at = page.Place(view, other);
    const std::string com_id = std::string("com-") + view.id;
    const std::string other_id =
        std::string(floating ? "cob-" : "cov-") + view.id;
    // Written after the bodies, so the symbols are painted on top of them.
    Marker(svg, com_id, com_at, MassSymbol);
    Marker(svg, other_id, other_at, floating ? BuoyancySymbol : VolumeSymbol);
    // Both symbols are blocked before either label is placed; otherwise G's label could settle on
    // the other centre.
    placer.Block(MarkerBox(com_at));
    placer.Block(MarkerBox(other_at));
    // The centres first, each kept nearer its own marker than the other.
    const std::string com_label =
        "G " + Coordinates(input.center_of_mass, units);
    // A centre's label is written even over what is there.
    auto centre_label = [&](const std::string& id, const std::string& text,
                            const Point2& at, const Point2& rival) {
      // The rival is the other centre, so that a reader does not take one's figures for the
      // other's when the two lie close together.
      const PlacedLabel placed = placer.Place(text, 10, MarkerBox(at), {rival});
      // As the label is written even when crowded, its box is blocked so that the names placed
      // next avoid it.
      if (placed.crowded) placer.Block(placed.box);
      Label(svg, "label-" + id, placed, text, 10, "#000000");
    };
    centre_label(com_id, com_label, com_at, other_at);
    const std::string other_label =
        (floating ? "B " : "V ") + Coordinates(other, units);
    centre_label(other_id, other_label, other_at, com_at);
    // A body's name inside its outline where it fits, else beside it; left
    // out where no free place is left, rather than covering another.
    size_t left_out = 0;
    // Names come after the centres and take what room is left, in the order of the bodies.
    for (const BodyTarget& target : targets) {
      const std::string& name = input.bodies[target.index].name;
      const PlacedLabel placed = placer.Place(
          name, 11, target.bounds, {},
          [&](const Point2& p) { return Encloses(target.outline, p); });
      if (placed.crowded) {
        // Counted so that the legend can say how many names are missing from the view.
        ++left_out;
        continue;
      }
      Label(svg, "label-body-" + std::to_string(target.index) + "-" + view.id,
            placed, name, 11, "#333333");
    }
    if (left_out > 0)
      crowded_views.push_back(std::to_string(left_out) + " in the " + view.id +
                              " view");
    svg << "</g>\n";
  }

  // The legend: the symbols, the centres in full, and the scale bar.
  const std::string unit = Escape(units.name);
  double y = legend_top + 10;
  svg << "<g id=\"legend\" font-size=\"12\">\n";
  // Writes one legend row and moves y down. It takes the same symbol functions as the views, so
  // the legend cannot drift from the markers.
  auto entry = [&](void (*symbol)(std::ostringstream&),
                   const std::string& text) {
    svg << "<g transform=\"translate(" << Num(kMargin + 8) << "," << Num(y)
        << ")\">";
    symbol(svg);
    svg << "</g><text x=\"" << Num(kMargin + 22) << "\" y=\"" << Num(y + 4)
        << "\">" << Escape(text) << "</text>\n";
    y += 22;
  };
  entry(MassSymbol, "Centre of mass G " +
                        Coordinates(input.center_of_mass, units) + " " +
                        units.name);
  if (floating) {
    entry(BuoyancySymbol,
          "Centre of buoyancy B " +
              Coordinates(input.waterline->center_of_buoyancy, units) + " " +
              units.name);
    // Written by hand because the sample is a line and not one of the symbols; it advances y by
    // the same 22 px as an entry.
    svg << "<line x1=\"" << Num(kMargin) << "\" y1=\"" << Num(y) << "\" x2=\""
        << Num(kMargin + 16) << "\" y2=\"" << Num(y)
        << "\" stroke=\"#1f5fbf\" stroke-width=\"1.5\"/><text x=\""
        << Num(kMargin + 22) << "\" y=\"" << Num(y + 4) << "\">"
        << Escape("Waterline z = " +
                  (units.format
                       ? units.format(input.waterline->z)
                       : Plain(input.waterline->z / units.metres_per_unit)) +
                  " " + units.name)
        << "</text>\n";
    y += 22;
  } else {
    entry(VolumeSymbol, "Centre of volume V " +
                            Coordinates(input.center_of_volume, units) + " " +
                            units.name);
  }
  if (floating && !input.waterline->frame.empty()) {
    svg << "<text id=\"frame\" x=\"" << Num(kMargin) << "\" y=\"" << Num(y + 4)
        << "\">" << Escape(input.waterline->frame) << "</text>\n";
    y += 22;
  }
  if (!crowded_views.empty()) {
    std::string where;
    // Joins the parts as in a sentence: "2 in the side view and 1 in the front view", with commas
    // between earlier parts when there are three.
    for (size_t i = 0; i < crowded_views.size(); ++i)
      where += (i == 0                          ? ""
                : i + 1 == crowded_views.size() ? " and "
                                                : ", ") +
               crowded_views[i];
    svg << "<text id=\"names-left-out\" x=\"" << Num(kMargin) << "\" y=\""
        << Num(y + 4) << "\">Names left out for want of room: " << where
        << "</text>\n";
    y += 22;
  }
  svg << "<text x=\"" << Num(kMargin) << "\" y=\"" << Num(y + 4) << "\">"
      << "Outlines: "
      << (any_traced ? "traced from the triangles" : "convex hulls") << " of "
      << input.bodies.size() << (input.bodies.size() == 1 ? " body" : " bodies")
      << "</text>\n";
  y += 26;
  // Pixels per metre times metres per unit gives pixels per unit of the drawing.
  const double per_unit_px = scale * units.metres_per_unit;
  // The bar takes the largest round length within a third of a view, 140 px. At 35.7 px per metre
  // that is 3.92 m at most, so the bar shows 2 m and is 71.4 px long.
  const double bar_units = RoundLength(kViewWidth / 3 / per_unit_px);
  const double bar_px = bar_units * per_unit_px;
  svg << "<g id=\"scale-bar\"><path d=\"M" << Num(kMargin) << "," << Num(y - 4)
      << " L" << Num(kMargin) << "," << Num(y + 4) << " M" << Num(kMargin)
      << "," << Num(y) << " L" << Num(kMargin + bar_px) << "," << Num(y) << " M"
      << Num(kMargin + bar_px) << "," << Num(y - 4) << " L"
      << Num(kMargin + bar_px) << "," << Num(y + 4)
      << "\" stroke=\"black\" stroke-width=\"1.5\" fill=\"none\"/>"
      << "<text x=\"" << Num(kMargin + bar_px + 8) << "\" y=\"" << Num(y + 4)
      << "\">" << Plain(bar_units) << " " << unit << "</text></g>\n";
  svg << "</g>\n";
  // Starts exactly where the space reserved in page_height begins.
  if (input.lines)
    DrawLines(svg, *input.lines, legend_top + kLegendHeight, "earth frame");
  svg << "</svg>\n";
  return svg.str();
}

// Returns a bare group with no svg element or XML header, to be placed in a page that the caller
// writes. `top` is where the sheet begins, and LinesSheetHeight tells how much room to leave.
std::string LinesSheetSvg(const LinesPlan& lines, double top,
                          const std::string& frame) {
  std::ostringstream svg;
  svg.imbue(std::locale::classic());
  DrawLines(svg, lines, top, frame);
  return svg.str();
}

// 716 px, the heading and two rows of panels, whatever the lines contain.
double LinesSheetHeight() { return kLinesHeight; }

// Gives the other drawings the same rounding and decimal point as this one.
std::string SvgNumber(double value) { return Num(value); }

// Meant for raw text: text that is already escaped would have its ampersands escaped again.
std::string SvgEscape(const std::string& text) { return Escape(text); }

}  // namespace tarvenholm
