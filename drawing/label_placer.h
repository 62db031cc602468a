// Where the labels of a drawing go: each next to what it names, clear of
// every other label, marker and stroke already on the page, and never
// nearer another marker than its own. When no free place lies next to its
// target, the label goes to the nearest free place that a leader line can
// join to the target without crossing another label; only when there is
// none does a label come back crowded, for the drawing to leave out or to
// write over what is there.
//
// What is taken is kept as a one-pixel occupancy grid over the area labels
// may use, so a dense drawing costs the same per label as a sparse one.

#ifndef TARVENHOLM_DRAWING_LABEL_PLACER_H_
#define TARVENHOLM_DRAWING_LABEL_PLACER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drawing/convex_hull.h"

namespace tarvenholm {

// A rectangle on the page, in pixels, y growing downward.
struct PageBox {
  double left = 0, top = 0, right = 0, bottom = 0;

  // The area the two share.
  double Overlap(const PageBox& other) const;
  // The distance from the box to a point, 0 inside it.
  double DistanceTo(const Point2& p) const;
  // The distance between the two boxes, 0 when they touch.
  double DistanceTo(const PageBox& other) const;
};

// The box a line of sans-serif text takes from `x` at its start, its base
// line at `baseline`. Glyphs are taken as 0.62 of the font size wide, a
// little more than the average of digits and capitals, so the box errs on
// the large side.
PageBox TextBox(double x, double baseline, const std::string& text,
                double size);

// A label placed: where its text starts and its base line, and its box.
struct PlacedLabel {
  double x = 0, baseline = 0;
  PageBox box;
  // Whether the label sits away from its target, joined to it by the line
  // from `leader_from` (on the target) to `leader_to` (on the label).
  bool leader = false;
  Point2 leader_from, leader_to;
  // Whether no free place was left: the label is at the place next to its
  // target that covers least, and not marked taken.
  bool crowded = false;
};

class LabelPlacer {
 public:
  // Labels stay within `area`.
  explicit LabelPlacer(const PageBox& area);

  // Marks what labels must keep clear of: a box (a marker, a title, a label
  // written elsewhere), or a stroke from `a` to `b`.
  void Block(const PageBox& box);
  void BlockStroke(const Point2& a, const Point2& b);

  // Places `text` at font size `size` next to `target` (a marker's box or
  // an outline's bounds), and marks it taken together with its leader. A
  // place is refused when the label would lie nearer one of `rivals`
  // (other markers' centres) than the middle of `target`. With `inside`,
  // places within the target whose centre `inside` accepts come first,
  // nearest the target's middle first; their box must cross no stroke, so
  // an outline's test of the centre alone keeps the whole label within it.
  PlacedLabel Place(const std::string& text, double size, const PageBox& target,
                    const std::vector<Point2>& rivals = {},
                    const std::function<bool(const Point2&)>& inside = {});

 private:
  // The number of taken pixels under `box`; a box outside the area counts
  // as wholly taken.
  int64_t Taken(const PageBox& box);
  // What a cell holds: bits of a stroke or marker, and of a label.
  static constexpr uint8_t kStrokeCell = 1, kLabelCell = 2;
  void Mark(const PageBox& box, uint8_t kind);
  // Whether the segment passes over a label.
  bool CrossesLabel(const Point2& a, const Point2& b) const;
  void Refresh();

  PageBox area_;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> cells_;
  // Summed counts of `cells_`, (width_ + 1) × (height_ + 1), rebuilt after
  // a change.
  std::vector<int64_t> sums_;
  bool stale_ = true;
  // The cells counted one by one since the sums were last rebuilt.
  int64_t counted_ = 0;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_DRAWING_LABEL_PLACER_H_
