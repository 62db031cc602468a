// The geometry of a study's measured bodies: the meshes the load kept, and
// each mesh or STEP file a body names, from the study's catalogue (parsed
// once, by the load that measured it) or read once on the first body that
// needs it and triangulated as the study asked (the STEP reader's notes
// added to the study's).

#ifndef TARVENHOLM_APP_BODY_GEOMETRY_H_
#define TARVENHOLM_APP_BODY_GEOMETRY_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/input_files.h"
#include "app/measurement.h"
#include "app/note.h"
#include "app/progress.h"
#include "base/geometry.h"
#include "mesh/mesh_measure.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

class BodyGeometry {
 public:
  // `input`, `progress` and `notes` outlive this; notes of STEP files read
  // here are added to `notes`.
  BodyGeometry(const LoadedInput& input,
               const std::optional<StepDeflection>& deflection,
               const ProgressCallback& progress, std::vector<Note>& notes);

  // The triangles of `body` placed with its component's transform as they
  // are read, in the assembly's coordinates: held in memory, or streamed
  // from a large mesh file on each pass. Null when it has none or is not
  // simulated. Raises the readers' errors.
  std::shared_ptr<const TriangleSource> Source(const MeasuredBody& body);

  // The same triangles gathered into a list; empty when it has none.
  TriangleList Placed(const MeasuredBody& body);

  // The triangles of `body` as a body in water displaces them: placed as
  // Source gives them, and turned back outward when a mirrored placement
  // turned the mesh inside out, so it displaces its true volume (measuring
  // uses the rotation as given). Raises kBadInput when the placement scales
  // or stretches the geometry, whose measured volume would then not match
  // it; `command` names who needs rigid placements in that message.
  std::shared_ptr<const TriangleSource> Floating(const MeasuredBody& body,
                                                 const std::string& command);

  // Whether a STEP file was triangulated here.
  bool ReadStep() const { return read_step_; }

  // The triangles of `body` in its part's coordinates, the same source for
  // every body of one part; null when it has none or is not simulated.
  std::shared_ptr<const TriangleSource> PartTriangles(const MeasuredBody& body);

  // The second moments of `body`'s mesh file in its part's coordinates,
  // where the catalogue's measure of it gathered them; nothing otherwise.
  std::optional<MeshSecondMoments> MeasuredSecondMoments(
      const MeasuredBody& body);

 private:
  TriangleList Read(const SimBodySource& source);

  const LoadedInput& input_;
  std::optional<StepDeflection> deflection_;
  const ProgressCallback& progress_;
  std::vector<Note>& notes_;
  // By component for the load's own meshes, by source for files.
  std::map<std::string, std::shared_ptr<const TriangleSource>> sources_;
  bool read_step_ = false;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_BODY_GEOMETRY_H_
