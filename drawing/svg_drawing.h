// The drawing of a measured assembly: its bodies' outlines and its centres
// in three views, as an SVG 1.1 document.

#ifndef TARVENHOLM_DRAWING_SVG_DRAWING_H_
#define TARVENHOLM_DRAWING_SVG_DRAWING_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "drawing/lines_plan.h"
#include "drawing/silhouette.h"

namespace tarvenholm {

struct DrawingBody {
  // The component's name, written as the body's label.
  std::string name;
  // Points of the body in assembly coordinates, metres, that reach its
  // extent in every view: the corners of its box, the points that may be
  // corners of its outline, or its centroid. Their convex hull is drawn in
  // a view that has no traced outline.
  std::vector<Vector3> vertices;
  // The body's traced outline in each view (side, front, plan), in the
  // view's coordinates (drawing/silhouette.h); empty when not traced.
  ViewOutlines outlines;
};

struct DrawingUnits {
  // Formats a length given in metres in the report's units and decimals,
  // without the unit's name.
  std::function<std::string(double metres)> format;
  // The unit's name as the report writes it, e.g. "mm".
  std::string name = "m";
  // The length of one unit in metres, for the scale bar.
  double metres_per_unit = 1;
};

// A level waterplane with the centre of buoyancy, for a float drawing.
struct DrawingWaterline {
  double z = 0;
  Vector3 center_of_buoyancy;
  // What the coordinates are, written under the views: the frame's name,
  // origin, axes and the turn applied to the bodies.
  std::string frame;
};

struct DrawingInput {
  std::vector<DrawingBody> bodies;
  Vector3 center_of_mass;
  Vector3 center_of_volume;
  // When present, the drawing shows the side and front views only, with the
  // waterline, the centre of mass G and the centre of buoyancy B; the centre
  // of volume is left out.
  std::optional<DrawingWaterline> waterline;
  // When present, a sheet of the lines below the views: the profile with
  // the buttocks, the half-breadth plan with the waterlines and the body
  // plan with the stations, each with the other cuts' places drawn thin.
  std::optional<LinesPlan> lines;
};

// The drawing's scale, pixels a metre, which DrawSvg takes from the
// bodies' vertices and the centres: what an outline is traced to.
double DrawingScale(const DrawingInput& input);

// Returns the SVG document. The views are side (x across, z up), plan
// (x across, y up) and front (y across, z up), all at one scale. Each
// marker is a group with the id "<what>-<view>", what being "com", "cov" or
// "cob" and view "side", "plan" or "front", placed by
// transform="translate(X,Y)" at its point, its label a text of the class
// "label" with the id "label-<marker id>"; each body's outline (a path of
// its traced rings, a polygon of its hull or a circle for a point) carries
// the id "body-<index>-<view>" and its name the id "label-body-<index>-
// <view>"; a label away from what it names follows a line of the class
// "leader". The waterline is "waterline-<view>", the lines sheet's panels
// "lines-profile", "lines-body-plan" and "lines-half-breadth". Numbers use
// '.' whatever the locale.
std::string DrawSvg(const DrawingInput& input, const DrawingUnits& units);

// The lines sheet alone, as a group to go into another drawing from `top`
// down, LinesSheetHeight() high, its heading naming `frame`.
std::string LinesSheetSvg(const LinesPlan& lines, double top,
                          const std::string& frame);
double LinesSheetHeight();

// The primitives every drawing writes with: a number for an attribute (two
// decimals and '.', whatever the locale), and text as XML character data
// or attribute value, bytes that are not UTF-8 and control characters XML
// forbids becoming U+FFFD.
std::string SvgNumber(double value);
std::string SvgEscape(const std::string& text);

}  // namespace tarvenholm

#endif  // TARVENHOLM_DRAWING_SVG_DRAWING_H_
