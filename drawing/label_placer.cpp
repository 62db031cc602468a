#include "drawing/label_placer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvenholm {

namespace {

// The clear space kept around a label, in pixels.
constexpr double kClearance = 1.5;

// How far from its target a label may sit before it needs a leader.
constexpr double kNearGaps[] = {3, 6, 10, 15};

// How far from its target a label is joined to it by a leader.
constexpr double kLeaderFrom = 9;

// The step of the search for a place away from the target, and how many
// of the nearest free places a leader is tried to.
constexpr double kFarStep = 5;
constexpr size_t kLeaderTries = 256;

// The step of the search for a free place far from the target.
constexpr double kSearchStep = 2;

size_t CodePoints(const std::string& text) {
  size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

PageBox Grown(const PageBox& box, double by) {
  return {box.left - by, box.top - by, box.right + by, box.bottom + by};
}

Point2 Centre(const PageBox& box) {
  return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

// The point of `box` nearest `p`.
Point2 Nearest(const PageBox& box, const Point2& p) {
  return {std::clamp(p.X, box.left, box.right),
          std::clamp(p.Y, box.top, box.bottom)};
}

}  // namespace

double PageBox::Overlap(const PageBox& other) const {
  const double width =
      std::min(right, other.right) - std::max(left, other.left);
  const double height =
      std::min(bottom, other.bottom) - std::max(top, other.top);
  return width > 0 && height > 0 ? width * height : 0;
}

double PageBox::DistanceTo(const Point2& p) const {
  const Point2 q = Nearest(*this, p);
  return std::hypot(p.X - q.X, p.Y - q.Y);
}

double PageBox::DistanceTo(const PageBox& other) const {
  const double dx =
      std::max(0.0, std::max(other.left - right, left - other.right));
  const double dy =
      std::max(0.0, std::max(other.top - bottom, top - other.bottom));
  return std::hypot(dx, dy);
}

PageBox TextBox(double x, double baseline, const std::string& text,
                double size) {
  const double width = 0.62 * size * static_cast<double>(CodePoints(text));
  return PageBox{x, baseline - 0.8 * size, x + width, baseline + 0.25 * size};
}

LabelPlacer::LabelPlacer(const PageBox& area)
    : area_(area),
      width_(std::max(1, static_cast<int>(std::ceil(area.right - area.left)))),
      height_(std::max(1, static_cast<int>(std::ceil(area.bottom - area.top)))),
      cells_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

void LabelPlacer::Mark(const PageBox& box, uint8_t kind) {
  const int x0 =
      std::max(0, static_cast<int>(std::floor(box.left - area_.left)));
  const int y0 = std::max(0, static_cast<int>(std::floor(box.top - area_.top)));
  const int x1 = std::min(
      width_ - 1, static_cast<int>(std::ceil(box.right - area_.left)) - 1);
  const int y1 = std::min(
      height_ - 1, static_cast<int>(std::ceil(box.bottom - area_.top)) - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      cells_[static_cast<size_t>(y) * width_ + x] |= kind;
  stale_ = true;
}

void LabelPlacer::Block(const PageBox& box) {
  if (box.right < area_.left || box.left > area_.right ||
      box.bottom < area_.top || box.top > area_.bottom)
    return;
  Mark(box, kStrokeCell);
}

void LabelPlacer::BlockStroke(const Point2& a, const Point2& b) {
  if (!std::isfinite(a.X) || !std::isfinite(a.Y) || !std::isfinite(b.X) ||
      !std::isfinite(b.Y))
    return;
  // Clipped to the area first, so a long stroke costs its visible length.
  double t0 = 0, t1 = 1;
  const double d[2] = {b.X - a.X, b.Y - a.Y};
  const double lo[2] = {area_.left - a.X, area_.top - a.Y};
  const double hi[2] = {area_.right - a.X, area_.bottom - a.Y};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0) {
      if (lo[k] > 0 || hi[k] < 0) return;
      continue;
    }
    double enter = lo[k] / d[k], leave = hi[k] / d[k];
    if (enter > leave) std::swap(enter, leave);
    t0 = std::max(t0, enter);
    t1 = std::min(t1, leave);
  }
  if (t0 > t1) return;
  const double length = std::hypot(d[0], d[1]) * (t1 - t0);
  const int steps = std::max(1, static_cast<int>(std::ceil(length * 2)));
  for (int i = 0; i <= steps; ++i) {
    const double t = t0 + (t1 - t0) * i / steps;
    const double x = a.X + d[0] * t, y = a.Y + d[1] * t;
    Mark({x - 0.75, y - 0.75, x + 0.75, y + 0.75}, kStrokeCell);
  }
}

bool LabelPlacer::CrossesLabel(const Point2& a, const Point2& b) const {
  const double length = std::hypot(b.X - a.X, b.Y - a.Y);
  const int steps = std::max(1, static_cast<int>(std::ceil(length * 2)));
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const int x =
        static_cast<int>(std::floor(a.X + (b.X - a.X) * t - area_.left));
    const int y =
        static_cast<int>(std::floor(a.Y + (b.Y - a.Y) * t - area_.top));
    if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
    if (cells_[static_cast<size_t>(y) * width_ + x] & kLabelCell) return true;
  }
  return false;
}

