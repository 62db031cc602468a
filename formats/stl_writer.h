// Writing triangles as a binary STL file: an 80-byte header, the triangle
// count, and a 50-byte record a triangle (its unit normal from the winding,
// its three vertices as 32-bit floats, little-endian, and a zero attribute
// word). Lengths are written as given; the caller chooses the unit.

#ifndef TARVENHOLM_FORMATS_STL_WRITER_H_
#define TARVENHOLM_FORMATS_STL_WRITER_H_

#include <cstddef>
#include <string>

#include "base/atomic_file.h"
#include "base/geometry.h"

namespace tarvenholm {

// The file's bytes. `header` is cut or padded with blanks to 80 bytes.
// Raises kBadInput when there are more triangles than the count can hold.
std::string BinaryStlBytes(const TriangleList& triangles,
                           const std::string& header);

// Replaces the file at `path` whole, as every file the program writes
// (base/atomic_file.h): a failed write leaves the previous file as it was,
// a symbolic link is written through, and a folder, device, pipe or
// read-only file is refused. Raises kIo "PATH: cannot write the mesh:
// REASON." when the file cannot be written.
void WriteBinaryStl(const std::string& path, const TriangleList& triangles,
                    const std::string& header);

// The same file written a triangle at a time, for a surface too large to
// hold: `count` triangles announced in its header, then each as it comes,
// the file replaced as WriteBinaryStl replaces it. Raises kBadInput for
// more triangles than the count can hold.
class BinaryStlStream {
 public:
  BinaryStlStream(const std::string& path, size_t count,
                  const std::string& header);
  void Add(const Triangle& triangle);
  // Moves the file into place. Raises std::logic_error when other than
  // `count` triangles came, and leaves the old file.
  void Commit();

 private:
  void Flush();

  AtomicFile file_;
  size_t count_;
  size_t added_ = 0;
  std::string block_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_STL_WRITER_H_
