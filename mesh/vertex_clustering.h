// Meshes made small enough to show: the vertices of each mesh gathered on
// one grid over them all, every vertex moved to the mean of its cell's, and
// the triangles that keep three distinct corners kept once. Only a view
// uses the result; every figure comes from the full mesh.

#ifndef TARVENHOLM_MESH_VERTEX_CLUSTERING_H_
#define TARVENHOLM_MESH_VERTEX_CLUSTERING_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// A mesh as shared vertices and triangles of indices into them.
struct IndexedMesh {
  std::vector<Vector3> vertices;
  std::vector<uint32_t> corners;  // three a triangle
  size_t TriangleCount() const { return corners.size() / 3; }
};

struct ClusteredMeshes {
  std::vector<IndexedMesh> meshes;  // one a source, in order
  size_t full_triangles = 0;        // what the sources hold together
  // The side of the grid's cells; 0 when the sources fitted whole and only
  // equal vertices were joined.
  double cell = 0;
};

// The meshes of `sources` (null ones give empty meshes) with at most
// `max_triangles` triangles together: whole, their equal vertices joined,
// when they fit; else clustered on the finest grid found to fit, coarser
// grids tried in turn. Raises the sources' errors.
ClusteredMeshes ClusterVertices(
    const std::vector<const TriangleSource*>& sources, size_t max_triangles);

}  // namespace tarvenholm

#endif  // TARVENHOLM_MESH_VERTEX_CLUSTERING_H_
