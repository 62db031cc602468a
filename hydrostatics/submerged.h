// The part of closed triangle geometry below a horizontal waterplane z = T:
// its volume and centroid, and the section the plane cuts (the waterplane),
// with its area, centroid and second moments of area. Coordinates are the
// assembly's: x longitudinal, y transverse, z up, in metres.
//
// The results are exact for the polyhedron. Each triangle is clipped to
// z < T (mesh/plane_clip.h) and the divergence theorem is applied with
// fields that vanish on the plane, so the cut face never has to be built.
// The waterplane comes from the segments where triangles cross the plane,
// by Green's theorem.
//
// A vertex exactly on the plane counts as dry: the geometry is cut as if the
// plane lay an infinitesimal distance lower. The volume does not depend on
// this rule; the waterplane is then the section just below the plane, so a
// face lying in the plane (a deck, a flat bottom) never counts twice and the
// result does not depend on how the mesh is triangulated.

#ifndef TARVENHOLM_HYDROSTATICS_SUBMERGED_H_
#define TARVENHOLM_HYDROSTATICS_SUBMERGED_H_

#include "base/geometry.h"

namespace tarvenholm {

struct SubmergedPart {
  double Volume = 0;  // m³
  // The centroid of the submerged volume; (0, 0, 0) when Volume is 0.
  Vector3 Centroid;
};

struct WaterplaneSection {
  double Area = 0;  // m²
  // The centroid of the section (the centre of flotation), Z the plane's
  // height; (0, 0, 0) when Area is 0.
  Vector3 CenterOfFlotation;
  // Second moments of area about axes through the centre of flotation:
  // Ixx = ∫ (y - yF)² dA (about the longitudinal axis, for heel),
  // Iyy = ∫ (x - xF)² dA (about the transverse axis, for trim), and the
  // product Ixy = ∫ (x - xF)(y - yF) dA. In m⁴.
  double Ixx = 0;
  double Iyy = 0;
  double Ixy = 0;
};

// Sums the integrals of any number of closed meshes (and volumes known only
// by their centroid) at one waterplane. The meshes must each be closed and
// oriented outward; overlapping bodies count twice, as they would in water.
class SubmergedIntegrals {
 public:
  // `reference_x` and `reference_y` are the point the raw moments are taken
  // about. Any point gives the same results; one near the geometry keeps
  // the rounding of the second moments small.
  explicit SubmergedIntegrals(double waterplane_z, double reference_x = 0,
                              double reference_y = 0);

  void AddMesh(const TriangleList& mesh);
  // Adds `volume` at `centroid` as wholly submerged, whatever its height;
  // the caller decides whether it is wet. It adds no waterplane.
  void AddVolume(double volume, const Vector3& centroid);

  double WaterplaneZ() const { return z_; }
  SubmergedPart Submerged() const;
  WaterplaneSection Waterplane() const;

 private:
  void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c);
  void AddPolygonPart(const double* x, const double* y, const double* w);
  void AddCut(double x_entry, double y_entry, double x_exit, double y_exit);

  double z_;
  double ref_x_;
  double ref_y_;
  // ∫ dV, and ∫ x' dV, ∫ y' dV, ∫ w dV with x' = x - ref_x, y' = y - ref_y,
  // w = z - T.
  double volume_ = 0;
  double vx_ = 0;
  double vy_ = 0;
  double vw_ = 0;
  // ∫ dA, ∫ x' dA, ∫ y' dA, ∫ x'² dA, ∫ y'² dA, ∫ x'y' dA over the section.
  double area_ = 0;
  double ax_ = 0;
  double ay_ = 0;
  double axx_ = 0;
  double ayy_ = 0;
  double axy_ = 0;
};

// One mesh at one waterplane.
SubmergedPart ComputeSubmerged(const TriangleList& mesh, double waterplane_z);
WaterplaneSection ComputeWaterplane(const TriangleList& mesh,
                                    double waterplane_z);

}  // namespace tarvenholm

#endif  // TARVENHOLM_HYDROSTATICS_SUBMERGED_H_
