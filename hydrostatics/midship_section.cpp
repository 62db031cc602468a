#include "hydrostatics/midship_section.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "mesh/plane_clip.h"

namespace tarvenholm {

namespace {

PlanePoint ToPoint(const WaterPlane& plane, const Vector3& p) {
  const Vector3 q = plane.ToPlane(p);
  return {q.X, q.Y, q.Z};
}

}  // namespace

double MidshipStation(const PlaneIntegrals& integrals) {
  if (!(integrals.MaxX >= integrals.MinX)) return 0;
  return (integrals.MinX + integrals.MaxX) / 2;
}

void AddTriangleSection(const SectionCut& cut, const Triangle& triangle,
                        double& area) {
  const PlanePoint v[3] = {ToPoint(cut.Plane, triangle.A),
                           ToPoint(cut.Plane, triangle.B),
                           ToPoint(cut.Plane, triangle.C)};
  // Only a triangle that crosses the station can add to the section, and
  // few do: the others are passed by before any clipping. (A vertex on the
  // station counts as on its +x side, as the clipping below has it.)
  const bool beyond[3] = {v[0].x >= cut.Station, v[1].x >= cut.Station,
                          v[2].x >= cut.Station};
  if (beyond[0] == beyond[1] && beyond[1] == beyond[2]) return;
  const ClippedTriangle wet = ClipBelowPlane(v);
  if (wet.below == 0) return;
  // Each triangle of the wet part is cut again at the station, in a frame
  // where (y, w) lie along the station and x - station is the height above
  // it: (y, w, x) is right-handed, so the cut of the part at x < station,
  // seen from +x, comes out with a positive area, as the waterplane's
  // section does.
  for (int k = 1; k + 1 < wet.count; ++k) {
    const PlanePoint* p[3] = {&wet.polygon[0], &wet.polygon[k],
                              &wet.polygon[k + 1]};
    PlanePoint s[3];
    for (int i = 0; i < 3; ++i)
      s[i] = {p[i]->y, p[i]->w, p[i]->x - cut.Station};
    const ClippedTriangle part = ClipBelowPlane(s);
    if (part.below == 0 || part.below == 3) continue;
    area += (part.entry.x * part.exit.y - part.exit.x * part.entry.y) / 2;
  }
}

std::vector<double> ImmersedSectionAreas(
    const std::vector<const TriangleSource*>& sources,
    const std::vector<SectionCut>& cuts) {
  std::vector<double> areas(cuts.size(), 0.0);
  if (cuts.empty()) return areas;
  // When the cuts share their x axis (the planes of a table are parallel),
  // each station is a height along that axis, and a triangle need only be
  // tried at the stations within its own extent: sorted, they are found by
  // bisection. The margin covers the rounding between this and the exact
  // test each cut then makes.
  const Vector3 axis = cuts[0].Plane.U;
  bool shared_axis = true;
  double largest_offset = 0;
  std::vector<std::pair<double, size_t>> stations;
  for (size_t c = 0; c < cuts.size(); ++c) {
    const WaterPlane& plane = cuts[c].Plane;
    shared_axis = shared_axis && plane.U.X == axis.X && plane.U.Y == axis.Y &&
                  plane.U.Z == axis.Z;
    const double offset = axis.X * plane.Origin.X + axis.Y * plane.Origin.Y +
                          axis.Z * plane.Origin.Z;
    largest_offset = std::max(largest_offset, std::abs(offset));
    stations.push_back({cuts[c].Station + offset, c});
  }
  std::sort(stations.begin(), stations.end());

  std::vector<double> part(cuts.size());
  for (const TriangleSource* source : sources) {
    for (size_t slice = 0; slice < source->SliceCount(); ++slice) {
      std::fill(part.begin(), part.end(), 0.0);
      source->VisitSlice(slice, [&](const Triangle* t, size_t count) {
        for (size_t i = 0; i < count; ++i) {
          if (!shared_axis) {
            for (size_t c = 0; c < cuts.size(); ++c)
              AddTriangleSection(cuts[c], t[i], part[c]);
            continue;
          }
          const double a =
              axis.X * t[i].A.X + axis.Y * t[i].A.Y + axis.Z * t[i].A.Z;
          const double b =
              axis.X * t[i].B.X + axis.Y * t[i].B.Y + axis.Z * t[i].B.Z;
          const double c =
              axis.X * t[i].C.X + axis.Y * t[i].C.Y + axis.Z * t[i].C.Z;
          const double lo = std::min({a, b, c}), hi = std::max({a, b, c});
          const double margin =
              1e-9 *
              (1 + std::max(std::abs(lo), std::abs(hi)) + largest_offset);
          auto first =
              std::lower_bound(stations.begin(), stations.end(),
                               std::pair<double, size_t>{lo - margin, 0});
          for (auto it = first;
               it != stations.end() && it->first <= hi + margin; ++it)
            AddTriangleSection(cuts[it->second], t[i], part[it->second]);
        }
      });
      for (size_t c = 0; c < cuts.size(); ++c) areas[c] += part[c];
    }
  }
  return areas;
}

}  // namespace tarvenholm
