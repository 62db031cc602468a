/*
 * Finds the triangles of a body's part, places them with the component's transform and hands them
 * out as a source or a list. Source, Placed and Floating all come down to PartTriangles, which
 * prefers a mesh the load kept for the component, then a mesh file from the catalogue, then a file
 * read here through Read. The first and last of these are kept in sources_, so later bodies of the
 * same part reuse them. A null source means the body has no triangles, and callers have to test
 * for it.
 */
#include "app/body_geometry.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "base/error.h"
#include "formats/mesh_units.h"
#include "formats/stl_reader.h"
#include "mesh/mapped_sources.h"
#include "mesh/placed_source.h"

#ifdef TARVENHOLM_HAVE_STEP
#include "formats/step_reader.h"
#endif

namespace tarvenholm {

namespace {

// The determinant of a placement's rotation, or nothing when it is not
// orthogonal to within rounding.
std::optional<double> RigidDeterminant(const std::vector<double>& xform) {
  // A transform too short to hold a rotation counts as unrotated.
  if (xform.size() < 9) return 1.0;
  const double* r = xform.data();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double dot = r[3 * i] * r[3 * j] + r[3 * i + 1] * r[3 * j + 1] +
                         r[3 * i + 2] * r[3 * j + 2];
      // The rows must have unit length and stand at right angles. A row stretched by 1.001 gives
      // 1.002001 with itself and is refused, and the negated test refuses NaN too.
      if (!(std::abs(dot - (i == j ? 1 : 0)) <= 1e-9)) return std::nullopt;
    }
  }
  // For an orthogonal matrix this is 1 or -1 within rounding; a mirror such as diag(1, 1, -1)
  // gives -1.
  return r[0] * (r[4] * r[8] - r[5] * r[7]) -
         r[1] * (r[3] * r[8] - r[5] * r[6]) +
         r[2] * (r[3] * r[7] - r[4] * r[6]);
}

}  // namespace

BodyGeometry::BodyGeometry(const LoadedInput& input,
                           const std::optional<StepDeflection>& deflection,
                           const ProgressCallback& progress,
                           std::vector<Note>& notes)
    : input_(input),
      deflection_(deflection),
      progress_(progress),
      notes_(notes) {}

std::shared_ptr<const TriangleSource> BodyGeometry::Source(
    const MeasuredBody& body) {
  if (!body.simulated) return nullptr;
  std::shared_ptr<const TriangleSource> part = PartTriangles(body);
  if (!part) return nullptr;
  return std::make_shared<const PlacedSource>(std::move(part), body.transform);
}

std::shared_ptr<const TriangleSource> BodyGeometry::Floating(
    const MeasuredBody& body, const std::string& command) {
  if (!body.simulated) return nullptr;
  const std::vector<double>& xform = body.transform;
  // The scale follows nine rotation and three translation numbers, and counts as 1 when left out.
  // The test is exact, so 1.001 is refused.
  const double scale = xform.size() > 12 ? xform[12] : 1;
  if (scale != 1) {
    char figure[40];
    std::snprintf(figure, sizeof figure, "%.15g", scale);
    throw Error(ErrorKind::kBadInput,
                InputName(input_) + ": component \"" + body.component +
                    "\" is placed with a scale of " + figure + "; " + command +
                    " needs unscaled placements, since the measured volume "
                    "is not scaled with the geometry.");
  }
  const std::optional<double> determinant = RigidDeterminant(xform);
  if (!determinant) {
    throw Error(ErrorKind::kBadInput,
                InputName(input_) + ": component \"" + body.component +
                    "\" is placed with a rotation that is not orthogonal (it "
                    "stretches or shears the geometry); " +
                    command +
                    " needs rigid placements, since the measured volume is "
                    "not changed with the geometry.");
  }
  std::shared_ptr<const TriangleSource> placed = Source(body);
  // A negative determinant means the placement mirrors the mesh and reverses the facing of its
  // triangles, so they are turned round again.
  if (placed && *determinant < 0)
    return std::make_shared<const TurnedSource>(std::move(placed));
  return placed;
}