void LabelPlacer::Refresh() {
  if (!stale_) return;
  const size_t row = static_cast<size_t>(width_) + 1;
  sums_.assign(row * (static_cast<size_t>(height_) + 1), 0);
  for (int y = 0; y < height_; ++y) {
    int64_t line = 0;
    for (int x = 0; x < width_; ++x) {
      line += cells_[static_cast<size_t>(y) * width_ + x] != 0;
      sums_[(y + 1) * row + x + 1] = sums_[y * row + x + 1] + line;
    }
  }
  stale_ = false;
  counted_ = 0;
}

int64_t LabelPlacer::Taken(const PageBox& box) {
  if (box.left < area_.left || box.top < area_.top || box.right > area_.right ||
      box.bottom > area_.bottom)
    return std::numeric_limits<int64_t>::max() / 4;
  const int x0 = static_cast<int>(std::floor(box.left - area_.left));
  const int y0 = static_cast<int>(std::floor(box.top - area_.top));
  const int x1 =
      std::min(width_, static_cast<int>(std::ceil(box.right - area_.left)));
  const int y1 =
      std::min(height_, static_cast<int>(std::ceil(box.bottom - area_.top)));
  // While the sums are out of date, boxes are counted cell by cell until
  // that has cost a quarter of summing the page again: a change is mostly
  // followed by the few tries near one target.
  const int64_t cells = int64_t{std::max(0, x1 - x0)} * std::max(0, y1 - y0);
  if (stale_ && counted_ + cells <= static_cast<int64_t>(cells_.size() / 4)) {
    counted_ += cells;
    int64_t taken = 0;
    for (int y = y0; y < y1; ++y) {
      const uint8_t* line = cells_.data() + static_cast<size_t>(y) * width_;
      for (int x = x0; x < x1; ++x) taken += line[x] != 0;
    }
    return taken;
  }
  Refresh();
  const size_t row = static_cast<size_t>(width_) + 1;
  return sums_[y1 * row + x1] - sums_[y0 * row + x1] - sums_[y1 * row + x0] +
         sums_[y0 * row + x0];
}

