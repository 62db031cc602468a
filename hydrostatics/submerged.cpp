#include "hydrostatics/submerged.h"

#include <algorithm>

#include "mesh/plane_clip.h"

namespace tarvenholm {

SubmergedIntegrals::SubmergedIntegrals(double waterplane_z, double reference_x,
                                       double reference_y)
    : z_(waterplane_z), ref_x_(reference_x), ref_y_(reference_y) {}

void SubmergedIntegrals::AddMesh(const TriangleList& mesh) {
  for (const Triangle& t : mesh) AddTriangle(t.A, t.B, t.C);
}

void SubmergedIntegrals::AddVolume(double volume, const Vector3& centroid) {
  volume_ += volume;
  vx_ += volume * (centroid.X - ref_x_);
  vy_ += volume * (centroid.Y - ref_y_);
  vw_ += volume * (centroid.Z - z_);
}

void SubmergedIntegrals::AddTriangle(const Vector3& a, const Vector3& b,
                                     const Vector3& c) {
  const PlanePoint v[3] = {{a.X - ref_x_, a.Y - ref_y_, a.Z - z_},
                           {b.X - ref_x_, b.Y - ref_y_, b.Z - z_},
                           {c.X - ref_x_, c.Y - ref_y_, c.Z - z_}};
  // The wet part of the triangle, in the triangle's own (outward) order:
  // the triangle itself, or a triangle or quadrilateral ending on the plane.
  // A vertex on the plane counts as dry.
  const ClippedTriangle wet = ClipBelowPlane(v);
  if (wet.below == 0) return;
  const PlanePoint* polygon = wet.polygon;
  const int n = wet.count;

  for (int k = 1; k + 1 < n; ++k) {
    const double x[3] = {polygon[0].x, polygon[k].x, polygon[k + 1].x};
    const double y[3] = {polygon[0].y, polygon[k].y, polygon[k + 1].y};
    const double w[3] = {polygon[0].w, polygon[k].w, polygon[k + 1].w};
    AddPolygonPart(x, y, w);
  }
  // The wet polygon runs along the plane from its exit point to its entry
  // point. The section, the top face of the submerged solid with its normal
  // up, runs the other way along that edge: from entry to exit is
  // counter-clockwise seen from above.
  if (wet.below < 3) AddCut(wet.entry.x, wet.entry.y, wet.exit.x, wet.exit.y);
}

// Flux of fields (0, 0, g) with g = 0 on the plane through one triangle:
// ∫ g n_z dA = (N_z / 2) × the mean of g over the triangle, where N is the
// cross product of two edges. g = w gives the volume, g = x'w and y'w the
// first moments in x and y, g = w²/2 the first moment in w.
void SubmergedIntegrals::AddPolygonPart(const double* x, const double* y,
                                        const double* w) {
  const double nz =
      (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
  if (nz == 0) return;
  const double sx = x[0] + x[1] + x[2];
  const double sy = y[0] + y[1] + y[2];
  const double sw = w[0] + w[1] + w[2];
  // The mean of a product of two linear functions over a triangle is
  // (Σ a_i b_i + Σa Σb) / 12.
  volume_ += nz * sw / 6;
  vx_ += nz * (x[0] * w[0] + x[1] * w[1] + x[2] * w[2] + sx * sw) / 24;
  vy_ += nz * (y[0] * w[0] + y[1] * w[1] + y[2] * w[2] + sy * sw) / 24;
  vw_ += nz * (w[0] * w[0] + w[1] * w[1] + w[2] * w[2] + sw * sw) / 48;
}

// Green's theorem over one directed boundary edge P -> Q of the section.
void SubmergedIntegrals::AddCut(double px, double py, double qx, double qy) {
  const double cross = px * qy - qx * py;
  area_ += cross / 2;
  ax_ += (px + qx) * cross / 6;
  ay_ += (py + qy) * cross / 6;
  axx_ += (px * px + px * qx + qx * qx) * cross / 12;
  ayy_ += (py * py + py * qy + qy * qy) * cross / 12;
  axy_ += (px * qy + 2 * px * py + 2 * qx * qy + qx * py) * cross / 24;
}

SubmergedPart SubmergedIntegrals::Submerged() const {
  SubmergedPart part;
  part.Volume = volume_;
  if (volume_ != 0) {
    part.Centroid = {ref_x_ + vx_ / volume_, ref_y_ + vy_ / volume_,
                     z_ + vw_ / volume_};
  }
  return part;
}

WaterplaneSection SubmergedIntegrals::Waterplane() const {
  WaterplaneSection section;
  section.Area = area_;
  if (area_ != 0) {
    const double xf = ax_ / area_;
    const double yf = ay_ / area_;
    section.CenterOfFlotation = {ref_x_ + xf, ref_y_ + yf, z_};
    section.Ixx = ayy_ - area_ * yf * yf;
    section.Iyy = axx_ - area_ * xf * xf;
    section.Ixy = axy_ - area_ * xf * yf;
  }
  return section;
}

namespace {

// The integrals of one mesh about the middle of its plan extent.
SubmergedIntegrals IntegrateMesh(const TriangleList& mesh, double z) {
  double ref_x = 0;
  double ref_y = 0;
  if (!mesh.empty()) {
    double lo_x = mesh[0].A.X, hi_x = lo_x, lo_y = mesh[0].A.Y, hi_y = lo_y;
    for (const Triangle& t : mesh) {
      for (const Vector3* p : {&t.A, &t.B, &t.C}) {
        lo_x = std::min(lo_x, p->X);
        hi_x = std::max(hi_x, p->X);
        lo_y = std::min(lo_y, p->Y);
        hi_y = std::max(hi_y, p->Y);
      }
    }
    ref_x = (lo_x + hi_x) / 2;
    ref_y = (lo_y + hi_y) / 2;
  }
  SubmergedIntegrals integrals(z, ref_x, ref_y);
  integrals.AddMesh(mesh);
  return integrals;
}

}  // namespace

SubmergedPart ComputeSubmerged(const TriangleList& mesh, double waterplane_z) {
  return IntegrateMesh(mesh, waterplane_z).Submerged();
}

WaterplaneSection ComputeWaterplane(const TriangleList& mesh,
                                    double waterplane_z) {
  return IntegrateMesh(mesh, waterplane_z).Waterplane();
}

}  // namespace tarvenholm
