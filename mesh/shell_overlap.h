// Whether the shells of a closed mesh overlap, decided with exact
// predicates (mesh/exact_predicates.h) on the triangles' own coordinates.
//
// Two shells cross where an edge of a triangle of one passes through the
// inside of a triangle of the other: its ends strictly on the two sides of
// that triangle's plane, the crossing point strictly inside it. Shells that
// only touch (a common vertex, edge or face, or faces in one plane) do not
// cross. With no crossing, part of a shell lies inside another when a point
// of its surface (a vertex or a triangle's centroid, held exactly) lies
// strictly inside the other, by the parity of the crossings of a ray along
// an axis, or when its whole surface lies on the other's.

#ifndef TARVENHOLM_MESH_SHELL_OVERLAP_H_
#define TARVENHOLM_MESH_SHELL_OVERLAP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry.h"

namespace tarvenholm {

// Shells numbered from 1 in the order of their first triangles, triangles
// from 1 in file order.
struct ShellOverlap {
  int64_t shells = 0;
  // The first crossing, by the lower triangle's number and then the
  // other's: an edge of one passes through the other. 0 when none.
  int64_t crossing = 0, crossed = 0;
  int64_t crossing_shell = 0, crossed_shell = 0;
  // With no crossing, the first shell (by number) with a part inside
  // another, and that one, with their first triangles; 0 when none.
  int64_t inner = 0, outer = 0;
  int64_t inner_first = 0, outer_first = 0;
};

// `shell_of[i]` is the shell of triangle i + 1, from 0, or -1 for a
// triangle of no shell (mesh/shell_split.h). The work is shared out over up
// to `threads` threads; what is found does not depend on how many.
ShellOverlap FindShellOverlap(const TriangleList& triangles,
                              const std::vector<int64_t>& shell_of,
                              int threads = 1);

// The note of what was found, headed by `source` ("hull.stl: shells 1 and
// 2 of the mesh cross: ...").
std::string OverlapNote(const std::string& source, const ShellOverlap& found);

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_SHELL_OVERLAP_H_