TriangleList BodyGeometry::Placed(const MeasuredBody& body) {
  const std::shared_ptr<const TriangleSource> source = Source(body);
  TriangleList placed;
  if (!source) return placed;
  placed.reserve(source->TriangleCount());
  for (size_t slice = 0; slice < source->SliceCount(); ++slice) {
    source->VisitSlice(slice, [&](const Triangle* t, size_t count) {
      placed.insert(placed.end(), t, t + count);
    });
  }
  return placed;
}

std::shared_ptr<const TriangleSource> BodyGeometry::PartTriangles(
    const MeasuredBody& body) {
  if (!body.simulated) return nullptr;
  auto known = input_.meshes.find(body.component);
  if (known != input_.meshes.end()) {
    // An entry with no triangles ends the search: the body's file is not tried instead.
    if (!known->second || known->second->empty()) return nullptr;
    const std::string key = "component\n" + body.component;
    auto it = sources_.find(key);
    if (it == sources_.end()) {
      it =
          sources_
              .emplace(key,
                       std::make_shared<const TriangleListView>(*known->second))
              .first;
    }
    return it->second;
  }
  const SimBodySource& source = body.source;
  if (source.path.empty()) return nullptr;
  // Catalogue meshes are asked for on each call and not put in sources_. An unknown unit word is
  // taken as metres.
  if (source.kind == "mesh" && input_.catalogue) {
    const LengthUnit unit =
        MeshUnitOfWord(source.units).value_or(LengthUnit::kMetre);
    std::shared_ptr<const TriangleSource> mesh =
        input_.catalogue->MeshTriangles(source.path, unit);
    return mesh->TriangleCount() == 0 ? nullptr : mesh;
  }
  // Units are part of the key because the same mesh file read in another unit has other
  // coordinates.
  const std::string key =
      source.kind + "\n" + source.path + "\n" + source.units;
  auto it = sources_.find(key);
  if (it == sources_.end()) {
    // An empty result is kept too, so the file is not read again for it. When Read throws, nothing
    // is stored and the next call tries again.
    it = sources_
             .emplace(key,
                      std::make_shared<const TriangleListSource>(Read(source)))
             .first;
  }
  return it->second->TriangleCount() == 0 ? nullptr : it->second;
}

std::optional<MeshSecondMoments> BodyGeometry::MeasuredSecondMoments(
    const MeasuredBody& body) {
  const SimBodySource& source = body.source;
  // Follows the choice in PartTriangles: when the load kept a mesh for the component, the file's
  // moments could describe other geometry than the body's triangles.
  if (!body.simulated || source.kind != "mesh" || source.path.empty() ||
      !input_.catalogue || input_.meshes.count(body.component) > 0) {
    return std::nullopt;
  }
  const LengthUnit unit =
      MeshUnitOfWord(source.units).value_or(LengthUnit::kMetre);
  return input_.catalogue->MeasureMesh(source.path, unit).second_moments;
}

TriangleList BodyGeometry::Read(const SimBodySource& source) {
  if (source.kind == "mesh") {
    const LengthUnit unit =
        MeshUnitOfWord(source.units).value_or(LengthUnit::kMetre);
    TriangleList triangles;
    ReadStlTriangles(
        source.path, LengthUnitScale(unit),
        [&](const Triangle& t, int64_t) { triangles.push_back(t); });
    return triangles;
  }
#ifdef TARVENHOLM_HAVE_STEP
  if (source.kind == "step") {
    // The outline the load's read kept, when it was triangulated as asked.
    if (!deflection_ && input_.catalogue) {
      if (const auto outline = input_.catalogue->StepOutline(source.path))
        return *outline;
    }
    read_step_ = true;
    // Reading inside a lambda ends the progress scope as soon as the part is read, before its
    // notes are added.
    StepPart part = [&] {
      ProgressScope progress(progress_, source.path);
      return ReadStepPart(source.path, StepProgressTo(progress),
                          StepReadOptionsOf(deflection_, false));
    }();
    for (const std::string& note : part.notes)
      AddNoteOnce(notes_, NoteKind::kInput, note);
    return std::move(part.outline);
  }
#endif
  // Kinds not handled above, STEP in a build without its reader among them, give an empty list,
  // which PartTriangles turns into null.
  return {};
}

}  // namespace tarvenholm
