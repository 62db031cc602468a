// The inertia of measured bodies, found from the catalogue's geometry and
// never through the host: each body's inertia tensor about its centre of
// mass, and the bodies' together about their centre of mass G.
//
// - A body with a closed mesh is a uniform solid of its mass filling the
//   mesh (the polyhedral integrals of mesh/mesh_inertia.h), or a thin skin
//   of even thickness over its surface when its assembly file says
//   "inertia": "shell".
// - A STEP body is its exact solid's (the reader's BRepGProp figures),
//   turned by its placement; a STEP shell is its triangulation's skin.
// - A body given by its centroid alone has its mass at that point and no
//   inertia of its own.
//
// Tensors are kg·m², I = ∫ (|r|² 1 - r rᵀ) dm: moments on the diagonal,
// products of inertia off it with their minus sign (Ixy = -∫ x y dm), as
// OpenCASCADE's MatrixOfInertia and most CAD tools give them.

#ifndef TARVENHOLM_APP_INERTIA_H_
#define TARVENHOLM_APP_INERTIA_H_

#include <optional>
#include <vector>

#include "app/body_geometry.h"
#include "app/measurement.h"
#include "app/note.h"
#include "base/geometry.h"
#include "hydrostatics/floating_model.h"
#include "mesh/mesh_inertia.h"
#include "mesh/triangle_source.h"

namespace tarvenholm {

// The inertia tensor about `center` of `mass` spread through the solid a
// closed mesh of second moments `moments` encloses, or over its surface as
// a thin skin when `shell`, in the mesh's axes. Zero when the mesh encloses
// nothing (or has no area, for a shell).
Tensor3 MeshBodyInertia(const MeshSecondMoments& moments, bool shell,
                        double mass, const Vector3& center);

// `tensor` in the axes a component's placement carries it to: Rᵀ I R for
// the rotation rows R of the host's transform (p' = p · R); the scale is
// left out, as the measured volume leaves it.
Tensor3 PlacedTensor(const Tensor3& tensor, const std::vector<double>& xform);

// The tensors `inertia` of bodies of `mass` at `centers` taken together
// about `point`: each carried there by the parallel-axis terms.
Tensor3 TensorAbout(const std::vector<Tensor3>& inertia,
                    const std::vector<double>& mass,
                    const std::vector<Vector3>& centers, const Vector3& point);

// Finds each measured body's inertia and the total about G into
// `measurement`, reading mesh geometry through `geometry` on `threads`
// threads, each part's once however many components place it. Returns what the
// user should know: bodies counted as point masses, and bodies whose given mass
// makes a uniform solid's inertia doubtful, or whose inertia is a shell's.
std::vector<Note> FindInertia(Measurement& measurement, BodyGeometry& geometry,
                              int threads);

// `tensor` in the axes `a`, `b` and `c`, unit vectors in its own frame:
// the term ij is e_iᵀ T e_j.
Tensor3 TensorInAxes(const Tensor3& tensor, const Vector3& a, const Vector3& b,
                     const Vector3& c);

// The inertia tensor about G (`model.MassCenter`) of a floating model's
// bodies in the body frame: a body with geometry a uniform solid of its
// mass about its centroid, or a skin where `shells` (one a body) says; a
// point body its mass at its centroid. Raises the sources' errors.
Tensor3 FloatingInertia(const FloatingModel& model,
                        const std::vector<bool>& shells);

// A tensor's principal moments, smallest first, and their axes: unit
// vectors, one a row, in the tensor's axes; the first two with their
// largest component positive, the third their cross product, so the axes
// are right-handed.
struct PrincipalInertia {
  Vector3 moments;
  Tensor3 axes{};
};
PrincipalInertia PrincipalOf(const Tensor3& tensor);

// √(I / m) about the axes through the centre of mass along x, y and z;
// absent for no mass.
std::optional<Vector3> RadiiOfGyration(const Tensor3& tensor, double mass);

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_INERTIA_H_
