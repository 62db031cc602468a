// An STL file as a TriangleSource that reads it again on each visit, in
// metres, so that a pass over a large mesh holds a few buffers, not the
// mesh: a binary file in fixed slices of records, each visit with its own
// handle at the slice's offset, so threads read slices at once; an ASCII
// file as one slice read in order by the STL reader.
//
// The file is taken as the STL reader found it when it measured it: binary
// when its size is 84 + 50 n for the count n of its header. Every visit
// reads the file the source opened first (on POSIX systems through that
// descriptor, so a file renamed or unlinked over the path meanwhile is no
// error); a change to it in place, or a file other than the one measured,
// is kBadInput "PATH: the mesh file changed while it was read.". Other
// errors are the reader's.

#ifndef TARVENHOLM_FORMATS_STL_SOURCE_H_
#define TARVENHOLM_FORMATS_STL_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/stl_reader.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// What tells one state of a file from another: which file it is (where the
// system says), its size and when its contents last changed. Not the time
// its status changed, which a rename over its path changes too.
struct FileState {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;
  bool operator==(const FileState& other) const;
  bool operator!=(const FileState& other) const { return !(*this == other); }
};

// The state of the file at `path`, links followed; none when it cannot be
// read.
std::optional<FileState> FileStateOf(const std::string& path);

// Raises kBadInput "PATH: the mesh file changed while it was read." unless
// the file at `path` is still in the state `before` (when there is one).
void CheckMeshUnchanged(const std::string& path,
                        const std::optional<FileState>& before);

class StlFileSource : public TriangleSource {
 public:
  // Binary records per slice (about 3 MB of file).
  static constexpr size_t kSliceTriangles = size_t{1} << 16;

  // Opens `path` to find its kind and count (the reader's errors when it
  // cannot), its vertices multiplied by LengthUnitScale(unit). An ASCII
  // file is read once here to count its triangles unless `known_count`
  // (what measuring it found) is given. `measured`: the state the file was
  // measured in, which the file opened must still be in. `extremes`: the
  // corners of the vertices' box, when the measure gathered them.
  StlFileSource(std::string path, LengthUnit unit, int64_t known_count = -1,
                std::optional<FileState> measured = std::nullopt,
                std::vector<Vector3> extremes = {});

  bool Binary() const { return binary_; }

  size_t TriangleCount() const override;
  size_t SliceCount() const override;
  void VisitSlice(size_t slice, const Visitor& visit) const override;
  std::vector<Vector3> KnownExtremes() const override { return extremes_; }

 private:
  std::string path_;
  double scale_;
  std::vector<Vector3> extremes_;
  // Raises "changed" unless the file opened is in the state it was opened
  // in (and the path still leads to it, for a read by path).
  void CheckUnchanged(bool by_path) const;

  bool binary_ = false;
  uint64_t count_ = 0;  // binary: from the header; ASCII: from a first read
  // POSIX: the descriptor of the file opened first, shared by the visits,
  // which read it with pread.
  std::shared_ptr<const int> descriptor_;
  FileState opened_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_STL_SOURCE_H_
