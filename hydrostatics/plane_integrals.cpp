#include "hydrostatics/plane_integrals.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "mesh/plane_clip.h"

namespace tarvenholm {

namespace {

double Dot(const Vector3& a, const Vector3& b) {
  return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

// Flux of fields (0, 0, g) with g = 0 on the plane through one triangle of
// the wet part: ∫ g n_w dA = (N_w / 2) × the mean of g over the triangle,
// where N is the cross product of two edges. g = w gives the volume, g = xw
// and yw the first moments in x and y, g = w²/2 the first moment in w.
void AddWetTriangle(const PlanePoint& p0, const PlanePoint& p1,
                    const PlanePoint& p2, PlaneIntegrals& s) {
  const double ux = p1.x - p0.x, uy = p1.y - p0.y, uw = p1.w - p0.w;
  const double vx = p2.x - p0.x, vy = p2.y - p0.y, vw = p2.w - p0.w;
  const double cx = uy * vw - uw * vy;
  const double cy = uw * vx - ux * vw;
  const double nz = ux * vy - uy * vx;
  s.WettedArea += std::sqrt(cx * cx + cy * cy + nz * nz) / 2;
  if (nz == 0) return;
  const double x[3] = {p0.x, p1.x, p2.x};
  const double y[3] = {p0.y, p1.y, p2.y};
  const double w[3] = {p0.w, p1.w, p2.w};
  const double sx = x[0] + x[1] + x[2];
  const double sy = y[0] + y[1] + y[2];
  const double sw = w[0] + w[1] + w[2];
  // The mean of a product of two linear functions over a triangle is
  // (Σ a_i b_i + Σa Σb) / 12.
  s.Volume += nz * sw / 6;
  s.Vx += nz * (x[0] * w[0] + x[1] * w[1] + x[2] * w[2] + sx * sw) / 24;
  s.Vy += nz * (y[0] * w[0] + y[1] * w[1] + y[2] * w[2] + sy * sw) / 24;
  s.Vw += nz * (w[0] * w[0] + w[1] * w[1] + w[2] * w[2] + sw * sw) / 48;
}

// Green's theorem over one directed boundary edge P -> Q of the section.
void AddCut(double px, double py, double qx, double qy, PlaneIntegrals& s) {
  const double cross = px * qy - qx * py;
  s.Area += cross / 2;
  s.Ax += (px + qx) * cross / 6;
  s.Ay += (py + qy) * cross / 6;
  s.Axx += (px * px + px * qx + qx * qx) * cross / 12;
  s.Ayy += (py * py + py * qy + qy * qy) * cross / 12;
  s.Axy += (px * qy + 2 * px * py + 2 * qx * qy + qx * py) * cross / 24;
}

}  // namespace

WaterPlane WaterPlane::Level(double z, double x, double y) {
  WaterPlane plane;
  plane.Origin = {x, y, z};
  return plane;
}

Vector3 WaterPlane::ToPlane(const Vector3& p) const {
  const Vector3 d{p.X - Origin.X, p.Y - Origin.Y, p.Z - Origin.Z};
  return {Dot(U, d), Dot(V, d), Dot(N, d)};
}

Vector3 WaterPlane::FromPlane(const Vector3& q) const {
  return {Origin.X + q.X * U.X + q.Y * V.X + q.Z * N.X,
          Origin.Y + q.X * U.Y + q.Y * V.Y + q.Z * N.Y,
          Origin.Z + q.X * U.Z + q.Y * V.Z + q.Z * N.Z};
}

void PlaneIntegrals::Add(const PlaneIntegrals& o) {
  Volume += o.Volume;
  Vx += o.Vx;
  Vy += o.Vy;
  Vw += o.Vw;
  Area += o.Area;
  Ax += o.Ax;
  Ay += o.Ay;
  Axx += o.Axx;
  Ayy += o.Ayy;
  Axy += o.Axy;
  WettedArea += o.WettedArea;
  MinX = std::min(MinX, o.MinX);
  MaxX = std::max(MaxX, o.MaxX);
  MinY = std::min(MinY, o.MinY);
  MaxY = std::max(MaxY, o.MaxY);
}

void PlaneIntegrals::AddVolume(double volume, const Vector3& point) {
  Volume += volume;
  Vx += volume * point.X;
  Vy += volume * point.Y;
  Vw += volume * point.Z;
}

void AddTriangleBelow(const WaterPlane& plane, const Triangle& triangle,
                      PlaneIntegrals& sums) {
  const Vector3 a = plane.ToPlane(triangle.A);
  const Vector3 b = plane.ToPlane(triangle.B);
  const Vector3 c = plane.ToPlane(triangle.C);
  const PlanePoint v[3] = {{a.X, a.Y, a.Z}, {b.X, b.Y, b.Z}, {c.X, c.Y, c.Z}};
  // The wet part of the triangle, in its own (outward) order: the triangle
  // itself, or a triangle or quadrilateral ending on the plane.
  const ClippedTriangle wet = ClipBelowPlane(v);
  if (wet.below == 0) return;
  for (int k = 1; k + 1 < wet.count; ++k)
    AddWetTriangle(wet.polygon[0], wet.polygon[k], wet.polygon[k + 1], sums);
  // The wet polygon runs along the plane from its exit point to its entry
  // point. The section, the top face of the submerged solid with its normal
  // up, runs the other way along that edge.
  if (wet.below < 3) {
    AddCut(wet.entry.x, wet.entry.y, wet.exit.x, wet.exit.y, sums);
    for (const PlanePoint& p : {wet.entry, wet.exit}) {
      sums.MinX = std::min(sums.MinX, p.x);
      sums.MaxX = std::max(sums.MaxX, p.x);
      sums.MinY = std::min(sums.MinY, p.y);
      sums.MaxY = std::max(sums.MaxY, p.y);
    }
  }
}

PlaneEvaluator::PlaneEvaluator(std::vector<const TriangleSource*> sources,
                               int threads)
    : sources_(std::move(sources)), threads_(threads < 1 ? 1 : threads) {}

std::vector<PlaneIntegrals> PlaneEvaluator::Evaluate(
    const std::vector<WaterPlane>& planes) {
  ++passes_;
  std::vector<PlaneIntegrals> sums(planes.size());
  for (const TriangleSource* source : sources_) {
    for (size_t slice = 0; slice < source->SliceCount(); ++slice) {
      std::vector<PlaneIntegrals> part(planes.size());
      source->VisitSlice(slice, [&](const Triangle* t, size_t count) {
        for (size_t i = 0; i < count; ++i) {
          for (size_t p = 0; p < planes.size(); ++p)
            AddTriangleBelow(planes[p], t[i], part[p]);
        }
      });
      for (size_t p = 0; p < planes.size(); ++p) sums[p].Add(part[p]);
    }
  }
  return sums;
}

PlaneIntegrals PlaneEvaluator::Evaluate(const WaterPlane& plane) {
  return Evaluate(std::vector<WaterPlane>{plane})[0];
}

void PlaneEvaluator::Narrow(const Vector3&, double, double) {
  // Every pass reads all triangles; narrowing only saves work.
}

}  // namespace tarvenholm
