// Checks that a triangle mesh bounds a solid: every edge is shared by exactly
// two triangles that run it in opposite directions, and the enclosed volume
// is positive when the triangles face outward.

#ifndef TARVENHOLM_MESH_MESH_CHECK_H_
#define TARVENHOLM_MESH_MESH_CHECK_H_

#include <cstdint>

#include "base/geometry.h"

namespace tarvenholm {

// The number of directed edges that no triangle runs the opposite way,
// matching vertices by their exact coordinates. 0 for a closed, consistently
// oriented mesh; an open boundary or a flipped triangle makes it positive.
int64_t CountUnmatchedEdges(const TriangleList& mesh);

// The signed volume the mesh encloses: positive when its triangles are
// counter-clockwise seen from outside, negative when they all face inward.
double EnclosedVolume(const TriangleList& mesh);

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_MESH_CHECK_H_
