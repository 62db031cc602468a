// Writing triangles as a binary STL file: an 80-byte header, the triangle
// count, and a 50-byte record a triangle (its unit normal from the winding,
// its three vertices as 32-bit floats, little-endian, and a zero attribute
// word). Lengths are written as given; the caller chooses the unit.

#ifndef TARVENHOLM_FORMATS_STL_WRITER_H_
#define TARVENHOLM_FORMATS_STL_WRITER_H_

#include <string>

#include "base/geometry.h"

namespace tarvenholm {

// The file's bytes. `header` is cut or padded with blanks to 80 bytes.
// Raises kBadInput when there are more triangles than the count can hold.
std::string BinaryStlBytes(const TriangleList& triangles,
                           const std::string& header);

// Writes the file at `path` through a temporary file beside it that is then
// renamed into place, so a failed write leaves no partial file and the
// previous file, if any, as it was; through a symbolic link the file it
// leads to is replaced, and a device or pipe is written directly. Raises kIo
// "PATH: cannot write the mesh: REASON." when the file cannot be written.
void WriteBinaryStl(const std::string& path, const TriangleList& triangles,
                    const std::string& header);

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_STL_WRITER_H_
