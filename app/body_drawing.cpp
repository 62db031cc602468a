/*
 * Turns bodies into the vertices and traced outlines that an SVG drawing is made from, and formats
 * the lengths written on it. The work takes two loops over the bodies, because the tracing cell
 * depends on the drawing's scale, which is taken once all the bodies' vertices are in. Placements
 * of one mesh that differ only in position share one map entry, filled in the first loop and
 * traced in the second, and each body gets a shifted copy.
 */
#include "app/body_drawing.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "drawing/outline_points.h"
#include "drawing/silhouette.h"
#include "mesh/placed_source.h"
#include "report/number_format.h"
#include "report/units.h"

namespace tarvenholm {

namespace {

// A placed mesh's turn: its transform with the translation taken out, and
// the mesh it turns.
struct Turn {
  const TriangleSource* mesh;
  std::vector<double> transform;
  // Orders by mesh address, then by exact comparison of the numbers, so rotations that differ in a
  // last digit count as two turns.
  bool operator<(const Turn& other) const {
    return mesh != other.mesh ? mesh < other.mesh : transform < other.transform;
  }
};

// What is gathered once for each turn, in the turned mesh's coordinates.
struct TurnedOutline {
  std::unique_ptr<PlacedSource> turned;
  std::vector<Vector3> vertices;
  ViewOutlines outlines;
  bool traced = false;
};

Vector3 Shifted(const Vector3& p, const Vector3& by) {
  return {by.X + p.X, by.Y + p.Y, by.Z + p.Z};
}

// Whether every view has a traced ring. A body within a cell or so traces
// none, and is drawn as the hull of its outline points there.
bool Traced(const ViewOutlines& outlines) {
  for (const std::vector<Ring>& rings : outlines)
    if (rings.empty()) return false;
  return true;
}

}  // namespace

void AddDrawingBodies(DrawingInput& drawing,
                      const std::vector<BodyToDraw>& bodies, int threads) {
  std::map<Turn, TurnedOutline> turns;
  // Per body: its turn (when its triangles are a placed mesh) and where
  // the placement moves it.
  std::vector<TurnedOutline*> turn_of(bodies.size(), nullptr);
  std::vector<Vector3> shift(bodies.size());
  // The drawing may already hold bodies, so the second loop finds body b at first + b. That needs
  // exactly one push for each body here, even one without triangles.
  const size_t first = drawing.bodies.size();
  for (size_t b = 0; b < bodies.size(); ++b) {
    const BodyToDraw& body = bodies[b];
    DrawingBody drawn;
    drawn.name = body.name;
    if (!body.placed || body.placed->TriangleCount() == 0) {
      drawn.vertices.push_back(body.centroid);
    } else if (const auto* placed =
                   dynamic_cast<const PlacedSource*>(body.placed)) {
      std::vector<double> transform = placed->Transform();
      shift[b] = {transform[9], transform[10], transform[11]};
      // With the position cleared, placements at x = 0, 3 and 6 with equal rotation and scale give
      // the same key.
      transform[9] = transform[10] = transform[11] = 0;
      TurnedOutline& turn = turns[Turn{placed->Unplaced().get(), transform}];
      if (!turn.turned) {
        turn.turned =
            std::make_unique<PlacedSource>(placed->Unplaced(), transform);
        turn.vertices = ExtremesOf(*turn.turned, threads);
      }
      // A map's elements stay put when others are inserted, so the pointer holds for the second
      // loop.
      turn_of[b] = &turn;
      for (const Vector3& p : turn.vertices)
        drawn.vertices.push_back(Shifted(p, shift[b]));
    } else {
      drawn.vertices = ExtremesOf(*body.placed, threads);
    }
    drawing.bodies.push_back(std::move(drawn));
  }

  const double cell = 0.5 / DrawingScale(drawing);
  // Traces within the box of the vertices. It needs at least one vertex, which the check at the
  // top of the loop below ensures.
  auto trace = [&](const TriangleSource& source,
                   const std::vector<Vector3>& vertices) {
    Vector3 lo = vertices.front(), hi = lo;
    for (const Vector3& p : vertices) {
      lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
      hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
    }
    return TraceOutlines(source, lo, hi, cell, threads);
  };
  // The views' axes, (across, up) as in drawing/silhouette.h.
  const int across[3] = {0, 1, 0}, up[3] = {2, 2, 1};
  for (size_t b = 0; b < bodies.size(); ++b) {
    DrawingBody& drawn = drawing.bodies[first + b];
    if (!bodies[b].placed || bodies[b].placed->TriangleCount() == 0 ||
        drawn.vertices.empty())
      continue;
    TurnedOutline* turn = turn_of[b];
    if (!turn) {
      drawn.outlines = trace(*bodies[b].placed, drawn.vertices);
      if (!Traced(drawn.outlines))
        drawn.vertices = OutlinePointsOf(*bodies[b].placed, threads);
      continue;
    }
    if (!turn->traced) {
      turn->outlines = trace(*turn->turned, turn->vertices);
      if (!Traced(turn->outlines))
        turn->vertices = OutlinePointsOf(*turn->turned, threads);
      turn->traced = true;
    }
    const double by[3] = {shift[b].X, shift[b].Y, shift[b].Z};
    for (int v = 0; v < 3; ++v) {
      // Copied by value, since the turn's own rings must stay unshifted for the next body. A shift
      // of (3, 0, 0) moves the plan ring, view 2, by (3, 0).
      for (Ring ring : turn->outlines[v]) {
        for (Point2& q : ring) q = {by[across[v]] + q.X, by[up[v]] + q.Y};
        drawn.outlines[v].push_back(std::move(ring));
      }
    }
    // The hull points replaced the turn's vertices after the first loop had copied the old ones,
    // so each body of the turn takes them anew.
    if (!Traced(turn->outlines)) {
      drawn.vertices.clear();
      for (const Vector3& p : turn->vertices)
        drawn.vertices.push_back(Shifted(p, shift[b]));
    }
  }
}

std::string DrawingNumber(double value, int16_t decimals) {
  std::string text = FormatNumber(value, decimals, ".");
  // Steps over a minus sign so the zero lands behind it: "-.5" becomes "-0.5", ".5" becomes "0.5"
  // and "12.5" stays.
  const size_t digits = text.find_first_not_of('-');
  if (digits < text.size() && text[digits] == '.') text.insert(digits, "0");
  return text;
}

DrawingUnits DrawingUnitsOf(int16_t units_index, int16_t decimals) {
  const DisplayUnits display = DisplayUnitsOf(units_index);
  const double factor = display.length;
  DrawingUnits units;
  // Captures copies, so the function stays usable after this call returns. With a factor of 1000,
  // 1.5 metres are written as 1500 and a unit is 0.001 metres.
  units.format = [factor, decimals](double metres) {
    return DrawingNumber(metres * factor, decimals);
  };
  units.name = display.word;
  units.metres_per_unit = 1 / factor;
  return units;
}

std::string BodyDrawingSvg(const DrawingInput& drawing, int16_t units_index,
                           int16_t decimals) {
  return DrawSvg(drawing, DrawingUnitsOf(units_index, decimals));
}

}  // namespace tarvenholm
