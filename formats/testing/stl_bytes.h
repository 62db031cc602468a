// Mesh files written byte for byte, and the cube they are most often made
// of, for tests of the STL reader.

#ifndef TARVENHOLM_FORMATS_TESTING_STL_BYTES_H_
#define TARVENHOLM_FORMATS_TESTING_STL_BYTES_H_

#include <cstdint>
#include <string>

#include "base/geometry.h"

namespace tarvenholm {

// A binary STL file of `list`: the 80-byte `header` (padded with blanks),
// the triangle count (`declared` when it is 0 or more, else the true one),
// and one 50-byte record a triangle with a zero normal.
std::string BinaryStl(const TriangleList& list,
                      const std::string& header = "binary",
                      int64_t declared = -1);

// The outward-wound box [x0, x0 + length] x [y0, y0 + 1] x [z0, z0 + 1],
// two triangles a face: bottom, top, y0, y0 + 1, x0 + length and x0 (the
// last two, 11 and 12, the same whatever the length).
TriangleList Cube(double x0, double y0, double z0, double length = 1);

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_TESTING_STL_BYTES_H_
