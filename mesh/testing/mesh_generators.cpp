/*
 * Builds closed triangle meshes of simple solids and derives new meshes from them by moving,
 * subdividing or joining. Each solid computes its corner points first and then lists triangles
 * over them, so neighbours take a shared corner from the same coordinates and their edges match to
 * the bit. Triangles run counter-clockwise seen from outside, so two neighbours run their common
 * edge in opposite directions.
 */
#include "mesh/testing/mesh_generators.h"

#include <cmath>
#include <vector>

namespace tarvenholm {
namespace testing {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Adds the quadrilateral p0 p1 p2 p3, counter-clockwise seen from outside,
// split along p0-p2 or along p1-p3.
void AddQuad(TriangleList& mesh, const Vector3& p0, const Vector3& p1,
             const Vector3& p2, const Vector3& p3, bool other_diagonal) {
  if (other_diagonal) {
    mesh.push_back({p0, p1, p3});
    mesh.push_back({p1, p2, p3});
  } else {
    mesh.push_back({p0, p1, p2});
    mesh.push_back({p0, p2, p3});
  }
}

// Returns n + 1 evenly spaced values for n >= 1; Steps(0, 10, 4) gives 0, 2.5, 5, 7.5, 10.
std::vector<double> Steps(double lo, double hi, int n) {
  std::vector<double> v(n + 1);
  for (int i = 0; i <= n; ++i) v[i] = lo + (hi - lo) * i / n;
  // Rounding in the formula could leave the last value a bit away from hi, so it is set exactly.
  v[n] = hi;
  return v;
}

bool OtherDiagonal(Diagonals diagonals, int i, int j) {
  switch (diagonals) {
    case Diagonals::kRising:
      return false;
    case Diagonals::kFalling:
      return true;
    case Diagonals::kAlternating:
      // Cells (0, 0) and (1, 1) split along p0-p2, (0, 1) and (1, 0) along p1-p3, like a
      // chessboard.
      return (i + j) % 2 == 1;
  }
  return false;
}

}  // namespace

// Expects lo below hi on each axis and at least one step per axis, or faces turn inward or vanish.
// The result has 4 (nx ny + ny nz + nz nx) triangles: 12 for one step each way, 44 for 2, 3 and 1.
TriangleList MakeBox(const Vector3& lo, const Vector3& hi, int nx, int ny,
                     int nz, Diagonals diagonals) {
  const std::vector<double> xs = Steps(lo.X, hi.X, nx);
  const std::vector<double> ys = Steps(lo.Y, hi.Y, ny);
  const std::vector<double> zs = Steps(lo.Z, hi.Z, nz);
  TriangleList mesh;
  // A face is a grid over two of the axes, `u` then `v`, whose cross product
  // points outward; `at(i, j)` gives its point at grid index (i, j).
  auto face = [&](int nu, int nv, auto at) {
    for (int i = 0; i < nu; ++i) {
      for (int j = 0; j < nv; ++j) {
        AddQuad(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1),
                OtherDiagonal(diagonals, i, j));
      }
    }
  };
  const double x0 = xs.front(), x1 = xs.back();
  const double y0 = ys.front(), y1 = ys.back();
  const double z0 = zs.front(), z1 = zs.back();
  // The axis order sets the winding: here u runs along y and v along x, and y cross x is -z,
  // outward for the bottom. Swapping the two would turn the face inside out. Faces that meet read
  // the same step arrays, so their border points coincide.
  face(ny, nx, [&](int i, int j) { return Vector3{xs[j], ys[i], z0}; });
  face(nx, ny, [&](int i, int j) { return Vector3{xs[i], ys[j], z1}; });
  face(nz, ny, [&](int i, int j) { return Vector3{x0, ys[j], zs[i]}; });
  face(ny, nz, [&](int i, int j) { return Vector3{x1, ys[i], zs[j]}; });
  face(nx, nz, [&](int i, int j) { return Vector3{xs[i], y0, zs[j]}; });
  face(nz, nx, [&](int i, int j) { return Vector3{xs[j], y1, zs[i]}; });
  return mesh;
}

// The radius reaches the corners, not the flat sides. Each side gives two wall triangles and one
// in each cap, so six sides give 24. Needs sides >= 3 and z0 < z1 for a solid facing outward.
TriangleList MakePrism(double center_x, double center_y, double radius,
                       int sides, double z0, double z1) {
  std::vector<double> cx(sides), cy(sides);
  for (int k = 0; k < sides; ++k) {
    const double a = 2 * kPi * k / sides;
    cx[k] = center_x + radius * std::cos(a);
    cy[k] = center_y + radius * std::sin(a);
  }
  TriangleList mesh;
  const Vector3 bottom{center_x, center_y, z0};
  const Vector3 top{center_x, center_y, z1};
  for (int k = 0; k < sides; ++k) {
    // The last side wraps to corner 0 itself; a corner recomputed at angle 2 pi could differ in
    // its last bits and leave a crack.
    const int m = (k + 1) % sides;
    const Vector3 b0{cx[k], cy[k], z0}, b1{cx[m], cy[m], z0};
    const Vector3 t0{cx[k], cy[k], z1}, t1{cx[m], cy[m], z1};
    AddQuad(mesh, b0, b1, t1, t0, false);
    mesh.push_back({top, t0, t1});
    mesh.push_back({bottom, b1, b0});
  }
  return mesh;
}

