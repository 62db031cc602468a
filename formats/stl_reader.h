// STL meshes, binary and ASCII, read as a stream: the file is read in fixed
// slices and never held whole, and nothing is allocated from a count the
// file declares. MeasureStl keeps running sums, a signature of the edges and
// the hashes of half the edges (within MeshOptions::check_memory, in more
// passes over the file when a mesh needs more); only when these show a
// fault, or edges shared by more than two triangles, does an exact check
// read the file again to name the fault or count them. ReadStl also hands
// the triangles on.
//
// Points in messages are in the file's own units, with the shortest digits
// that give back the stored value (a float's for binary STL).
//
// A file whose size is 84 + 50 n, where n is the little-endian count in bytes
// 80 to 83, is binary whatever its header says; otherwise a file that begins
// with "solid" is ASCII; anything else is an error.
//
// Errors are kBadInput with the path, the place (line, triangle, counted from
// 1) and what is wrong, or kIo when the file cannot be read.

#ifndef TARVENHOLM_FORMATS_STL_READER_H_
#define TARVENHOLM_FORMATS_STL_READER_H_

#include <cstdint>
#include <functional>
#include <string>

#include "base/geometry.h"
#include "mesh/mesh_measure.h"

namespace tarvenholm {

enum class LengthUnit { kMetre, kMillimetre, kInch };

// Metres per unit: 1, 0.001, 0.0254.
double LengthUnitScale(LengthUnit unit);

// Calls `visit` with each triangle of the file in file order, its vertices
// multiplied by `scale`, and its 1-based number.
void ReadStlTriangles(
    const std::string& path, double scale,
    const std::function<void(const Triangle&, int64_t number)>& visit);

// Measures the mesh in the file without keeping its triangles, in fixed
// slices on MeshOptions::threads threads (mesh/slice_threads.h), binary or
// ASCII; ASCII text the slices cannot take (a file on one line) is read in
// order on the calling thread.
MeshProperties MeasureStl(const std::string& path, LengthUnit unit,
                          const MeshOptions& options = {});

struct StlMesh {
  TriangleList triangles;
  MeshProperties properties;
};

// Reads and measures the mesh, keeping its triangles (in metres): a binary
// file's from the measure's own read, into a list as long as the file's
// size says; an ASCII file's read once more.
StlMesh ReadStl(const std::string& path, LengthUnit unit,
                const MeshOptions& options = {});

}  // namespace tarvenholm

#endif  // TARVENHOLM_FORMATS_STL_READER_H_
