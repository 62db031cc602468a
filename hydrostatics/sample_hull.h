// The geometry of the built-in sample yacht, generated in code: a hull with
// curved sections and a keel fin below it, each a closed triangle mesh with
// its triangles facing outward.
//
// Both are in one frame: x from the bow aft, y to starboard, z up, with the
// origin at the bow on the deck. The hull spans x from 0 to Length, y from
// -Beam / 2 to Beam / 2 and z from -Depth (its keel line amidships) to 0
// (a flat deck). The keel fin hangs from the hull's keel line: the top of
// the fin lies at z = -Depth, where the hull is deepest.

#ifndef TARVENHOLM_HYDROSTATICS_SAMPLE_HULL_H_
#define TARVENHOLM_HYDROSTATICS_SAMPLE_HULL_H_

#include "base/geometry.h"

namespace tarvenholm {

struct SampleHullShape {
  double Length = 10;     // m
  double Beam = 3;        // m, the greatest, a little aft of amidships
  double Depth = 1.5;     // m, deck to keel line over the middle fifth
  int Stations = 40;      // sections along the length, less one
  int SectionSteps = 16;  // steps of each half section, keel to deck edge
};

struct SampleKeelShape {
  double RootLeadingEdgeX = 4.4;  // m, where the fin meets the hull
  double RootChord = 1.2;         // m
  double TipChord = 0.8;          // m
  double Sweep = 0.35;      // m the tip's leading edge lies aft of the root's
  double Span = 1.3;        // m, root to tip
  double RootZ = -1.5;      // m, the hull's keel line
  double Thickness = 0.12;  // of the chord, a symmetric foil section
  int ChordSteps = 24;      // steps of each side of the section
  int SpanSteps = 8;        // sections from root to tip, less one
};

// At the default shape: 2,706 triangles, sections whose sides curve from
// the keel line out to the deck edge, a fine bow, a transom at x = Length.
TriangleList MakeSampleHull(const SampleHullShape& shape = {});

// A tapered, swept fin of a symmetric four-digit foil section, closed by
// flat faces at its root and tip.
TriangleList MakeSampleKeel(const SampleKeelShape& shape = {});

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_SAMPLE_HULL_H_