// Needs slices >= 3 and stacks >= 2. Gives 2 slices (stacks - 1) triangles: 48 for 8 slices and 4
// stacks.
TriangleList MakeUvSphere(const Vector3& center, double radius, int slices,
                          int stacks) {
  // Rings 1 to stacks - 1 between the poles; ring i at polar angle
  // pi i / stacks from +z.
  std::vector<std::vector<Vector3>> rings(stacks + 1);
  for (int i = 0; i <= stacks; ++i) {
    const double polar = kPi * i / stacks;
    // The sine of the rounded pi is not exactly zero, so the pole rings get radius 0 outright and
    // collapse to one point.
    const double r = (i == 0 || i == stacks) ? 0 : radius * std::sin(polar);
    const double z = i == 0        ? radius
                     : i == stacks ? -radius
                                   : radius * std::cos(polar);
    for (int j = 0; j < slices; ++j) {
      const double a = 2 * kPi * j / slices;
      rings[i].push_back(Vector3{center.X + r * std::cos(a),
                                 center.Y + r * std::sin(a), center.Z + z});
    }
  }
  TriangleList mesh;
  for (int i = 0; i < stacks; ++i) {
    for (int j = 0; j < slices; ++j) {
      const int k = (j + 1) % slices;
      const Vector3& p00 = rings[i][j];
      const Vector3& p10 = rings[i + 1][j];
      const Vector3& p11 = rings[i + 1][k];
      const Vector3& p01 = rings[i][k];
      // At a pole two corners of the quadrilateral coincide, so one triangle replaces it; AddQuad
      // would add a second one without area.
      if (i == 0) {
        mesh.push_back(
            {Vector3{center.X, center.Y, center.Z + radius}, p10, p11});
      } else if (i == stacks - 1) {
        mesh.push_back(
            {p00, Vector3{center.X, center.Y, center.Z - radius}, p01});
      } else {
        AddQuad(mesh, p00, p10, p11, p01, false);
      }
    }
  }
  return mesh;
}

// Both grid directions wrap by index, so neither seam has doubled points. Needs major > minor > 0
// to keep the tube from meeting itself; gives 2 segments sides triangles.
TriangleList MakeTorus(const Vector3& center, double major, double minor,
                       int segments, int sides) {
  std::vector<std::vector<Vector3>> grid(segments, std::vector<Vector3>(sides));
  for (int i = 0; i < segments; ++i) {
    const double u = 2 * kPi * i / segments;
    for (int j = 0; j < sides; ++j) {
      const double v = 2 * kPi * j / sides;
      const double r = major + minor * std::cos(v);
      grid[i][j] =
          Vector3{center.X + r * std::cos(u), center.Y + r * std::sin(u),
                  center.Z + minor * std::sin(v)};
    }
  }
  TriangleList mesh;
  for (int i = 0; i < segments; ++i) {
    const int i1 = (i + 1) % segments;
    for (int j = 0; j < sides; ++j) {
      const int j1 = (j + 1) % sides;
      AddQuad(mesh, grid[i][j], grid[i1][j], grid[i1][j1], grid[i][j1], false);
    }
  }
  return mesh;
}

// The upper four faces go round +z; the lower four run the equator edges the other way, as px-py
// above and py-px below.
TriangleList MakeOctahedron(const Vector3& c, double radius) {
  const Vector3 px{c.X + radius, c.Y, c.Z}, nx{c.X - radius, c.Y, c.Z};
  const Vector3 py{c.X, c.Y + radius, c.Z}, ny{c.X, c.Y - radius, c.Z};
  const Vector3 pz{c.X, c.Y, c.Z + radius}, nz{c.X, c.Y, c.Z - radius};
  return {{px, py, pz}, {py, nx, pz}, {nx, ny, pz}, {ny, px, pz},
          {py, px, nz}, {nx, py, nz}, {ny, nx, nz}, {px, ny, nz}};
}

// Rotates about an axis through the origin, then adds the offset. A quarter turn about +z takes
// (1, 0, 0) to about (0, 1, 0) before the offset. The axis must have length 1, or the matrix also
// distorts. Equal corners move to equal points and a rotation keeps the winding, so a closed mesh
// stays closed.
TriangleList Moved(const TriangleList& mesh, const Vector3& axis, double angle,
                   const Vector3& offset) {
  // Rodrigues' rotation about the unit axis.
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double x = axis.X, y = axis.Y, z = axis.Z;
  const double m[3][3] = {
      {t * x * x + c, t * x * y - s * z, t * x * z + s * y},
      {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
      {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
  auto move = [&](const Vector3& p) {
    return Vector3{m[0][0] * p.X + m[0][1] * p.Y + m[0][2] * p.Z + offset.X,
                   m[1][0] * p.X + m[1][1] * p.Y + m[1][2] * p.Z + offset.Y,
                   m[2][0] * p.X + m[2][1] * p.Y + m[2][2] * p.Z + offset.Z};
  };
  TriangleList moved;
  moved.reserve(mesh.size());
  for (const Triangle& tr : mesh)
    moved.push_back({move(tr.A), move(tr.B), move(tr.C)});
  return moved;
}

// Each triangle becomes three around its centroid, so 12 become 36. The outer edges keep their
// ends and direction and still match the neighbours; each new inner edge is run once each way, as
// B-g and g-B.
TriangleList SplitAtCentroids(const TriangleList& mesh) {
  TriangleList split;
  split.reserve(3 * mesh.size());
  for (const Triangle& t : mesh) {
    const Vector3 g{(t.A.X + t.B.X + t.C.X) / 3, (t.A.Y + t.B.Y + t.C.Y) / 3,
                    (t.A.Z + t.B.Z + t.C.Z) / 3};
    split.push_back({t.A, t.B, g});
    split.push_back({t.B, t.C, g});
    split.push_back({t.C, t.A, g});
  }
  return split;
}

// Only concatenates, a's triangles first: nothing is merged where the meshes touch or overlap, and
// joining a mesh to itself repeats every triangle.
TriangleList Joined(const TriangleList& a, const TriangleList& b) {
  TriangleList joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  return joined;
}

}  // namespace testing
}  // namespace tarvenholm
