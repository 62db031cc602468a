#include "drawing/lines_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "mesh/plane_clip.h"

namespace tarvenholm {

namespace {

struct PointKey {
  size_t operator()(const Point2& p) const {
    // +0.0 makes -0 and 0, which compare equal, hash alike.
    const double x = p.X + 0.0, y = p.Y + 0.0;
    uint64_t a, b;
    std::memcpy(&a, &x, sizeof a);
    std::memcpy(&b, &y, sizeof b);
    return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
  }
};

// The segments of one cut, chained where one ends exactly where the next
// begins: the cut of a closed mesh closes on itself.
std::vector<std::vector<Point2>> Chain(
    const std::vector<std::pair<Point2, Point2>>& segments) {
  std::unordered_map<Point2, std::vector<size_t>, PointKey> from;
  std::unordered_set<Point2, PointKey> ends;
  for (size_t k = 0; k < segments.size(); ++k) {
    from[segments[k].first].push_back(k);
    ends.insert(segments[k].second);
  }
  std::vector<bool> used(segments.size(), false);
  std::vector<std::vector<Point2>> lines;
  auto walk = [&](size_t k) {
    std::vector<Point2> line{segments[k].first};
    while (!used[k]) {
      used[k] = true;
      line.push_back(segments[k].second);
      auto next = from.find(segments[k].second);
      if (next == from.end()) break;
      const auto free = std::find_if(next->second.begin(), next->second.end(),
                                     [&](size_t n) { return !used[n]; });
      if (free == next->second.end()) break;
      k = *free;
    }
    lines.push_back(std::move(line));
  };
  // Open chains from their first segment, then the closed ones.
  for (size_t k = 0; k < segments.size(); ++k)
    if (!used[k] && !ends.count(segments[k].first)) walk(k);
  for (size_t k = 0; k < segments.size(); ++k)
    if (!used[k]) walk(k);
  return lines;
}

// One family of cuts: the axis its planes cross and the two axes the cut
// is drawn in.
struct Family {
  int normal, u, v;
  std::vector<double> levels;
  std::vector<std::vector<std::pair<Point2, Point2>>> segments;
};

double Along(const Vector3& p, int axis) {
  return axis == 0 ? p.X : axis == 1 ? p.Y : p.Z;
}

}  // namespace

LinesPlan TakeLines(const std::vector<const TriangleSource*>& sources,
                    const LinesRequest& request, double top_z) {
  Family stations{0, 1, 2, {}, {}};
  Family waterlines{2, 0, 1, {}, {}};
  Family buttocks{1, 0, 2, {}, {}};
  const int count = std::max(2, request.stations);
  // The end stations a millionth of the length inside the ends, so that a
  // flat end (a transom, a barge's end) is cut as its section rather than
  // lying on the plane.
  const double length = request.forward_x - request.aft_x;
  for (int i = 0; i < count; ++i) {
    const double inset = i == 0 ? 1e-6 : i == count - 1 ? -1e-6 : 0;
    stations.levels.push_back(
        request.aft_x +
        length * (static_cast<double>(i) / (count - 1) + inset));
  }
  if (request.waterline_step > 0) {
    for (int k = 1; k <= 1000; ++k) {
      const double z = request.keel_z + k * request.waterline_step;
      if (z > top_z) break;
      waterlines.levels.push_back(z);
    }
  }
  for (int k = 1; k <= request.buttocks; ++k) {
    const double offset = request.half_beam * k / (request.buttocks + 1);
    buttocks.levels.push_back(request.centre_y - offset);
    buttocks.levels.push_back(request.centre_y + offset);
  }
  for (Family* family : {&stations, &waterlines, &buttocks}) {
    std::sort(family->levels.begin(), family->levels.end());
    family->segments.resize(family->levels.size());
  }

  for (const TriangleSource* source : sources) {
    if (!source) continue;
    for (size_t slice = 0; slice < source->SliceCount(); ++slice) {
      source->VisitSlice(slice, [&](const Triangle* t, size_t n) {
        for (size_t k = 0; k < n; ++k) {
          const Vector3* corners[3] = {&t[k].A, &t[k].B, &t[k].C};
          for (Family* family : {&stations, &waterlines, &buttocks}) {
            double lo = Along(*corners[0], family->normal), hi = lo;
            for (const Vector3* c : corners) {
              lo = std::min(lo, Along(*c, family->normal));
              hi = std::max(hi, Along(*c, family->normal));
            }
            // Only the planes between the triangle's lowest and highest
            // corner can cross it.
            const auto first = std::upper_bound(family->levels.begin(),
                                                family->levels.end(), lo);
            for (auto level = first;
                 level != family->levels.end() && *level <= hi; ++level) {
              PlanePoint v[3];
              for (int c = 0; c < 3; ++c) {
                v[c] = {Along(*corners[c], family->u),
                        Along(*corners[c], family->v),
                        Along(*corners[c], family->normal) - *level};
              }
              const ClippedTriangle cut = ClipBelowPlane(v);
              if (cut.below == 0 || cut.below == 3) continue;
              // A triangle touching the plane at a corner only.
              if (cut.exit.x == cut.entry.x && cut.exit.y == cut.entry.y)
                continue;
              family->segments[level - family->levels.begin()].push_back(
                  {{cut.exit.x, cut.exit.y}, {cut.entry.x, cut.entry.y}});
            }
          }
        }
      });
    }
  }

  LinesPlan plan;
  plan.water_z = request.water_z;
  auto cuts = [](const Family& family) {
    std::vector<LineCut> out;
    for (size_t i = 0; i < family.levels.size(); ++i) {
      LineCut cut{family.levels[i], Chain(family.segments[i])};
      if (!cut.polylines.empty()) out.push_back(std::move(cut));
    }
    return out;
  };
  plan.stations = cuts(stations);
  plan.waterlines = cuts(waterlines);
  plan.buttocks = cuts(buttocks);
  return plan;
}

}  // namespace tarvenholm
