// One run's catalogue of the geometry files it read: each mesh or STEP
// file, in each unit, is parsed once however many components name it, and
// what that parse found (its measure, and its triangles when the run wants
// them) serves every later use: the load's measurement of each component,
// the drawing and the floating passes.
//
// A mesh small enough is held in memory from the parse that measured it;
// a larger one is measured by the STL reader's sliced path and streamed
// from its file again (from the page cache) by each pass that reads its
// triangles, so memory stays bounded whatever the file's size.
//
// Files are known by their absolute path; errors are the readers' own,
// naming the path as first given.

#ifndef TARVENHOLM_APP_GEOMETRY_CATALOGUE_H_
#define TARVENHOLM_APP_GEOMETRY_CATALOGUE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "formats/stl_reader.h"
#include "formats/stl_source.h"
#include "host/sim/sim_model.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

class GeometryCatalogue {
 public:
  // Meshes of at most this many triangles are held in memory when the run
  // wants geometry; larger ones are streamed from their file.
  static constexpr int64_t kHeldTriangles = 250000;

  // `keep_geometry`: the run will read the triangles, so a small mesh is
  // kept from the parse that measures it.
  // `threads`: how many threads measure a mesh, the calling thread
  // included.
  // `second_moments`: each mesh's measure gathers its second moments too,
  // in the same pass (MeshProperties::second_moments).
  explicit GeometryCatalogue(bool keep_geometry = false, int threads = 1,
                             bool second_moments = false)
      : keep_geometry_(keep_geometry),
        threads_(threads),
        second_moments_(second_moments) {}

  // Whether each mesh measured is then checked for shells that cross or
  // lie inside another, with a note of what was found.
  void SetCheckOverlap(bool on) { check_overlap_ = on; }

  // The measure of the mesh at `path` in `unit`, parsed on the first call.
  // `progress`, when set, is told the fraction read of that parse.
  MeshProperties MeasureMesh(
      const std::string& path, LengthUnit unit,
      const std::function<void(double fraction)>& progress = {});

  // The mesh's triangles in metres, in its own coordinates: held, or
  // streamed from its file for a large one. Measures it first when no
  // measure is known yet, so a faulty mesh raises the reader's error.
  std::shared_ptr<const TriangleSource> MeshTriangles(const std::string& path,
                                                      LengthUnit unit);
  // Whether MeshTriangles streams the mesh rather than holding it.
  bool Streams(const std::string& path, LengthUnit unit) const;

  // A STEP part's figures, read once: with its outline when the catalogue
  // keeps geometry. Raises the STEP reader's errors.
  SimBodySpec StepBody(const std::string& path);
  // The outline the part's read kept; null when it kept none.
  std::shared_ptr<const TriangleList> StepOutline(const std::string& path);

  // Parses of geometry files so far: one per file and unit that was
  // measured or read, the reads streamed by later passes not included.
  int Parses() const { return parses_; }

  // What the readers said of the files parsed so far (a mesh closed but not
  // manifold, STEP surfaces left out), each once, in the order found.
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  struct Mesh {
    std::string path;  // as first given, for the readers' messages
    LengthUnit unit = LengthUnit::kMetre;
    std::optional<MeshProperties> measure;
    // The file as it was when measured: each later read must find it so.
    std::optional<FileState> state;
    std::shared_ptr<const TriangleSource> triangles;
  };
  struct Step {
    SimBodySpec body;
    std::shared_ptr<const TriangleList> outline;
  };

  Mesh& Entry(const std::string& path, LengthUnit unit);
  void AddNotes(const std::vector<std::string>& notes);

  bool keep_geometry_;
  int threads_;
  bool check_overlap_ = false;
  bool second_moments_;
  int parses_ = 0;
  std::vector<std::string> notes_;
  std::map<std::string, Mesh> meshes_;  // by absolute path and unit
  std::map<std::string, Step> steps_;   // by absolute path
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_GEOMETRY_CATALOGUE_H_
