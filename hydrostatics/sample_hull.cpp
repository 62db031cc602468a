#include "hydrostatics/sample_hull.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvenholm {

namespace {

constexpr double kPi = 3.14159265358979323846;

using Ring = std::vector<Vector3>;

// The centre of a ring's corners: inside it, since every ring here is
// convex, so a fan from it closes the ring's plane face.
Vector3 Middle(const Ring& ring) {
  Vector3 m;
  for (const Vector3& p : ring) {
    m.X += p.X;
    m.Y += p.Y;
    m.Z += p.Z;
  }
  const double n = static_cast<double>(ring.size());
  return {m.X / n, m.Y / n, m.Z / n};
}

// Joins rings of equal size into a closed solid: between each ring and the
// next, the quadrilateral of corners j and j + 1 of both, then the first
// and last rings' plane faces. The triangles face outward when each ring
// runs counter-clockwise seen from the side the next ring lies on.
//
// The quadrilaterals are not plane, so the diagonal that splits them shapes
// the surface. Quadrilaterals from corner `mirror` on take the mirror image
// of the diagonal of those before it, so that a ring symmetric about y = 0
// (corner j the mirror of corner 2 * mirror - j) gives a symmetric solid.
TriangleList Loft(const std::vector<Ring>& rings, size_t mirror) {
  TriangleList mesh;
  const size_t n = rings.front().size();
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    const Ring& r0 = rings[i];
    const Ring& r1 = rings[i + 1];
    for (size_t j = 0; j < n; ++j) {
      const size_t k = (j + 1) % n;
      if (j < mirror) {
        mesh.push_back({r0[j], r0[k], r1[k]});
        mesh.push_back({r0[j], r1[k], r1[j]});
      } else {
        mesh.push_back({r0[j], r0[k], r1[j]});
        mesh.push_back({r0[k], r1[k], r1[j]});
      }
    }
  }
  const Ring& first = rings.front();
  const Ring& last = rings.back();
  const Vector3 first_middle = Middle(first);
  const Vector3 last_middle = Middle(last);
  for (size_t j = 0; j < n; ++j) {
    const size_t k = (j + 1) % n;
    mesh.push_back({first_middle, first[k], first[j]});
    mesh.push_back({last_middle, last[j], last[k]});
  }
  return mesh;
}

}  // namespace

TriangleList MakeSampleHull(const SampleHullShape& shape) {
  const int steps = shape.SectionSteps;
  std::vector<Ring> rings;
  for (int i = 0; i <= shape.Stations; ++i) {
    const double s = static_cast<double>(i) / shape.Stations;
    const double x = shape.Length * s;
    // Half beam: rising from a fine bow to its greatest at 55 % of the
    // length, then easing to a transom of two thirds of it.
    const double fore = (0.55 - s) / 0.55;
    const double aft = (s - 0.55) / 0.45;
    const double beam_fraction =
        s <= 0.55 ? 1 - fore * fore : 1 - 0.35 * aft * aft;
    const double half_beam = shape.Beam / 2 * std::max(0.04, beam_fraction);
    // Keel line: deepest over the middle fifth, rising to 35 % of the depth
    // at both ends.
    const double off = std::max(0.0, std::abs(s - 0.5) - 0.1) / 0.4;
    const double depth = shape.Depth * (1 - 0.65 * off * off);
    // The half section from the keel line (angle 0) to the deck edge
    // (angle pi / 2): a superellipse, fuller than an ellipse.
    std::vector<double> ys(steps + 1), zs(steps + 1);
    for (int m = 0; m <= steps; ++m) {
      const double angle = kPi / 2 * m / steps;
      ys[m] = m == 0 ? 0 : half_beam * std::pow(std::sin(angle), 0.7);
      zs[m] = m == steps ? 0 : -depth * std::pow(std::cos(angle), 0.7);
    }
    // Port deck edge, down to the keel line, up to the starboard deck edge;
    // the deck closes the ring. Seen from astern (from +x) this runs
    // counter-clockwise, about the direction the stations follow.
    Ring ring;
    for (int m = steps; m > 0; --m) ring.push_back({x, -ys[m], zs[m]});
    for (int m = 0; m <= steps; ++m) ring.push_back({x, ys[m], zs[m]});
    rings.push_back(ring);
  }
  return Loft(rings, steps);
}

TriangleList MakeSampleKeel(const SampleKeelShape& shape) {
  const int steps = shape.ChordSteps;
  // The four-digit foil thickness, closed at the trailing edge; chord
  // stations crowd towards both edges.
  std::vector<double> chord(steps + 1), half(steps + 1);
  for (int m = 0; m <= steps; ++m) {
    const double c = (1 - std::cos(kPi * m / steps)) / 2;
    chord[m] = c;
    half[m] = (m == 0 || m == steps)
                  ? 0
                  : 5 * shape.Thickness *
                        (0.2969 * std::sqrt(c) - 0.1260 * c - 0.3516 * c * c +
                         0.2843 * c * c * c - 0.1036 * c * c * c * c);
  }
  std::vector<Ring> rings;
  for (int k = 0; k <= shape.SpanSteps; ++k) {
    const double f = static_cast<double>(k) / shape.SpanSteps;
    const double length =
        shape.RootChord + (shape.TipChord - shape.RootChord) * f;
    const double leading = shape.RootLeadingEdgeX + shape.Sweep * f;
    const double z = shape.RootZ - shape.Span * f;
    // Leading edge along starboard to the trailing edge, back along port:
    // counter-clockwise seen from below, the direction in which the
    // sections follow each other.
    Ring ring;
    for (int m = 0; m < steps; ++m)
      ring.push_back({leading + length * chord[m], length * half[m], z});
    for (int m = steps; m > 0; --m)
      ring.push_back({leading + length * chord[m], -length * half[m], z});
    rings.push_back(ring);
  }
  return Loft(rings, steps);
}

}  // namespace tarvenholm
