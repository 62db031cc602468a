// An STL file as a TriangleSource that reads it again on each visit, in
// metres, so that a pass over a large mesh holds a few buffers, not the
// mesh: a binary file in fixed slices of records, each visit with its own
// handle at the slice's offset, so threads read slices at once; an ASCII
// file as one slice read in order by the STL reader.
//
// The file is taken as the STL reader found it when it measured it: binary
// when its size is 84 + 50 n for the count n of its header. Errors are the
// reader's, and kBadInput when the file has changed size since.

#ifndef TARVENHOLM_FORMATS_STL_SOURCE_H_
#define TARVENHOLM_FORMATS_STL_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/stl_reader.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

class StlFileSource : public TriangleSource {
 public:
  // Binary records per slice (about 3 MB of file).
  static constexpr size_t kSliceTriangles = size_t{1} << 16;

  // Opens `path` to find its kind and count (the reader's errors when it
  // cannot), its vertices multiplied by LengthUnitScale(unit). An ASCII
  // file is read once here to count its triangles unless `known_count`
  // (what measuring it found) is given.
  StlFileSource(std::string path, LengthUnit unit, int64_t known_count = -1);

  bool Binary() const { return binary_; }

  size_t TriangleCount() const override;
  size_t SliceCount() const override;
  void VisitSlice(size_t slice, const Visitor& visit) const override;

 private:
  std::string path_;
  double scale_;
  bool binary_ = false;
  uint64_t size_ = 0;
  uint64_t count_ = 0;  // binary: from the header; ASCII: from a first read
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_STL_SOURCE_H_
