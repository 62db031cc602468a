// What an HTML report shows beside its sheet: the command's pictures, and a
// scene for its 3D view (the bodies as meshes made small enough to show,
// the centres as markers, and the waterplane at each position the result
// holds). Every length in metres, in the assembly's coordinates.

#ifndef TARVENHOLM_APP_HTML_PAGE_H_
#define TARVENHOLM_APP_HTML_PAGE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/study.h"
#include "base/geometry.h"
#include "mesh/vertex_clustering.h"

namespace tarvenholm {

// The most triangles one report's 3D view holds.
constexpr size_t kMaxViewTriangles = 200000;

struct SceneBody {
  std::string name;
  double mass = 0;    // kg
  double volume = 0;  // m³
  Vector3 centroid;   // where a body without geometry is shown
  IndexedMesh mesh;   // empty for a body without geometry
};

struct SceneMarker {
  std::string label;  // "G", "V", "B"
  std::string name;   // "centre of mass"
  Vector3 point;
};

// A position of the bodies in the water: the slider of a stability report
// steps through them.
struct ScenePose {
  std::string label;  // "heel 30°"
  Vector3 water_normal{0, 0, 1};
  Vector3 water_point;
  std::vector<SceneMarker> markers;  // those that move with the position
};

struct Scene {
  std::vector<SceneBody> bodies;
  std::vector<SceneMarker> markers;  // fixed in the bodies
  std::vector<ScenePose> poses;      // none: the model alone, no water
  size_t initial_pose = 0;           // the one shown first
  Vector3 up{0, 0, 1};               // the model's up axis
  size_t full_triangles = 0;         // in the bodies' meshes
};

struct HtmlPage {
  std::string title;
  std::vector<std::string> pictures;  // SVG documents
  std::optional<Scene> scene;
};

// The study's measured bodies with their names, masses and volumes, their
// geometry clustered to kMaxViewTriangles together (mesh/vertex_clustering.h),
// and the centres of mass (G) and volume (V). Raises the geometry's errors.
Scene MeasuredScene(Study& study);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_HTML_PAGE_H_