PlacedLabel LabelPlacer::Place(
    const std::string& text, double size, const PageBox& target,
    const std::vector<Point2>& rivals,
    const std::function<bool(const Point2&)>& inside) {
  const PageBox shape = TextBox(0, 0, text, size);
  const double w = shape.right - shape.left, h = shape.bottom - shape.top;
  const Point2 own = Centre(target);
  auto at = [&](double left, double top) {
    return PageBox{left, top, left + w, top + h};
  };
  // Nearer its own target than any rival, so it cannot be read as naming
  // another marker.
  auto fair = [&](const PageBox& box) {
    const double mine = box.DistanceTo(own);
    for (const Point2& rival : rivals) {
      // A centre drawn on this one's place cannot be told apart by place.
      if (std::hypot(rival.X - own.X, rival.Y - own.Y) < 1) continue;
      if (box.DistanceTo(rival) <= mine) return false;
    }
    return true;
  };

  PlacedLabel placed;
  auto finish = [&](const PageBox& box) {
    placed.box = box;
    placed.x = box.left;
    placed.baseline = box.top + 0.8 * size;
    // A label outside its target and a little way off still gets a leader,
    // so it reads as belonging there.
    if (!placed.leader && box.DistanceTo(target) > kLeaderFrom) {
      placed.leader = true;
      placed.leader_to = Nearest(box, own);
      placed.leader_from = Nearest(target, placed.leader_to);
    }
    Mark(box, kLabelCell);
    if (placed.leader) BlockStroke(placed.leader_from, placed.leader_to);
    return placed;
  };

  if (inside && target.right - target.left > w &&
      target.bottom - target.top > h) {
    // Each place with how far its centre lies off the target's middle,
    // nearest first.
    std::vector<std::pair<double, PageBox>> within;
    for (double top = target.top; top + h <= target.bottom; top += kSearchStep)
      for (double left = target.left; left + w <= target.right;
           left += kSearchStep) {
        const PageBox box = at(left, top);
        const Point2 c = Centre(box);
        within.push_back({std::hypot(c.X - own.X, c.Y - own.Y), box});
      }
    std::sort(within.begin(), within.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [off_middle, box] : within)
      if (Taken(Grown(box, kClearance)) == 0 && inside(Centre(box)) &&
          fair(box))
        return finish(box);
  }

  std::vector<PageBox> near;
  // Beside, above and below the target at each gap, and along its top and
  // bottom slid from one end to the other; the nearest free one wins, the
  // beside and centred ones first among equals.
  for (const double gap : kNearGaps) {
    const double mid_left = own.X - w / 2, mid_top = own.Y - h / 2;
    near.push_back(at(target.right + gap, mid_top));
    near.push_back(at(target.left - gap - w, mid_top));
    near.push_back(at(mid_left, target.top - gap - h));
    near.push_back(at(mid_left, target.bottom + gap));
    for (double left = target.left - gap - w; left <= target.right + gap;
         left += kSearchStep * 2) {
      near.push_back(at(left, target.top - gap - h));
      near.push_back(at(left, target.bottom + gap));
    }
  }
  std::stable_sort(near.begin(), near.end(),
                   [&](const PageBox& a, const PageBox& b) {
                     return a.DistanceTo(target) < b.DistanceTo(target);
                   });

  for (const PageBox& box : near)
    if (Taken(Grown(box, kClearance)) == 0 && fair(box)) return finish(box);

  // The nearest free place anywhere, fair ones first, whose leader crosses
  // no other label; the places lie on a coarse grid, and only the nearest
  // of them are tried.
  for (const bool need_fair : {true, false}) {
    std::vector<std::pair<double, PageBox>> free;
    for (double top = area_.top + kClearance;
         top + h + kClearance <= area_.bottom; top += kFarStep) {
      for (double left = area_.left + kClearance;
           left + w + kClearance <= area_.right; left += kFarStep) {
        const PageBox box = at(left, top);
        if (Taken(Grown(box, kClearance)) != 0) continue;
        if (need_fair && !fair(box)) continue;
        free.push_back({box.DistanceTo(target), box});
      }
    }
    const size_t tried = std::min(free.size(), kLeaderTries);
    std::partial_sort(
        free.begin(), free.begin() + tried, free.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < tried; ++k) {
      const PageBox& box = free[k].second;
      const Point2 to = Nearest(box, own);
      const Point2 from = Nearest(target, to);
      if (CrossesLabel(from, to)) continue;
      placed.leader = true;
      placed.leader_to = to;
      placed.leader_from = from;
      return finish(box);
    }
  }

  // The page is full: the place next to the target that covers least,
  // left for the caller to take or to leave out.
  placed.crowded = true;
  const PageBox* least = &near.front();
  int64_t fewest = std::numeric_limits<int64_t>::max();
  for (const PageBox& box : near) {
    const int64_t taken = Taken(box);
    if (taken < fewest) {
      fewest = taken;
      least = &box;
    }
  }
  placed.box = *least;
  placed.x = least->left;
  placed.baseline = least->top + 0.8 * size;
  return placed;
}

}  // namespace tarvenholm
