#include "app/geometry_catalogue.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "formats/stl_source.h"
#include "mesh/mesh_measure.h"
#include "mesh/shell_overlap.h"
#include "mesh/shell_split.h"

#ifdef TARVENHOLM_HAVE_STEP
#include "formats/step_reader.h"
#endif

namespace tarvenholm {

namespace {

namespace fs = std::filesystem;

std::string AbsoluteKey(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

// Triangles the file holds, or an estimate from its size (binary STL takes
// 50 bytes a triangle after an 84-byte head, ASCII about 250); only to
// choose between holding and streaming and to pace progress.
int64_t EstimatedTriangles(const std::string& path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  if (error || size < 84) return 0;
  if ((size - 84) % 50 == 0) return static_cast<int64_t>((size - 84) / 50);
  return static_cast<int64_t>(size / 250);
}

// The overlap check of a mesh already measured (so closed), its triangles
// read again in the file's own units and held for the check.
std::string OverlapNoteOf(const std::string& path, int threads) {
  TriangleList triangles;
  triangles.reserve(static_cast<size_t>(EstimatedTriangles(path)));
  ReadStlTriangles(path, 1,
                   [&](const Triangle& t, int64_t) { triangles.push_back(t); });
  ShellSplit split;
  split.AddAll(triangles, threads);
  return OverlapNote(path,
                     FindShellOverlap(triangles, split.ShellOf(), threads));
}

}  // namespace

GeometryCatalogue::Mesh& GeometryCatalogue::Entry(const std::string& path,
                                                  LengthUnit unit) {
  const std::string key =
      AbsoluteKey(path) + "\n" + std::to_string(static_cast<int>(unit));
  auto it = meshes_.find(key);
  if (it == meshes_.end()) {
    Mesh mesh;
    mesh.path = path;
    mesh.unit = unit;
    it = meshes_.emplace(key, std::move(mesh)).first;
  }
  return it->second;
}

MeshProperties GeometryCatalogue::MeasureMesh(
    const std::string& path, LengthUnit unit,
    const std::function<void(double fraction)>& progress) {
  Mesh& mesh = Entry(path, unit);
  if (mesh.measure) return *mesh.measure;
  const int64_t estimate = EstimatedTriangles(mesh.path);
  ++parses_;
  MeshOptions options;
  options.threads = threads_;
  options.second_moments = second_moments_;
  // The drawing's extents, from this read instead of a pass of their own.
  options.extremes = keep_geometry_;
  if (progress) {
    options.progress = [&](double fraction) {
      progress(std::min(0.99, fraction));
    };
  }
  // A file written over while it is measured, or between that and a later
  // pass, would give figures of two meshes.
  const std::optional<FileState> state = FileStateOf(mesh.path);
  if (keep_geometry_ && estimate <= kHeldTriangles) {
    // One read measures it and keeps its triangles.
    StlMesh read = ReadStl(mesh.path, unit, options);
    CheckMeshUnchanged(mesh.path, state);
    mesh.measure = std::move(read.properties);
    mesh.triangles = std::make_shared<const TriangleListSource>(
        std::move(read.triangles), mesh.measure->extremes);
  } else {
    MeshProperties measure = MeasureStl(mesh.path, unit, options);
    CheckMeshUnchanged(mesh.path, state);
    mesh.measure = std::move(measure);
  }
  mesh.state = state;
  AddNotes(mesh.measure->notes);
  if (check_overlap_) AddNotes({OverlapNoteOf(mesh.path, threads_)});
  return *mesh.measure;
}

void GeometryCatalogue::AddNotes(const std::vector<std::string>& notes) {
  for (const std::string& note : notes) {
    if (std::find(notes_.begin(), notes_.end(), note) == notes_.end())
      notes_.push_back(note);
  }
}

bool GeometryCatalogue::Streams(const std::string& path,
                                LengthUnit unit) const {
  const std::string key =
      AbsoluteKey(path) + "\n" + std::to_string(static_cast<int>(unit));
  auto it = meshes_.find(key);
  if (it != meshes_.end() && it->second.triangles) {
    return dynamic_cast<const StlFileSource*>(it->second.triangles.get()) !=
           nullptr;
  }
  return EstimatedTriangles(path) > kHeldTriangles;
}

std::shared_ptr<const TriangleSource> GeometryCatalogue::MeshTriangles(
    const std::string& path, LengthUnit unit) {
  Mesh& mesh = Entry(path, unit);
  if (mesh.triangles) return mesh.triangles;
  if (!mesh.measure) MeasureMesh(path, unit);
  if (mesh.triangles) return mesh.triangles;
  if (mesh.measure->triangles > kHeldTriangles) {
    mesh.triangles = std::make_shared<const StlFileSource>(
        mesh.path, unit, mesh.measure->triangles, mesh.state,
        mesh.measure->extremes);
  } else {
    // Measured before the run wanted its triangles: read them once more.
    ++parses_;
    TriangleList triangles;
    triangles.reserve(static_cast<size_t>(mesh.measure->triangles));
    CheckMeshUnchanged(mesh.path, mesh.state);
    ReadStlTriangles(
        mesh.path, LengthUnitScale(unit),
        [&](const Triangle& t, int64_t) { triangles.push_back(t); });
    CheckMeshUnchanged(mesh.path, mesh.state);
    mesh.triangles =
        std::make_shared<const TriangleListSource>(std::move(triangles));
  }
  return mesh.triangles;
}

SimBodySpec GeometryCatalogue::StepBody(const std::string& path) {
  const std::string key = AbsoluteKey(path);
  auto it = steps_.find(key);
  if (it != steps_.end()) return it->second.body;
#ifdef TARVENHOLM_HAVE_STEP
  StepReadOptions options;
  options.outline = keep_geometry_;
  ++parses_;
  StepPart part = ReadStepPart(path, {}, options);
  AddNotes(part.notes);
  Step step;
  step.body.centroid = part.centroid_m;
  step.body.volume = part.volume_m3;
  step.body.inertia.solid_m5 = part.inertia_m5;
  if (keep_geometry_) {
    step.outline =
        std::make_shared<const TriangleList>(std::move(part.outline));
  }
  return steps_.emplace(key, std::move(step)).first->second.body;
#else
  (void)path;
  return {};
#endif
}

std::shared_ptr<const TriangleList> GeometryCatalogue::StepOutline(
    const std::string& path) {
  auto it = steps_.find(AbsoluteKey(path));
  return it == steps_.end() ? nullptr : it->second.outline;
}

}  // namespace tarvenholm
